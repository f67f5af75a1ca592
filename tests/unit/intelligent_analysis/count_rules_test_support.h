#pragma once

// Shared helpers of the retrograde, multi-loitering and people-counting tests.

#include <string>

#include <nx/vms_server_plugins/analytics/common/device_connection.h>

#include "support/camera_connection.h"
#include "support/camera_simulator.h"
#include "../rule_settings/rule_test_support.h"

namespace nx::vms_server_plugins::analytics::test {

/** A notification with a chosen Key element (empty: none) and Data items. */
inline std::string notificationWithKey(
    const std::string& topic, const std::string& keyItems, const std::string& dataItems)
{
    return "<tt:NotificationMessage>"
        "<wsnt:Topic Dialect=\"urn:kx:dialect\">" + topic + "</wsnt:Topic>"
        "<wsnt:Message><tt:Message UtcTime=\"2026-12-13T10:00:00Z\" PropertyOperation=\"Changed\">"
        "<tt:Source><tt:SimpleItem Name=\"VideoSource\" Value=\"videosource_cam1\"/></tt:Source>"
        + (keyItems.empty() ? std::string() : "<tt:Key>" + keyItems + "</tt:Key>")
        + "<tt:Data>" + dataItems + "</tt:Data>"
        "</tt:Message></wsnt:Message></tt:NotificationMessage>";
}

/** The whole-week schedule of an enabled rule, as the set request carries it. */
inline std::string wholeWeekQuery()
{
    std::string schedule = "&weekDayCount=7&weekDayBegin=1";
    for (int day = 0; day < 7; ++day)
    {
        schedule += "&weekDay=" + std::to_string(day) + "&startTime=0&endTime=86400"
            + (day < 6 ? "&next_weekDayURL=" + std::to_string(day + 2) : "&weekDayEnd=7");
    }
    return schedule;
}

/** A figure value of a triangle. */
inline std::string triangleFigure()
{
    return "{\"figure\": {\"color\": \"#e040fb\", \"points\": "
        "[[0.1, 0.1], [0.9, 0.1], [0.5, 0.8]]}, \"label\": \"\", \"showOnCamera\": false}";
}

} // namespace nx::vms_server_plugins::analytics::test
