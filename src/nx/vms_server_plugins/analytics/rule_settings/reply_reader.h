#pragma once

// Reading a camera's parameter reply: its lines, and the weekly schedule list in it.

#include <optional>
#include <string>

#include "rule_descriptor.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

/** What a list reader made of a reply line. */
enum class ReplyLine
{
    notMine, //< Not a key of that list.
    taken, //< A value of the key.
    noValue, //< A key of that list whose word is no value it can hold: passed over.
    stop, //< A cursor outside the arrays: the read ends (already logged).
};

/**
 * A camera flag's word: on for "1" or "true", off for "false" or any other number. Any other word
 * (a placeholder such as "(null)") is none, which a read still takes as off.
 */
std::optional<bool> parseFlagWord(const std::string& value);

/** What a reader made of a line whose word is a value of its key, or is none. */
inline ReplyLine takenIf(bool hasValue)
{
    return hasValue ? ReplyLine::taken : ReplyLine::noValue;
}

/** Reads one line into key and value (see forEachReplyLine). */
void splitReplyLine(const std::string& line, std::string& key, std::string& value);

/** Lines of a camera reply: key up to the first '=', value the first blank-delimited word. */
template<typename Visitor> //< bool visitor(const std::string& key, const std::string& value)
void forEachReplyLine(const std::string& reply, Visitor&& visitor)
{
    std::string key;
    std::string value;
    size_t start = 0;
    while (start < reply.size())
    {
        size_t end = reply.find('\n', start);
        if (end == std::string::npos)
            end = reply.size();
        splitReplyLine(reply.substr(start, end - start), key, value);
        if (!visitor(key, value))
            return;
        start = end + 1;
    }
}

/**
 * The schedule list of one parameter reply ("weekDayCount", its cursors and the entries'
 * fields) into the rule's values, by the rule's policy. Never writes outside the schedule.
 */
class ScheduleReader
{
public:
    ScheduleReader(const RuleDescriptor& descriptor, RuleValues& values);

    /** Tested before each line: false (logged) when the cursor has passed the count. */
    bool cursorInBounds() const;
    ReplyLine readLine(const std::string& key, const std::string& value);
    /** At the end of the read: no schedule unless an entry ended after midnight. */
    void finish();

private:
    void logStop(long long entry) const;

    const RuleDescriptor& m_d;
    RuleValues& m_values;
    int m_cursor;
    bool m_endTimeSeen = false;
};

} // namespace nx::vms_server_plugins::analytics::rule_settings
