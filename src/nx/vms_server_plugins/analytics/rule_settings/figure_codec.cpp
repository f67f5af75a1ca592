#include "figure_codec.h"

#include <algorithm>
#include <cmath>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

#include "rule_descriptor.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

using nx::kit::Json;

bool isValidPercent(float percent)
{
    return std::isfinite(percent) && percent >= 0.0F && percent <= 100.0F;
}

std::optional<float> cameraPercent(float value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return std::clamp(value, 0.0F, 100.0F);
}

bool fractionToPercent(const Json& value, float& percent, bool& clamped)
{
    // A missing or non-numeric entry reads as 0, as the host's dialog never sends one.
    const double fraction = value.is_number() ? value.number_value() : 0.0;
    if (!std::isfinite(fraction))
        return false;
    const double limited = std::clamp(fraction, 0.0, 1.0);
    if (limited != fraction)
        clamped = true;
    percent = std::clamp(static_cast<float>(limited) * 100.0F, 0.0F, 100.0F);
    return true;
}

double percentToFraction(float percent)
{
    return static_cast<double>(percent / 100.0F);
}

std::string emptyFigureValue()
{
    return Json(Json::object{
        {kFigureKeyFigure, Json(nullptr)},
        {kFigureKeyLabel, Json("")},
        {kFigureKeyShowOnCamera, Json(false)},
    }).dump();
}

int parseFigureValue(const std::string& text, PolygonRegion& region, std::string& error,
    const FigurePointCodec& codec, bool& clamped)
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
        region.pointCount = 0;
    }
    else
    {
        const Json::array& points = figure[kFigureKeyPoints].array_items();
        if (points.size() > static_cast<size_t>(kMaxPoints)
            || points.size() < static_cast<size_t>(codec.minPoints))
        {
            return 0;
        }

        PolygonRegion taken = region;
        taken.pointCount = static_cast<int>(points.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            if (!codec.fromHost(points[i][0], points[i][1], taken.points[i], clamped))
                return 0;
        }
        taken.color = figure[kFigureKeyColor].string_value();
        region = taken;
    }

    region.showOnCamera = showOnCameraOf(value);
    return region.pointCount;
}

std::string buildFigureValue(int number, const PolygonRegion& region, const char* prefix,
    const char* defaultColor, const FigurePointCodec& codec)
{
    const int pointCount = region.pointCount;
    if (number < 0 || pointCount <= 0 || pointCount > kMaxPoints)
        return emptyFigureValue();

    Json::array points;
    for (int i = 0; i < pointCount; ++i)
    {
        double x = 0;
        double y = 0;
        if (!codec.toHost(region.points[static_cast<size_t>(i)], x, y))
            return emptyFigureValue();
        points.push_back(Json(Json::array{Json(x), Json(y)}));
    }

    Json::object figure{
        {kFigureKeyColor, Json(figureColor(region.color, defaultColor))},
        {kFigureKeyPoints, Json(std::move(points))},
    };
    return figureValueText(std::move(figure), prefix, number, region.showOnCamera);
}

std::string figureColor(const std::string& color, const char* defaultColor)
{
    return color.find('#') != std::string::npos ? color : std::string(defaultColor);
}

bool showOnCameraOf(const Json& value)
{
    const Json& show = value[kFigureKeyShowOnCamera];
    return show.is_bool() && show.bool_value();
}

std::string figureValueText(
    Json::object figure, const char* prefix, int number, bool showOnCamera)
{
    return Json(Json::object{
        {kFigureKeyFigure, Json(std::move(figure))},
        {kFigureKeyLabel, Json(std::string(prefix) + "#" + toString(number) + "#")},
        {kFigureKeyShowOnCamera, Json(showOnCamera)},
    }).dump();
}

namespace {

// Polygons keep camera percent.
constexpr FigurePointCodec kPercentCodec{
    [](const Json& x, const Json& y, FigurePoint& point, bool& clamped)
    {
        return fractionToPercent(x, point.x, clamped) && fractionToPercent(y, point.y, clamped);
    },
    [](const FigurePoint& point, double& x, double& y)
    {
        if (!isValidPercent(point.x) || !isValidPercent(point.y))
            return false;
        x = percentToFraction(point.x);
        y = percentToFraction(point.y);
        return true;
    },
    /*minPoints*/ 0};

} // namespace

const FigurePointCodec& percentPointCodec()
{
    return kPercentCodec;
}

int parseFigureSetting(const std::string& text, PolygonRegion& region, std::string& error)
{
    bool clamped = false;
    return parseFigureValue(text, region, error, kPercentCodec, clamped);
}

int buildFigureSetting(int number, std::string& out, const PolygonRegion& region,
    const char* prefix, const char* defaultColor)
{
    out = buildFigureValue(number, region, prefix, defaultColor, kPercentCodec);
    return 0;
}

} // namespace nx::vms_server_plugins::analytics::rule_settings
