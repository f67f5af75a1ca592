/*
 * Shared fixtures for the advanced-analysis rule tests. Open<Rule> re-declares two steps of
 * rule_settings::RuleSettingsBuilder under public access, so a test can call the URL builder and
 * the reply parser of the fire spot, smoke flame and smoker builders directly. The camera helpers
 * set up a CameraSimulator with a digest password and canned replies for the three parameter
 * types. The text helpers build what the host and the camera send: figure values in JSON form, a
 * whole metadata stream around one notification, and the schedule suffix that a set request ends
 * with.
 */
#pragma once

// Shared helpers of the advanced-analysis tests.

#include <string>

#include <nx/vms_server_plugins/analytics/advanced_intelligent_analysis/fire_spot_setting_builder.h>
#include <nx/vms_server_plugins/analytics/advanced_intelligent_analysis/smoke_flame_setting_builder.h>
#include <nx/vms_server_plugins/analytics/advanced_intelligent_analysis/smoker_setting_builder.h>

#include "support/camera_connection.h"
#include "support/camera_simulator.h"

namespace nx::vms_server_plugins::analytics::test {

/** A rule with its steps opened up for tests. */
template<typename Rule>
class Open: public Rule
{
public:
    using rule_settings::RuleSettingsBuilder::buildSetReqUrl;
    using rule_settings::RuleSettingsBuilder::parseGetReqCommand;
};

using OpenFireSpot = Open<advanced_intelligent_analysis::fireSpotSettingsBuilder>;
using OpenSmokeFlame = Open<advanced_intelligent_analysis::smokeFlameSettingsBuilder>;
using OpenSmoker = Open<advanced_intelligent_analysis::smokerSettingsBuilder>;

// Digest password the simulated camera demands; the logging test counts how often it appears in
// the captured log.
inline constexpr char kPassword[] = "s3cret-Pw";

/** A simulated camera with the given password that answers every advanced rule's reads. */
inline CameraOptions advancedCameraOptions()
{
    CameraOptions options;
    // Only the digest password is set here; the read replies come from answerAdvancedReads, which
    // the caller runs on the camera afterwards.
    options.digest.password = kPassword;
    return options;
}

inline void answerAdvancedReads(CameraSimulator& camera)
{
    // The reply to the support query is used as given.
    camera.setParams("getSupportIntelligences", "intelligenceAnalyse=29\n");
    // Each of the three parameter types gets an ability reply with two alarm outputs and eight
    // regions, and a settings reply with the rule disabled, so any of the three builders can
    // finish its reads.
    for (const char* type: {"smokeParam", "fireSmokeParam", "smallFireParam"})
    {
        camera.setParams(std::string(type) + "Ability", "alarmOutCount=2\nmaxRegionNum=8\n");
        camera.setParams(type, "enableFlag=0\nalarmInterval=5\nsensitivity=2\n");
    }
}

/** Eight empty figure values of a rule, as the host sends them. */
inline SettingsMap emptyFigures(const std::string& prefix, const std::string& word)
{
    SettingsMap values;
    // Keys run from 1 to 8, so prefix "FireSpot" with word ".box" gives "FireSpot.box1.figure"
    // through "FireSpot.box8.figure".
    for (int n = 1; n <= 8; ++n)
        values[prefix + word + std::to_string(n) + ".figure"] = "{\"figure\": null}";
    return values;
}

inline std::string figureValue(const std::string& points, const std::string& color = "#ff4081")
{
    // The points text is inserted without quoting, so the caller must pass a JSON array; the label
    // is empty and showOnCamera is true.
    return "{\"figure\": {\"color\": \"" + color + "\", \"points\": " + points
        + "}, \"label\": \"\", \"showOnCamera\": true}";
}

/** A whole metadata text with one notification. */
inline std::string metadataXml(const std::string& topic, const std::string& dataItems,
    const std::string& operation = "Changed", const std::string& source = "videosource_config_cam1")
{
    // One NotificationMessage with a fixed time and an ObjectId key of 3; the topic, operation,
    // source token and data items are inserted as raw text, so the items must already be XML.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<tt:MetadataStream xmlns:tt=\"urn:kx:schema\" xmlns:wsnt=\"urn:kx:notify\" xmlns:tns1=\"urn:kx:topics\">"
        "<tt:Event><wsnt:NotificationMessage>"
        "<wsnt:Topic Dialect=\"urn:kx:dialect\">" + topic + "</wsnt:Topic>"
        "<wsnt:Message><tt:Message UtcTime=\"2026-12-13T10:00:00Z\" PropertyOperation=\"" + operation + "\">"
        "<tt:Source><tt:SimpleItem Name=\"VideoSourceConfigurationToken\" Value=\"" + source + "\"/></tt:Source>"
        "<tt:Key><tt:SimpleItem Name=\"ObjectId\" Value=\"3\"/></tt:Key>"
        "<tt:Data>" + dataItems + "</tt:Data>"
        "</tt:Message></wsnt:Message></wsnt:NotificationMessage></tt:Event></tt:MetadataStream>";
}

// Topics that the three advanced rules' notifications carry.
inline const std::string kFireSpotTopic = "tns1:RuleEngine/SmallFireDetector/IsSmallFire";
inline const std::string kSmokeFlameTopic = "tns1:RuleEngine/FireSmokeDetector/IsFireSmoke";
inline const std::string kSmokerTopic = "tns1:RuleEngine/SmokingDetector/IsSmoking";

/** The whole-week schedule that an enabled rule with a figure and no camera schedule sends. */
inline std::string wholeWeek()
{
    std::string schedule = "&weekDayCount=7&weekDayBegin=1";
    for (int day = 0; day < 7; ++day)
    {
        // Days 0 to 5 each end with next_weekDayURL set to day + 2 (2 through 7), and day 6 ends
        // with weekDayEnd=7; every day spans 0 to 86400.
        schedule += "&weekDay=" + std::to_string(day) + "&startTime=0&endTime=86400"
            + (day < 6 ? "&next_weekDayURL=" + std::to_string(day + 2) : "&weekDayEnd=7");
    }
    return schedule;
}

} // namespace nx::vms_server_plugins::analytics::test
