#pragma once

// Shared pieces of the event plug-in's tests: scripted light answers of the simulated camera.

#include <string>

#include <nx/vms_server_plugins/analytics/common/device_connection.h>

#include "support/camera_connection.h"
#include "support/camera_simulator.h"

namespace nx::vms_server_plugins::analytics::event::test {

using analytics::test::connectionTo;

using analytics::test::CameraOptions;
using analytics::test::CameraSimulator;
using analytics::test::Fault;
using analytics::test::Reply;
using analytics::test::Rule;

inline constexpr char kWhiteType[] = "WhiteLedManualControl";
inline constexpr char kLampType[] = "RedBlueLamp";
inline constexpr char kWhiteGet[] = "/cgi-bin/param.cgi?action=get&type=WhiteLedManualControl&cameraID=";
inline constexpr char kLampGet[] = "/cgi-bin/sensor.cgi?action=get&type=RedBlueLamp";

/** How the camera answers one light query. */
enum class Answer
{
    withWord,
    withoutWord,
    /** A status other than 200: the transport turns it into "Error,return=404". */
    errorStatus,
    /** Status 200, but the body is marked as an error (and holds the word too). */
    errorBodyWithWord,
    transportFailure,
};

inline const char* name(Answer answer)
{
    switch (answer)
    {
        case Answer::withWord: return "withWord";
        case Answer::withoutWord: return "withoutWord";
        case Answer::errorStatus: return "errorStatus";
        case Answer::errorBodyWithWord: return "errorBodyWithWord";
        case Answer::transportFailure: return "transportFailure";
    }
    return "?";
}

inline void scriptLight(CameraSimulator& camera, bool white, Answer answer)
{
    const std::string word = white ? "WhiteLedManualMode" : "RedBlueLampMode";
    Rule rule;
    rule.path = white ? "/cgi-bin/param.cgi" : "/cgi-bin/sensor.cgi";
    rule.action = "get";
    rule.type = white ? kWhiteType : kLampType;
    switch (answer)
    {
        case Answer::withWord: rule.reply = Reply{200, word + "=0\nDuration=10\n"}; break;
        case Answer::withoutWord: rule.reply = Reply{200, "Mode=0\nDuration=10\n"}; break;
        case Answer::errorStatus: rule.reply = Reply{404, ""}; break;
        case Answer::errorBodyWithWord: rule.reply = Reply{200, "Error,return=-1\n" + word + "=0\n"}; break;
        case Answer::transportFailure:
            rule.reply.fault = Fault::closeWithoutAnswer;
            rule.beforeAuth = true;
            break;
    }
    camera.addRule(rule);
}

inline CameraOptions noAuth(bool https = false)
{
    CameraOptions options;
    options.https = https;
    options.digest.enabled = false;
    return options;
}

} // namespace nx::vms_server_plugins::analytics::event::test

#include <vector>

#include <nlohmann/json.hpp>

namespace nx::vms_server_plugins::analytics::event::test {

using OrderedJson = nlohmann::ordered_json;

/** Parses keeping key order; a discarded value when the text is not JSON. */
inline OrderedJson parseOrdered(const std::string& text)
{
    return OrderedJson::parse(text, nullptr, /*allow_exceptions*/ false);
}

inline OrderedJson expectedEventTypes(bool white, bool redBlue)
{
    OrderedJson list = OrderedJson::array();
    if (white)
        list.push_back({{"id", "event.white.action"}, {"name", "Event plugin White Action event"}});
    if (redBlue)
        list.push_back({{"id", "event.redblue.action"}, {"name", "Event plugin RedBlue Action event"}});
    return list;
}

inline OrderedJson expectedButtonGroup(const char* caption, const char* start, const char* stop)
{
    OrderedJson items = OrderedJson::array();
    for (const char* name: {start, stop})
    {
        items.push_back({{"type", "Button"}, {"name", name},
            {"caption", std::string(name) == start ? "Start" : "Stop"}, {"isActive", true}});
    }
    return {{"type", "GroupBox"}, {"caption", caption}, {"items", items}};
}

inline OrderedJson expectedManualControl(bool white, bool redBlue)
{
    OrderedJson groups = OrderedJson::array();
    if (white)
        groups.push_back(expectedButtonGroup("White LED", "event.white.start", "event.white.stop"));
    if (redBlue)
        groups.push_back(expectedButtonGroup("Red and blue lights", "event.redblue.start", "event.redblue.stop"));
    return {{"type", "GroupBox"}, {"caption", "Manual Control"}, {"items", groups}};
}

/** The distinct request targets in the order they first arrived. */
inline std::vector<std::string> distinctTargets(const CameraSimulator& camera)
{
    std::vector<std::string> result;
    for (const auto& target: camera.targets())
    {
        if (result.empty() || result.back() != target)
            result.push_back(target);
    }
    return result;
}

} // namespace nx::vms_server_plugins::analytics::event::test
