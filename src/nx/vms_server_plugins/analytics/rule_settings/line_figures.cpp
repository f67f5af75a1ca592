/*
 * Keeps a rule's line figures: single lines, each with its own direction and both-ways flag, and a
 * line pair that the camera counts as one region holding two lines. LineFigureSet holds the slots
 * and the shared steps: it takes host values in setting order, reads coordinate keys from a
 * parameter reply through a table that maps each key to a line offset, point and axis, and writes
 * those coordinates into the set request. LineFigures and LinePairFigures add the count, cursor
 * and direction keys, which differ between them. The single kind walks region cursors, while the
 * pair turns a region count of 1 into two lines and accepts only cursor 1. beginReply must reset
 * the cursor before a reply is read; coordinates that come before any cursor are consumed and
 * dropped.
 */
#include "line_figures.h"

#include <algorithm>

#include <nx/kit/debug.h>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

#include "figure_codec.h"
#include "settings_model.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

namespace {

// The pair always has exactly two slots, which also serves as its fixed repeater count.
constexpr int kLinePairSlots = 2;

// A line's four keys, then the pair's second line: the line after the cursor's.
const LineCoordinateKey kLinePairKeys[] = {
    {kParamLineCrossStartX, 0, 0, true},
    {kParamLineCrossStartY, 0, 0, false},
    {kParamLineCrossEndX, 0, 1, true},
    {kParamLineCrossEndY, 0, 1, false},
    {kParamLineCrossStartX2, 1, 0, true},
    {kParamLineCrossStartY2, 1, 0, false},
    {kParamLineCrossEndX2, 1, 1, true},
    {kParamLineCrossEndY2, 1, 1, false},
};

// Passed to the pair's repeater as its description through LineRepeaterShape.
const char kPairDescription[] = "You need to set up two zones at the same time!";

// Each parameter starts with '&', so the pieces append to a request that already carries
// parameters. For example, key "a" with value 3 adds "&a=3".
void appendParam(std::string& query, const char* key, const std::string& value)
{
    query += std::string("&") + key + "=" + value;
}

void appendParam(std::string& query, const char* key, long long value)
{
    appendParam(query, key, toString(value));
}

// Both keys carry a region number counted from 1, and either one moves the line cursor.
bool isRegionCursor(const std::string& key)
{
    return key == kParamRegionBegin || key == kParamNextRegionUrl;
}

} // namespace

// Gives only the first kLinePoints * 2 entries, the keys of the cursor's own line. Single lines
// use these, while the pair takes the whole table.
Table<LineCoordinateKey> lineCoordinateKeys()
{
    // Two axes a point.
    return {kLinePairKeys, static_cast<std::size_t>(kLinePoints) * 2};
}

//-------------------------------------------------------------------------------------------------
// LineFigureSet

LineFigureSet::LineFigureSet(int capacity, const LineDirections& directions,
    LineRepeaterShape shape, Table<LineCoordinateKey> coordinateKeys)
    :
    m_capacity(std::clamp(capacity, 0, kMaxRegions)),
    m_directions(directions),
    m_shape(shape),
    m_coordinateKeys(coordinateKeys)
{
}

const char* LineFigureSet::settingWord() const
{
    return kSuffixLine;
}

// After capacity is reached, a value is still parsed into scratch so that non-JSON text still
// returns -1 and ends the apply. Any other result then returns 0, so the value is not counted.
// Within capacity, only a positive result advances m_applied; a 0 leaves the slot for the next
// value.
int LineFigureSet::applyFigure(
    const std::string& text, std::string& error)
{
    // Once every slot is taken, a value is still checked but has nowhere to go.
    LineRegion scratch;
    LineRegion& target =
        m_applied < m_capacity ? m_lines[static_cast<size_t>(m_applied)] : scratch;
    bool clamped = false;
    const int result = parseLineFigureSetting(text, target, error, m_directions, clamped);
    if (clamped)
        logFigureClamped();
    if (m_applied >= m_capacity)
        return result < 0 ? result : 0;
    if (result > 0)
        ++m_applied;
    return result;
}

// Uses the same parser as a write on a fresh line, so its result agrees with applyFigure's.
// Clamping is not logged here.
int LineFigureSet::readHostLooks(const std::string& text, FigureLooks& looks) const
{
    return readFigureLooks<LineRegion>(text, looks,
        [this](const std::string& value, LineRegion& line, std::string& error, bool& clamped)
        {
            return parseLineFigureSetting(value, line, error, m_directions, clamped);
        });
}

// at() throws for an index outside the slot array.
void LineFigureSet::setLooks(int index, const FigureLooks& looks)
{
    giveLooks(m_lines.at(static_cast<size_t>(index)), looks);
}

// n counts from 1. A number beyond the kept count or the capacity gives the empty value.
std::string LineFigureSet::figureValue(int n, const RuleDescriptor& d) const
{
    if (n < 1 || n > m_regionCount || n > m_capacity)
        return emptyFigureValue();
    return buildLineFigureValue(
        n, m_lines[static_cast<size_t>(n - 1)], d.prefix, d.figureColor, m_directions);
}

void LineFigureSet::beginReply()
{
    m_lineCursor = -1;
}

// A cursor at or past the kept count ends the read. For example, with a count of 1, cursor index 1
// logs and stops.
bool LineFigureSet::checkCursors() const
{
    if (m_lineCursor >= m_regionCount)
    {
        logRegionCursorStop(m_lineCursor, m_regionCount);
        return false;
    }
    return true;
}

void LineFigureSet::logCountClamped(long long count) const
{
    NX_PRINT_PREFIX(logPrefix()) << className() << "::parseGetReqCommand regionCount:" << count
        << " kept as:" << m_regionCount;
}

// The slot is the cursor plus the key's line offset, so for the pair, cursor 0 with offset 1
// writes the second line. A value that does not parse gives noValue. A value before any cursor,
// beyond capacity, or rejected by cameraPercent is consumed without effect.
ReplyLine LineFigureSet::readCoordinate(const std::string& key, const std::string& value)
{
    const LineCoordinateKey* found = std::find_if(m_coordinateKeys.begin(),
        m_coordinateKeys.end(), [&key](const LineCoordinateKey& k) { return key == k.key; });
    if (found == m_coordinateKeys.end())
        return ReplyLine::notMine;
    const auto number = parseFloat(value);
    if (!number)
        return ReplyLine::noValue;
    const int index = m_lineCursor + found->lineOffset;
    if (m_lineCursor < 0 || index >= m_capacity)
        return ReplyLine::taken;
    const auto coordinate = cameraPercent(*number);
    if (!coordinate)
        return ReplyLine::taken;
    LineRegion& line = m_lines[static_cast<size_t>(index)];
    FigurePoint& point = line.points[static_cast<size_t>(found->point)];
    (found->isX ? point.x : point.y) = *coordinate;
    // Only a nonzero coordinate marks the line as having its points. A line whose coordinates are
    // all zero keeps the pointCount of 0 set when the cursor moved, so figureValue gives the empty
    // value.
    if (*number != 0.0F)
        line.pointCount = kLinePoints;
    return ReplyLine::taken;
}

// Writes, in table order, only the keys with this line offset, each taking its value from slot
// lineIndex.
std::string LineFigureSet::coordinateQuery(int lineOffset, int lineIndex) const
{
    const LineRegion& line = m_lines[static_cast<size_t>(lineIndex)];
    std::string query;
    for (const LineCoordinateKey& key: m_coordinateKeys)
    {
        if (key.lineOffset != lineOffset)
            continue;
        const FigurePoint& point = line.points[static_cast<size_t>(key.point)];
        appendParam(query, key.key, formatFixed(key.isX ? point.x : point.y));
    }
    return query;
}

// A fixed count overrides the camera's maximum, so the pair always shows two lines.
std::string LineFigureSet::repeaterItem(const RuleDescriptor& d, int maxRegionNum) const
{
    return makeLineRepeater(d.prefix, m_shape.fixedCount > 0 ? m_shape.fixedCount : maxRegionNum,
        m_shape.allowedDirections, m_shape.description);
}

//-------------------------------------------------------------------------------------------------
// LineFigures

LineFigures::LineFigures():
    LineFigureSet(kMaxRegions, singleLineDirections(), LineRepeaterShape{}, lineCoordinateKeys())
{
}

// The both-ways flag is cleared for each reply.
void LineFigures::beginReply()
{
    LineFigureSet::beginReply();
    m_bothWays = false;
}

ReplyLine LineFigures::readReplyLine(
    const std::string& key, const std::string& value)
{
    if (const ReplyLine line = readCoordinate(key, value); line != ReplyLine::notMine)
        return line;

    // The flag is stored only while a cursor is set, and it carries over to later regions until
    // the next such line. When it is true, the line's direction becomes 0 and later direction
    // lines are ignored, so 0 results whichever of the two lines comes first.
    if (key == kParamIsBidirection)
    {
        const std::optional<bool> bothWays = parseFlagWord(value);
        if (m_lineCursor >= 0)
        {
            m_bothWays = bothWays.value_or(false);
            if (m_bothWays)
                m_lines[static_cast<size_t>(m_lineCursor)].direction = 0;
        }
        return takenIf(bothWays.has_value());
    }

    const bool isCount = key == kParamRegionCount;
    const bool isCursor = isRegionCursor(key);
    const bool isDirection = key == kParamTriggerDirection;
    if (!isCount && !isCursor && !isDirection)
        return ReplyLine::notMine;
    const auto number = parseInt(value);
    if (!number)
        return ReplyLine::noValue;

    if (isCount)
    {
        // The count is kept within 0..capacity, and any change is logged. For example, a count of
        // -1 is kept as 0.
        m_regionCount = std::clamp(*number, 0, m_capacity);
        if (m_regionCount != *number)
            logCountClamped(*number);
    }
    else if (isCursor)
    {
        // Cursor numbers count from 1, and an index out of range ends the read. Resetting
        // pointCount means the line gets points only from this reply's nonzero coordinates.
        const long long index = static_cast<long long>(*number) - 1;
        if (index < 0 || index >= m_capacity)
        {
            logRegionCursorStop(index, m_regionCount);
            return ReplyLine::stop;
        }
        m_lineCursor = static_cast<int>(index);
        m_lines[static_cast<size_t>(m_lineCursor)].pointCount = 0;
    }
    else if (m_lineCursor >= 0 && !m_bothWays)
    {
        m_lines[static_cast<size_t>(m_lineCursor)].direction = *number;
    }
    return ReplyLine::taken;
}

std::string LineFigures::buildQuery() const
{
    const int count = std::clamp(m_regionCount, 0, m_capacity);
    std::string query;
    appendParam(query, kParamRegionCount, count);
    if (count < 1)
        return query;
    appendParam(query, kParamRegionBegin, 1);
    for (int i = 0; i < count; ++i)
    {
        const LineRegion& line = m_lines[static_cast<size_t>(i)];
        appendParam(query, kParamIsBidirection, line.direction == 0 ? 1 : 0);
        appendParam(query, kParamTriggerDirection, line.direction);
        query += coordinateQuery(0, i);
        if (i + 1 < count)
            appendParam(query, kParamNextRegionUrl, i + 2);
        else
            appendParam(query, kParamRegionEnd, count);
    }
    return query;
}

//-------------------------------------------------------------------------------------------------
// LinePairFigures

LinePairFigures::LinePairFigures():
    LineFigureSet(kLinePairSlots, linePairDirections(),
        LineRepeaterShape{kLinePairSlots, "one", kPairDescription}, kLinePairKeys)
{
}

ReplyLine LinePairFigures::readReplyLine(
    const std::string& key, const std::string& value)
{
    if (const ReplyLine line = readCoordinate(key, value); line != ReplyLine::notMine)
        return line;

    const bool isCount = key == kParamRegionCount;
    const bool isCursor = isRegionCursor(key);
    const bool isFirstDirection = key == kParamTriggerDirection;
    const bool isSecondDirection = key == kParamTriggerDirection2;
    if (!isCount && !isCursor && !isFirstDirection && !isSecondDirection)
        return ReplyLine::notMine;
    const auto number = parseInt(value);
    if (!number)
        return ReplyLine::noValue;

    if (isCount)
    {
        // The camera counts the pair as one region: one region holds both lines, none holds
        // none.
        const long long lines = *number > 0 ? static_cast<long long>(*number) + 1 : 0;
        m_regionCount = static_cast<int>(std::min<long long>(lines, m_capacity));
        if (m_regionCount != lines)
            logCountClamped(lines);
    }
    else if (isCursor)
    {
        // Only the first region exists: its cursor's line and the one after it are the pair.
        const long long index = static_cast<long long>(*number) - 1;
        if (index != 0)
        {
            logRegionCursorStop(index, m_regionCount);
            return ReplyLine::stop;
        }
        m_lineCursor = 0;
        m_lines[0].pointCount = 0;
        m_lines[1].pointCount = 0;
    }
    else if (m_lineCursor >= 0)
    {
        // The second-direction key goes to the line after the cursor's.
        const int index = m_lineCursor + (isSecondDirection ? 1 : 0);
        if (index < m_capacity)
            m_lines[static_cast<size_t>(index)].direction = *number;
    }
    return ReplyLine::taken;
}

std::string LinePairFigures::buildQuery() const
{
    const int count = std::clamp(m_regionCount, 0, m_capacity);
    std::string query;
    // The camera is told of one region whenever any line is kept. The end key carries the kept
    // line count, and both slots' directions and coordinates are always written.
    appendParam(query, kParamRegionCount, count > 0 ? 1 : 0);
    if (count < 1)
        return query;
    appendParam(query, kParamRegionBegin, 1);
    appendParam(query, kParamTriggerDirection, m_lines[0].direction);
    appendParam(query, kParamTriggerDirection2, m_lines[1].direction);
    query += coordinateQuery(0, 0);
    query += coordinateQuery(1, 1);
    appendParam(query, kParamRegionEnd, count);
    return query;
}

} // namespace nx::vms_server_plugins::analytics::rule_settings
