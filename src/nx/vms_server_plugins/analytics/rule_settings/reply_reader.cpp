/*
 * Reads a camera's parameter reply: splitReplyLine cuts one line into a key and its first word,
 * parseFlagWord turns a word into an optional flag, and ScheduleReader fills the rule's weekly
 * schedule from the count, cursor and field keys. The reader keeps a cursor into the schedule
 * array: cursor keys move it, field keys write the entry it names, and count keys set
 * weekDayCount. The caller tests cursorInBounds before each line and calls finish once after the
 * last line, which drops the schedule unless some entry had a positive end time.
 */
#include "reply_reader.h"

#include <algorithm>

#include <nx/kit/debug.h>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>

namespace nx::vms_server_plugins::analytics::rule_settings {

namespace {

// '\n' is not a blank here because forEachReplyLine has already split the reply at each line
// break.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

std::optional<bool> parseFlagWord(const std::string& value)
{
    // Any number passes this test, so "0" and "2" are flag words as well; any other word, such as
    // "(null)", gives none.
    if (value != "true" && value != "false" && !parseInt(value))
        return std::nullopt;
    return toBool(value);
}

void splitReplyLine(const std::string& line, std::string& key, std::string& value)
{
    const size_t equals = line.find('=');
    // With no '=', the whole line becomes the key and the value stays empty. The key keeps any
    // blanks before '=': "x = 5 6" gives the key "x " and the value "5".
    key = line.substr(0, equals);
    value.clear();
    if (equals == std::string::npos)
        return;
    size_t start = equals + 1;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    size_t end = start;
    while (end < line.size() && !isBlank(line[end]))
        ++end;
    value = line.substr(start, end - start);
}

// firstEntryUncounted writes fields into entry 0 from the start, while the other policy starts at
// -1 so that fields before the first cursor go nowhere.
ScheduleReader::ScheduleReader(const RuleDescriptor& descriptor, RuleValues& values):
    m_d(descriptor),
    m_values(values),
    m_cursor(descriptor.scheduleReply == ScheduleReply::firstEntryUncounted ? 0 : -1)
{
}

bool ScheduleReader::cursorInBounds() const
{
    // Only the counted policy tests the cursor: with weekDayCount 3, "weekDayBegin=4" moves the
    // cursor to 3, and the next line's test stops the read.
    if (m_d.scheduleReply == ScheduleReply::namedCursorCounted
        && m_cursor >= m_values.weekDayCount)
    {
        logStop(m_cursor);
        return false;
    }
    return true;
}

void ScheduleReader::logStop(long long entry) const
{
    NX_PRINT_PREFIX(m_d.logPrefix) << m_d.className << "::parseGetReqCommand fail scheduleId:"
        << entry << " count:" << m_values.weekDayCount;
}

ReplyLine ScheduleReader::readLine(const std::string& key, const std::string& value)
{
    const bool isCount = key == kParamWeekDayCount;
    const bool isCursor = key == kParamWeekDayBegin || key == kParamNextWeekDayUrl;
    const bool isField = key == kParamWeekDay || key == kParamStartTime || key == kParamEndTime;
    if (!isCount && !isCursor && !isField)
        return ReplyLine::notMine;
    const auto number = parseInt(value);
    if (!number)
        return ReplyLine::noValue;

    if (isCount)
    {
        // A count below 0 or above kMaxScheduleEntries is cut to that range and logged, so it
        // never names entries past the array.
        m_values.weekDayCount = std::clamp(*number, 0, kMaxScheduleEntries);
        if (m_values.weekDayCount != *number)
        {
            NX_PRINT_PREFIX(m_d.logPrefix) << m_d.className << "::parseGetReqCommand weekDayCount:"
                << *number << " taken as " << m_values.weekDayCount;
        }
        return ReplyLine::taken;
    }
    if (isCursor)
    {
        // Cursors count from 1, so "weekDayBegin=1" names schedule[0]. Widening before subtracting
        // keeps the lowest int from overflowing.
        const long long index = static_cast<long long>(*number) - 1;
        if (index < 0 && m_d.scheduleReply == ScheduleReply::firstEntryUncounted)
        {
            // No entry: its fields are passed over until the next cursor names one.
            m_cursor = -1;
            return ReplyLine::taken;
        }
        if (index < 0 || index >= kMaxScheduleEntries)
        {
            logStop(index);
            return ReplyLine::stop;
        }
        m_cursor = static_cast<int>(index);
        return ReplyLine::taken;
    }
    // A field before any cursor is taken, so the read counts it, but it is stored nowhere.
    if (m_cursor < 0)
        return ReplyLine::taken;

    ScheduleEntry& entry = m_values.schedule[static_cast<size_t>(m_cursor)];
    if (key == kParamWeekDay)
    {
        entry.weekDay = *number;
    }
    else if (key == kParamStartTime)
    {
        entry.startTime = *number;
    }
    else
    {
        entry.endTime = *number;
        // Only a positive end time counts as a real entry for finish.
        if (*number > 0)
            m_endTimeSeen = true;
    }
    return ReplyLine::taken;
}

void ScheduleReader::finish()
{
    // With no positive end time the count drops to 0, so the read leaves no schedule entries in
    // use.
    if (!m_endTimeSeen)
        m_values.weekDayCount = 0;
}

} // namespace nx::vms_server_plugins::analytics::rule_settings
