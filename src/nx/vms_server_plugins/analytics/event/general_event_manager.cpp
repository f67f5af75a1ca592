/*
 * Tracks which of a camera's two lights, the white LED and the red-blue lamp, answer, and turns
 * that into JSON for the host and into camera requests when a button is pressed. setDeviceInfo
 * stores the connection and runs the probe, which can only clear the support flags. The build
 * methods emit one event type and one Start/Stop group per supported light. An absent light gives
 * an empty piece, and joinPresent drops it so that no stray comma appears. doManualControl maps
 * the four button names to request paths.
 */
#include "general_event_manager.h"

#include <nx/kit/debug.h>
#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/camera_request.h>
#include <nx/vms_server_plugins/analytics/common/host_text.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

namespace nx::vms_server_plugins::analytics::event {

namespace {

constexpr char kUnknownSettingText[] = "Unable to find the active settings section";
constexpr char kSettingFailText[] = "Setting Fail: ";

/** An error reply offers nothing, even when it happens to hold the mode word. */
bool offers(int result, const std::string& reply, const char* modeWord)
{
    // isFailedRequest comes first, so an error reply is never searched for the mode word.
    return !isFailedRequest(result, reply) && reply.find(modeWord) != std::string::npos;
}

/** Joins the present pieces of a JSON list with commas. */
std::string joinPresent(const std::string& first, const std::string& second)
{
    // Examples: ("", "B") gives "B" and ("A", "B") gives "A,\nB".
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    return first + ",\n" + second;
}

std::string buttonGroup(const char* caption, const char* startName, const char* stopName)
{
    // The caption and names go in unescaped, so they must hold no '"' or '\' for the JSON to stay
    // valid.
    return std::string(R"json(        {
            "type": "GroupBox",
            "caption": ")json") + caption + R"json(",
            "items": [
                {
                    "type": "Button",
                    "name": ")json" + startName + R"json(",
                    "caption": "Start",
                    "isActive": true
                },
                {
                    "type": "Button",
                    "name": ")json" + stopName + R"json(",
                    "caption": "Stop",
                    "isActive": true
                }
            ]
        })json";
}

std::string eventType(const char* id, const char* name)
{
    return std::string("    {\n        \"id\": \"") + id + "\",\n        \"name\": \"" + name + "\"\n    }";
}

} // namespace

void GeneralEventManager::setDeviceInfo(const DeviceConnectionInfo& connection)
{
    m_connection = connection;
    // The probe only clears flags, so a light once found missing stays missing after later calls.
    probeLightSupport();
}

int GeneralEventManager::get(const std::string& path, std::string& reply, int timeoutSeconds) const
{
    // Every request goes to the stored connection, so this needs setDeviceInfo first.
    return sendCameraRequest(m_connection, path, reply, timeoutSeconds);
}

void GeneralEventManager::probeLightSupport()
{
    std::string reply;
    // Only the LED path carries the channel.
    int result = get(kWhiteLedGetPath + toString(m_connection.channel), reply, kLightProbeTimeoutSeconds);
    if (!offers(result, reply, kWhiteLedModeWord))
        m_whiteLedSupported = false;

    // The lamp is asked whatever the LED gave: a camera may have only the lamp.
    reply.clear();
    result = get(kRedBlueLampGetPath, reply, kLightProbeTimeoutSeconds);
    if (!offers(result, reply, kRedBlueLampModeWord))
        m_redBlueSupported = false;
}

std::string GeneralEventManager::buildWhiteEventType() const
{
    // An unsupported light gives "", which joinPresent drops.
    return m_whiteLedSupported ? eventType(kEventTypeWhiteAction, "Event plugin White Action event") : "";
}

std::string GeneralEventManager::buildRedBlueEventType() const
{
    return m_redBlueSupported ? eventType(kEventTypeRedBlueAction, "Event plugin RedBlue Action event") : "";
}

std::string GeneralEventManager::buildWhiteLedControlGroup() const
{
    return m_whiteLedSupported ? buttonGroup("White LED", kSettingWhiteStart, kSettingWhiteStop) : "";
}

std::string GeneralEventManager::buildRedBlueLampControlGroup() const
{
    return m_redBlueSupported
        ? buttonGroup("Red and blue lights", kSettingRedBlueStart, kSettingRedBlueStop)
        : "";
}

std::string GeneralEventManager::buildEventTypes() const
{
    const std::string entries = joinPresent(buildWhiteEventType(), buildRedBlueEventType());
    // With both lights this is "[\n<white>,\n<red-blue>\n]"; with neither it is "[]".
    return entries.empty() ? "[]" : "[\n" + entries + "\n]";
}

std::string GeneralEventManager::buildManualControlModel() const
{
    const std::string groups = joinPresent(buildWhiteLedControlGroup(), buildRedBlueLampControlGroup());
    // With no groups the result ends in "items": [].
    return std::string(R"json({
    "type": "GroupBox",
    "caption": "Manual Control",
    "items": [)json") + (groups.empty() ? "" : "\n" + groups + "\n    ") + "]\n}";
}

bool GeneralEventManager::doManualControl(const std::string& settingName, std::string& errorText)
{
    const std::string channel = toString(m_connection.channel);
    std::string path;
    if (settingName == kSettingWhiteStart)
        path = kWhiteLedStartPath + channel;
    else if (settingName == kSettingWhiteStop)
        path = kWhiteLedStopPath + channel;
    else if (settingName == kSettingRedBlueStart)
        path = kRedBlueLampStartPath;
    else if (settingName == kSettingRedBlueStop)
        path = kRedBlueLampStopPath;
    else
    {
        // Any other name fails here without a request to the camera.
        errorText = kUnknownSettingText;
        return false;
    }

    // The support flags are not consulted: a press always reaches the camera.
    std::string reply;
    // The timeout passed is 0, not the kLightProbeTimeoutSeconds that the probe uses.
    if (!isFailedRequest(get(path, reply, /*timeoutSeconds*/ 0), reply))
        return true;

    NX_PRINT << "Host:" << m_connection.host << " Manual Control Fail, urlResponse:" << reply;
    // The agent quotes the message byte by byte; the camera's part is bounded here.
    errorText = kSettingFailText + std::string(cutAtCharacter(reply));
    return false;
}

} // namespace nx::vms_server_plugins::analytics::event
