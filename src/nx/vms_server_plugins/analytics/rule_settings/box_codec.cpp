/*
 * Converts figure points between the host's fractions 0..1 and the camera's box grid, and writes
 * stored boxes as the box-list part of a set request. The grid codec multiplies each fraction by
 * the grid extent and keeps the result within -extent..extent. It writes a point back by dividing,
 * and needs two points so that both corners are set. buildBoxRegionQuery then reads only those
 * first two points of each box.
 */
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

// Appends "&key=value", with the number written by toString.
void appendParam(std::string& query, const char* key, long long value)
{
    query += std::string("&") + key + "=" + toString(value);
}

} // namespace

std::optional<float> toGridCoordinate(double value, double extent)
{
    // A NaN or infinite value gives no coordinate, so the caller refuses or skips it.
    if (!std::isfinite(value))
        return std::nullopt;
    return static_cast<float>(std::clamp(value, -extent, extent));
}

std::optional<float> fractionToGrid(const Json& value, double extent)
{
    // Scaled before limiting: a fraction of 1.5 on the width gives 576, held at 384, while -0.25
    // gives -96 and is kept.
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
    // Truncation goes toward zero, so -3.7 gives -3 and 12.9 gives 12; a value the checked
    // conversion refuses is written as 0.
    return floatToIntChecked(std::trunc(static_cast<double>(grid))).value_or(0);
}

namespace {

// A box is two corners: with fewer points its second corner would be a stale one.
constexpr FigurePointCodec kGridCodec{
    [](const Json& x, const Json& y, FigurePoint& point, bool& /*clamped*/)
    {
        const auto gridX = fractionToGrid(x, kBoxGridWidth);
        const auto gridY = fractionToGrid(y, kBoxGridHeight);
        if (!gridX || !gridY)
            return false;
        point = {*gridX, *gridY};
        return true;
    },
    [](const FigurePoint& point, double& x, double& y)
    {
        x = gridToFraction(point.x, kBoxGridWidth);
        y = gridToFraction(point.y, kBoxGridHeight);
        return true;
    },
    kMinBoxPoints};

} // namespace

const FigurePointCodec& gridPointCodec()
{
    return kGridCodec;
}

std::string buildBoxRegionQuery(const PolygonRegion* boxes, std::size_t boxesSize, int count)
{
    // A null array or a negative count writes no boxes; a count beyond boxesSize is cut to it, so
    // boxes are never read past the array.
    const int c = boxes ? std::clamp(count, 0, static_cast<int>(boxesSize)) : 0;
    std::string query;
    appendParam(query, kParamRegionCount, 1);
    appendParam(query, kParamRegionBegin, 1);
    appendParam(query, kParamMotionDetectionAreaCount, c);
    // With no boxes, only the area count 0 goes between the region begin and end parameters.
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
            // Width and height are corner differences, subtracted as floats and then truncated:
            // corners (10.7, 5) and (50.2, 30) give topX 10, topY 5, width 39 and height 25.
            appendParam(query, kParamWidth, gridToInt(second.x - first.x));
            appendParam(query, kParamHeight, gridToInt(second.y - first.y));
            // Every box but the last links to the next by its 1-based number, so box index 0 names
            // 2; the last box closes the list with the count.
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
