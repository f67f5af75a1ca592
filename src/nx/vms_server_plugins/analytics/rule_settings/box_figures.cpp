/*
 * Reads the fire spot rule's boxes from the camera's get reply, line by line, and writes them back
 * through the box-list query. A cursor line picks the box that the following topX, topY, width and
 * height lines fill. The first corner is kept in m_corner, so that width and height, which the
 * camera sends as sizes, are stored as the opposite corner. beginReply clears the cursor, so that
 * corner lines before the first cursor are dropped.
 */
#include "box_figures.h"

#include <algorithm>

#include <nx/kit/debug.h>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

#include "box_codec.h"
#include "figure_codec.h"
#include "settings_model.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

namespace {

const RegionFigureKind& boxKind()
{
    // No model point limits, and the grid codec, which requires the two corners.
    static const RegionFigureKind kind{
        kSuffixBox, "BoxFigure", "Box #", /*modelPointLimits*/ false, gridPointCodec()};
    return kind;
}

} // namespace

BoxFigures::BoxFigures(): RegionFigureSet(boxKind())
{
}

void BoxFigures::beginReply()
{
    m_boxCursor = -1;
    m_corner = {};
}

bool BoxFigures::checkCursors() const
{
    // A cursor at or past the camera's box count ends reading, with a log line.
    if (m_boxCursor >= m_regionCount)
    {
        logRegionCursorStop(m_boxCursor, m_regionCount);
        return false;
    }
    return true;
}

ReplyLine BoxFigures::readReplyLine(
    const std::string& key, const std::string& value)
{
    const bool isCount = key == kParamMotionDetectionAreaCount;
    const bool isCursor =
        key == kParamMotionDetectionAreaBegin || key == kParamNextMotionDetectionAreaUrl;
    if (key == kParamTopX || key == kParamTopY || key == kParamWidth || key == kParamHeight)
        return readCorner(key, value);
    if (!isCount && !isCursor)
        return ReplyLine::notMine;

    const auto number = parseInt(value);
    if (!number)
        return ReplyLine::noValue;
    if (isCount)
    {
        // A negative count is taken as 0, and one above kMaxRegions as kMaxRegions.
        m_regionCount = std::clamp(*number, 0, kMaxRegions);
        return ReplyLine::taken;
    }
    // Cursors are 1-based, so "1" selects box index 0; 0 or anything above kMaxRegions stops the
    // reply.
    const long long index = static_cast<long long>(*number) - 1;
    if (index < 0 || index >= kMaxRegions)
    {
        logRegionCursorStop(index, m_regionCount);
        return ReplyLine::stop;
    }
    m_boxCursor = static_cast<int>(index);
    // Each box read from the camera has exactly its two corners. The corner is reset so that a
    // width arriving before the box's topX adds to 0 and not to the previous box.
    m_regions[static_cast<size_t>(m_boxCursor)].pointCount = 2;
    m_corner = {};
    return ReplyLine::taken;
}

ReplyLine BoxFigures::readCorner(const std::string& key, const std::string& value)
{
    const bool isTopX = key == kParamTopX;
    const bool isTopY = key == kParamTopY;
    const bool isWidth = key == kParamWidth;
    const auto number = parseFloat(value);
    if (!number)
        return ReplyLine::noValue;
    // Before any cursor the number is still checked, but it belongs to no box.
    if (m_boxCursor < 0)
        return ReplyLine::taken;
    auto& points = m_regions[static_cast<size_t>(m_boxCursor)].points;
    // The camera's sizes add to the corner as 32-bit floats. The result is limited to the grid
    // here, so that nothing from the camera reaches an integer conversion out of range.
    std::optional<float> coordinate;
    if (isTopX || isWidth)
    {
        // topX 10 followed by width 40 stores the second corner at x 50. topX 500 is held as 384,
        // and a later width 10 gives 394, which is again held as 384.
        const float x = *number + (isWidth ? m_corner.x : 0.0F);
        coordinate = toGridCoordinate(static_cast<double>(x), kBoxGridWidth);
    }
    else
    {
        const float y = *number + (isTopY ? 0.0F : m_corner.y);
        coordinate = toGridCoordinate(static_cast<double>(y), kBoxGridHeight);
    }
    // A non-finite sum leaves both the stored coordinate and the corner as they were.
    if (!coordinate)
        return ReplyLine::taken;
    if (isTopX)
        m_corner.x = points[0].x = *coordinate;
    else if (isTopY)
        m_corner.y = points[0].y = *coordinate;
    else if (isWidth)
        points[1].x = *coordinate;
    else
        points[1].y = *coordinate;
    return ReplyLine::taken;
}

std::string BoxFigures::buildQuery() const
{
    return buildBoxRegionQuery(m_regions.data(), m_regions.size(), m_regionCount);
}

} // namespace nx::vms_server_plugins::analytics::rule_settings
