/*
 * Text builders and a camera probe shared by the rule plug-ins. eventTypeEntry and joinEventTypes
 * build the body of the eventTypes array, and buildRuleEngineManifest wraps that body together
 * with the model from buildRuleSettingsModel. buildRuleDeviceAgentManifest lists the collection's
 * event type ids. The JSON is assembled as plain text: the pieces taken from the collection are
 * inserted as given, so each one must be a JSON fragment that fits its place. probeRuleCamera
 * sends one request and leaves the reply for its caller to inspect.
 */
#include "rule_engine_support.h"

#include <nx/kit/debug.h>

#include <nx/vms_server_plugins/analytics/common/camera_request.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

namespace nx::vms_server_plugins::analytics::rule_plugin {

namespace {

// One event type object, indented to sit inside the manifest's eventTypes array, with the same
// fixed flags for every entry.
std::string eventTypeEntry(const EventTypeEntry& entry)
{
    std::string text = "{\n";
    text += "                \"id\": \"" + std::string(entry.id) + "\",\n";
    text += "                \"name\": \"" + std::string(entry.name) + "\",\n";
    text += "                \"flags\": \"stateDependent|regionDependent\"\n";
    text += "            }";
    return text;
}

} // namespace

// With entries A, B and C and the flag false, the result is twelve spaces then "{A},\n" then
// twelve spaces then "{B},{C}". The first separator always breaks the line; later separators do so
// only when the flag is set.
std::string joinEventTypes(const std::vector<EventTypeEntry>& entries, bool lineBreakBetweenLaterEntries)
{
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (i == 0)
            text += "            ";
        else if (i == 1 || lineBreakBetweenLaterEntries)
            text += ",\n            ";
        else
            text += ",";
        text += eventTypeEntry(entries[i]);
    }
    return text;
}

std::string buildRuleSettingsModel(const rule_settings::SettingCollection& collection, std::string_view groupCaption)
{
    std::string model =
        "{\n"
        "    \"type\": \"Settings\",\n"
        "    \"items\": \n"
        "    [\n"
        "        {\n"
        "            \"type\": \"GroupBox\",\n"
        "            \"caption\": \"";
    model += groupCaption;
    model +=
        "\",\n"
        "            \"items\":\n"
        "            [ ";
    // The collection's item text goes inside the group box's items array.
    model += collection.getReportEventTypeItem();
    model +=
        "]\n"
        "        }  \n"
        "    ],\n"
        "    \"sections\": \n"
        "    [";
    // The collection's section text forms the body of the sections array.
    model += collection.getSettingSection();
    model +=
        " \n"
        "    ]\n"
        "}\n";
    return model;
}

// eventTypes is inserted between the array brackets as given, such as the output of
// joinEventTypes; model becomes the deviceAgentSettingsModel value without being reindented.
std::string buildRuleEngineManifest(const std::string& eventTypes, bool deviceDependent, const std::string& model)
{
    std::string manifest =
        "{\n"
        "    \"typeLibrary\":\n"
        "    {\n"
        "        \"eventTypes\":\n"
        "        [\n";
    manifest += eventTypes;
    manifest +=
        "\n"
        "        ]\n"
        "    },\n"
        "    \"capabilities\": \"";
    // When the flag is off the capabilities value is the empty string.
    if (deviceDependent)
        manifest += "deviceDependent";
    manifest +=
        "\",\n"
        "    \"streamTypeFilter\": \"metadata\",\n"
        "    \"deviceAgentSettingsModel\": ";
    manifest += model;
    manifest += "\n}\n";
    return manifest;
}

std::string buildRuleDeviceAgentManifest(const rule_settings::SettingCollection& collection)
{
    std::string manifest =
        "{\n"
        "    \"capabilities\": \"disableStreamSelection\",\n"
        "    \"supportedTypes\":\n"
        "    [";
    // Whatever text getEventTypeId returns becomes the body of the supportedTypes array.
    manifest += collection.getEventTypeId();
    manifest += "]\n}";
    return manifest;
}

// Returns true only when the request succeeds, with the camera's answer left in reply; the caller
// checks that answer itself.
bool probeRuleCamera(const nx::sdk::IDeviceInfo* deviceInfo, const ProbeRequest& request,
    const std::string& pathWithoutChannel, bool appendChannel, std::string& reply)
{
    DeviceConnectionInfo connection;
    // Channel 0 names no camera channel.
    if (!probeConnectionInfo(deviceInfo, connection) || (appendChannel && connection.channel == 0))
        return false;

    std::string path = pathWithoutChannel;
    // For example, a path ending in "cameraID=" with channel 2 ends in "cameraID=2"; without
    // appendChannel the path is sent unchanged and channel 0 is allowed.
    if (appendChannel)
        path += toString(connection.channel);

    // Starts from an empty reply, whatever text the caller passed in.
    reply.clear();
    if (isFailedRequest(sendCameraRequest(connection, path, reply, request.timeoutSeconds), reply))
    {
        // The caller's refusalText states in the log what the camera lacks.
        NX_PRINT_PREFIX(request.logPrefix) << "Host:" << connection.host << request.refusalText
            << ", urlResponse:" << reply;
        return false;
    }
    return true;
}

} // namespace nx::vms_server_plugins::analytics::rule_plugin
