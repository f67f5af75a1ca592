#include "box_codec.h"

#include <algorithm>
#include <cmath>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

#include "figure_codec.h"
#include "rule_descriptor.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

using nx::kit::Json;

namespace {

constexpr int kMinBoxPoints = 2;

void appendParam(std::string& query, const char* key, long long value)
{
    query += std::string("&") + key + "=" + toString(value);
}

} // namespace

std::optional<float> toGridCoordinate(double value, double extent)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return static_cast<float>(std::clamp(value, -extent, extent));
}

std::optional<float> fractionToGrid(const Json& value, double extent)
{
    const double fraction = value.is_number() ? value.number_value() : 0.0;
    if (!std::isfinite(fraction))
        return std::nullopt;
    return toGridCoordinate(fraction * extent, extent);
}

double gridToFraction(float grid, double extent)
{
    return static_cast<double>(grid / static_cast<float>(extent));
}

int gridToInt(float grid)
{
    return floatToIntChecked(std::trunc(static_cast<double>(grid))).value_or(0);
}

int parseBoxFigureSetting(const std::string& text, PolygonRegion& box, std::string& error)
{
    std::string parseError;
    const Json value = Json::parse(text, parseError);
    if (!parseError.empty())
    {
        error = parseError;
        return -1;
    }

    const Json& figure = value[kFigureKeyFigure];
    if (figure.is_null())
    {
        box.pointCount = 0;
    }
    else
    {
        const Json::array& points = figure[kFigureKeyPoints].array_items();
        // A box is two corners: with fewer points its second corner would be a stale one.
        if (points.size() > static_cast<size_t>(kMaxPoints)
            || points.size() < static_cast<size_t>(kMinBoxPoints))
        {
            return 0;
        }

        PolygonRegion taken = box;
        taken.pointCount = static_cast<int>(points.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            const auto x = fractionToGrid(points[i][0], kBoxGridWidth);
            const auto y = fractionToGrid(points[i][1], kBoxGridHeight);
            if (!x || !y)
                return 0;
            taken.points[i] = {*x, *y};
        }
        taken.color = figure[kFigureKeyColor].string_value();
        box = taken;
    }

    const Json& show = value[kFigureKeyShowOnCamera];
    box.showOnCamera = show.is_bool() && show.bool_value();
    return box.pointCount;
}

int buildBoxFigureSetting(int number, std::string& out, const PolygonRegion& box,
    const char* prefix, const char* defaultColor)
{
    const int pointCount = box.pointCount;
    if (number < 0 || pointCount <= 0 || pointCount > kMaxPoints)
    {
        out = emptyFigureValue();
        return 0;
    }

    Json::array points;
    for (int i = 0; i < pointCount; ++i)
    {
        const FigurePoint& point = box.points[static_cast<size_t>(i)];
        points.push_back(Json(Json::array{
            Json(gridToFraction(point.x, kBoxGridWidth)),
            Json(gridToFraction(point.y, kBoxGridHeight))}));
    }
    const std::string color =
        box.color.find('#') != std::string::npos ? box.color : std::string(defaultColor);
    const Json figure(Json::object{
        {kFigureKeyColor, Json(color)},
        {kFigureKeyPoints, Json(std::move(points))},
    });
    out = Json(Json::object{
        {kFigureKeyFigure, figure},
        {kFigureKeyLabel, Json(std::string(prefix) + "#" + toString(number) + "#")},
        {kFigureKeyShowOnCamera, Json(box.showOnCamera)},
    }).dump();
    return 0;
}

std::string buildBoxRegionQuery(const PolygonRegion* boxes, std::size_t boxesSize, int count)
{
    const int c = boxes ? std::clamp(count, 0, static_cast<int>(boxesSize)) : 0;
    std::string query;
    appendParam(query, kParamRegionCount, 1);
    appendParam(query, kParamRegionBegin, 1);
    appendParam(query, kParamMotionDetectionAreaCount, c);
    if (c >= 1)
    {
        query += std::string("&") + kParamMotionDetectionAction + "=cover";
        appendParam(query, kParamMotionDetectionAreaBegin, 1);
        for (int i = 0; i < c; ++i)
        {
            const PolygonRegion& box = boxes[static_cast<size_t>(i)];
            const FigurePoint& first = box.points[0];
            const FigurePoint& second = box.points[1];
            appendParam(query, kParamTopX, gridToInt(first.x));
            appendParam(query, kParamTopY, gridToInt(first.y));
            appendParam(query, kParamWidth, gridToInt(second.x - first.x));
            appendParam(query, kParamHeight, gridToInt(second.y - first.y));
            if (i + 1 < c)
                appendParam(query, kParamNextMotionDetectionAreaUrl, i + 2);
            else
                appendParam(query, kParamMotionDetectionAreaEnd, c);
        }
    }
    appendParam(query, kParamRegionEnd, 1);
    return query;
}

} // namespace nx::vms_server_plugins::analytics::rule_settings
