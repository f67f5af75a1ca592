/*
 * Keeps the regions of a figure kind and moves them between the camera, the host's figure values
 * and the settings model. FigureSet holds the log names and carries the host's looks onto the
 * figures it holds. RegionFigureSet stores up to kMaxRegions regions, fills them in order from
 * host values through its kind's point codec, and writes them back as figure values and a repeater
 * item. PolygonFigures reads the camera's get reply with a region cursor and a point cursor,
 * checks both, and writes the regions back through buildRegionQuery.
 */
#include "figure_set.h"

#include <algorithm>

#include <nx/kit/debug.h>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

#include "settings_model.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

// The prefix and the class name head every log line below.
void FigureSet::setLogNames(std::string logPrefix, std::string className)
{
    m_logPrefix = std::move(logPrefix);
    m_className = std::move(className);
}

void FigureSet::logRegionCursorStop(long long region, int count) const
{
    NX_PRINT_PREFIX(m_logPrefix) << m_className << "::parseGetReqCommand fail regionId:"
        << region << " count:" << count;
}

void FigureSet::logPointCursorStop(long long region, long long point, int count) const
{
    NX_PRINT_PREFIX(m_logPrefix) << m_className << "::parseGetReqCommand fail regionId:"
        << region << " pointId:" << point << " count:" << count;
}

void FigureSet::logFigureClamped() const
{
    NX_PRINT_PREFIX(m_logPrefix) << m_className
        << "::parseFigureSetting coordinate outside 0..1 taken as the nearest edge";
}

void FigureSet::takeHostLooks(const std::vector<std::string>& texts)
{
    // Only texts that carry looks use up a figure number; a text answering 0 is skipped. A
    // negative answer, or a figure that is not held, ends the walk and leaves the remaining
    // figures as they were.
    int figure = 0;
    for (const std::string& text: texts)
    {
        FigureLooks looks;
        const int result = readHostLooks(text, looks);
        if (result < 0)
            return;
        if (result == 0)
            continue;
        if (!holdsFigure(figure))
            return;
        setLooks(figure++, looks);
    }
}

//-------------------------------------------------------------------------------------------------

int RegionFigureSet::readHostLooks(const std::string& text, FigureLooks& looks) const
{
    return readFigureLooks<PolygonRegion>(text, looks,
        [this](const std::string& value, PolygonRegion& region, std::string& error, bool& clamped)
        {
            // Host texts are read with the kind's own codec, so box texts go through the grid.
            return parseFigureValue(value, region, error, m_kind.codec, clamped);
        });
}

void RegionFigureSet::setLooks(int index, const FigureLooks& looks)
{
    // at() instead of [] makes an index beyond the array throw rather than write past it.
    giveLooks(m_regions.at(static_cast<size_t>(index)), looks);
}

int RegionFigureSet::applyFigure(
    const std::string& text, std::string& error)
{
    // Once every entry is taken, a value is still checked but has nowhere to go.
    PolygonRegion scratch;
    // Values fill the entries in order; m_applied counts only the values that gave points.
    PolygonRegion& target =
        m_applied < kMaxRegions ? m_regions[static_cast<size_t>(m_applied)] : scratch;
    bool clamped = false;
    const int result = parseFigureValue(text, target, error, m_kind.codec, clamped);
    if (clamped)
        logFigureClamped();
    // Past the last entry, a value that is not JSON still reports -1, but a good one answers 0 and
    // is not counted.
    if (m_applied >= kMaxRegions)
        return result < 0 ? result : 0;
    // A null or refused figure does not advance the count, so the next value lands in the same
    // entry; a null figure has already emptied that entry's points.
    if (result > 0)
        ++m_applied;
    return result;
}

std::string RegionFigureSet::figureValue(int n, const RuleDescriptor& d) const
{
    // n is 1-based, so n 1 writes entry 0; a number past the count the camera reported writes the
    // empty value.
    if (n < 1 || n > m_regionCount || n > kMaxRegions)
        return emptyFigureValue();
    return buildFigureValue(
        n, m_regions[static_cast<size_t>(n - 1)], d.prefix, d.figureColor, m_kind.codec);
}

std::string RegionFigureSet::repeaterItem(const RuleDescriptor& d, int maxRegionNum) const
{
    // maxRegionNum is passed on unchanged, together with the rule's prefix and this kind.
    return makeFigureRepeater(d.prefix, m_kind, maxRegionNum);
}

//-------------------------------------------------------------------------------------------------

namespace {

const RegionFigureKind& polygonKind()
{
    static const RegionFigureKind kind{kSuffixPolygon, "PolygonFigure", "Polygon #",
        /*modelPointLimits*/ true, percentPointCodec()};
    return kind;
}

bool isOneOf(const std::string& key, const char* first, const char* second)
{
    return key == first || key == second;
}

} // namespace

PolygonFigures::PolygonFigures(): RegionFigureSet(polygonKind())
{
}

void PolygonFigures::beginReply()
{
    // Both cursors start unset, so coordinate and point-count lines before any region cursor are
    // dropped.
    m_regionCursor = -1;
    m_pointCursor = -1;
}

bool PolygonFigures::checkCursors() const
{
    if (m_regionCursor >= m_regionCount)
    {
        logRegionCursorStop(m_regionCursor, m_regionCount);
        return false;
    }
    // A point cursor is checked against its region's point count, which a region cursor resets to
    // 0 until a point count line arrives.
    if (m_regionCursor >= 0 && m_pointCursor >= 0)
    {
        const int pointCount = m_regions[static_cast<size_t>(m_regionCursor)].pointCount;
        if (m_pointCursor >= pointCount)
        {
            logPointCursorStop(m_regionCursor, m_pointCursor, pointCount);
            return false;
        }
    }
    return true;
}

ReplyLine PolygonFigures::readReplyLine(
    const std::string& key, const std::string& value)
{
    // Coordinate keys are handled first, as floats; every other key of this kind carries an
    // integer.
    const bool isX = key == kParamPointX;
    if (isX || key == kParamPointY)
        return readCoordinate(isX, value);
    const bool isRegionCount = key == kParamRegionCount;
    const bool isRegionCursor = isOneOf(key, kParamRegionBegin, kParamNextRegionUrl);
    const bool isPointCount = key == kParamPointCount;
    const bool isPointCursor = isOneOf(key, kParamPointBegin, kParamNextPointUrl);
    if (!(isRegionCount || isRegionCursor || isPointCount || isPointCursor))
        return ReplyLine::notMine;

    const auto number = parseInt(value);
    if (!number)
        return ReplyLine::noValue;
    // Counts are clamped. A point count before any region cursor has no region, so it is dropped,
    // yet it is still answered as taken.
    if (isRegionCount)
        m_regionCount = std::clamp(*number, 0, kMaxRegions);
    else if (isRegionCursor)
        return moveRegionCursor(*number);
    else if (isPointCount && m_regionCursor >= 0)
        m_regions[static_cast<size_t>(m_regionCursor)].pointCount =
            std::clamp(*number, 0, kMaxPoints);
    else if (isPointCursor)
        return movePointCursor(*number);
    return ReplyLine::taken;
}

ReplyLine PolygonFigures::readCoordinate(bool isX, const std::string& value)
{
    const auto number = parseFloat(value);
    if (!number)
        return ReplyLine::noValue;
    if (m_regionCursor < 0 || m_pointCursor < 0)
        return ReplyLine::taken;
    // Kept within 0..100, so that no stale vertex goes back with the next write.
    const auto coordinate = cameraPercent(*number);
    if (!coordinate)
        return ReplyLine::taken;
    auto& point =
        m_regions[static_cast<size_t>(m_regionCursor)].points[static_cast<size_t>(m_pointCursor)];
    (isX ? point.x : point.y) = *coordinate;
    return ReplyLine::taken;
}

ReplyLine PolygonFigures::moveRegionCursor(int number)
{
    // Cursors are 1-based, so "1" selects index 0; 0 or anything past kMaxRegions stops reading,
    // with a log line.
    const long long index = static_cast<long long>(number) - 1;
    if (index < 0 || index >= kMaxRegions)
    {
        logRegionCursorStop(index, m_regionCount);
        return ReplyLine::stop;
    }
    m_regionCursor = static_cast<int>(index);
    m_pointCursor = -1;
    // The region's points are forgotten until its point count arrives.
    m_regions[static_cast<size_t>(m_regionCursor)].pointCount = 0;
    return ReplyLine::taken;
}

ReplyLine PolygonFigures::movePointCursor(int number)
{
    const long long index = static_cast<long long>(number) - 1;
    // Point cursors are 1-based too. They are limited here by kMaxPoints, not by the region's
    // point count, which checkCursors compares.
    if (index < 0 || index >= kMaxPoints)
    {
        // With no region selected, the log shows a count of 0.
        logPointCursorStop(m_regionCursor, index, m_regionCursor >= 0
            ? m_regions[static_cast<size_t>(m_regionCursor)].pointCount : 0);
        return ReplyLine::stop;
    }
    m_pointCursor = static_cast<int>(index);
    return ReplyLine::taken;
}

std::string PolygonFigures::buildQuery() const
{
    return buildRegionQuery(m_regions, m_regionCount);
}

} // namespace nx::vms_server_plugins::analytics::rule_settings
