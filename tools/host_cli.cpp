// The host CLI: loads the plug-in module as the host does and drives plug-ins, engines and
// device agents. Answers and packets go to standard output as one JSON object per line; the
// plug-ins' log lines stay on standard error.

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
    #include <fcntl.h>
    #include <io.h>
    #define dup _dup
    #define dup2 _dup2
    #define fdopen _fdopen
#else
    #include <unistd.h>
#endif
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <host/module_host.h>

namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;
using kx::host::CameraDescription;

constexpr char kHelp[] = R"(Usage: kx_host_cli [--module PATH] [--brief] COMMAND [ARGS]

Loads the plug-in module (default: the one built beside this tool) with the host's entry point
createNxPluginByIndex and drives it as the host does. Answers and packets are printed on standard
output as one JSON object per line; the plug-ins' log lines, and anything else the module
writes to standard output, go to standard error.
--brief shows each settings model as {"bytes": N} instead of the whole model.

Commands:
  list                        one line per plug-in: {"index", "id", "name"}
  manifest INDEX              the plug-in's manifest, exactly as returned, nothing else
  engine-manifest INDEX       the engine's manifest, exactly as returned, nothing else
  probe INDEX CAMERA          {"step": "probe", "compatible": true|false}
  run INDEX CAMERA STEP...    creates a device agent for the camera and runs the steps in order

Plug-in indexes: 0 intelligent analysis, 1 object detection, 2 thermal,
3 advanced intelligent analysis, 4 licence plates, 5 event (light control).

CAMERA:
  --url URL                   device URL, e.g. http://192.168.1.20:80/?channel=1
  --vendor TEXT               default "Kalmero Inc"
  --model TEXT                default "KX-1000"
  --login TEXT                camera login
  --password-file PATH        read the camera password from the file's first line ("-": from
                              standard input); default: the environment variable KX_CAMERA_PASSWORD
  --password TEXT             the password itself; avoid it: every local user can read it in
                              the process list (kept for old scripts)

STEPs of run (each prints one line {"step": ..., ...}; packets the agent hands over print as
{"packet": "event"|"object"|"bestShot", ...} when they arrive):
  manifest                    the device agent's manifest (parsed when it is JSON)
  settings VALUES             a settings call; VALUES is a JSON object of setting values given
                              inline ('{"a": "b"}'), as a file name, or "-" for none
  current-settings            the host's request for the plug-in side's current settings
  active NAME [VALUES]        an active-setting change (a button press) named NAME; VALUES here
                              is inline JSON, "-", or a file name ending in ".json"
  metadata FILE TIMESTAMP_US  a custom metadata packet with the file's bytes
  metadata-text TEXT TIMESTAMP_US   the same with the text given inline
  video TIMESTAMP_US          a compressed video frame (only its timestamp is read)

Output lines:
  {"step": "probe", "ok": bool, "compatible": bool}
  {"step": "agent", "ok": bool, "error": {...}}          the device agent was created
  {"step": "manifest", "ok": bool, "manifest": {...}}     the device agent's manifest
  {"step": "settings", "ok": bool, "response": {"values": {...}, "model": {...}} | null}
  {"step": "current-settings", "answered": bool, ...}    "answered": false when the agent gave no answer
  {"step": "active", "ok": bool, "response": {"settings": ..., "action": {"messageToUser", "actionUrl"}} | null}
  {"step": "metadata"|"video", "ok": bool}
  {"packet": "event", "timestampUs", "durationUs", "events": [{"typeId", "caption", "description",
      "isActive", "confidence", "trackId", "attributes": [{"name", "value", "confidence"}]}]}
  {"packet": "object", "timestampUs", "durationUs", "objects": [{"typeId", "confidence", "trackId",
      "box": {"x", "y", "width", "height"}, "attributes": [...]}]}
  {"packet": "bestShot", "timestampUs", "trackId", "box": {...}, "imageFormat", "imageSize"}

Exit status: 0 on success, 1 on a failed command, 2 on bad usage.
)";

bool g_brief = false;

/** Our JSON lines; the module's own writes to standard output go to standard error instead. */
FILE* g_out = stdout;

void takeStandardOutput()
{
    std::fflush(stdout);
    const int saved = dup(1);
    if (saved < 0)
        return;
#if defined(_WIN32)
    // Answers and log lines byte for byte: "\n", not "\r\n".
    _setmode(saved, _O_BINARY);
    _setmode(2, _O_BINARY);
#endif
    FILE* out = fdopen(saved, "w");
    if (!out)
        return;
    dup2(2, 1);
    g_out = out;
}

void writeOut(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), g_out);
    std::fflush(g_out);
}

/** With --brief, settings models shrink to their size. */
void shrinkModels(nlohmann::json& json)
{
    if (json.is_object())
    {
        for (auto& [key, value]: json.items())
        {
            if (key == "model" && g_brief)
                value = {{"bytes", value.dump().size()}};
            else
                shrinkModels(value);
        }
    }
}

void printLine(nlohmann::json json)
{
    shrinkModels(json);
    writeOut(json.dump() + "\n");
}

int usageError(const std::string& text)
{
    std::cerr << "kx_host_cli: " << text << "\nTry 'kx_host_cli --help'.\n";
    return 2;
}

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool readValues(const std::string& argument, nlohmann::json& out, std::string& errorText)
{
    std::string text;
    if (argument == "-")
        text = "{}";
    else if (!argument.empty() && argument[0] == '{')
        text = argument;
    else if (!readFile(argument, text))
    {
        errorText = "cannot read " + argument;
        return false;
    }
    out = nlohmann::json::parse(text, nullptr, /*allow_exceptions*/ false);
    if (!out.is_object())
    {
        errorText = "setting values must be a JSON object: " + argument;
        return false;
    }
    return true;
}

/** The first line of the file (or of standard input for "-"), without its line break. */
bool readPasswordFile(const std::string& path, std::string& password)
{
    std::string text;
    if (path == "-")
    {
        std::getline(std::cin, text);
        if (std::cin.bad())
            return false;
    }
    else
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return false;
        std::getline(file, text);
    }
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    password = text;
    return true;
}

bool parseIndex(const std::string& text, int& index)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < -2147483647L - 1 || value > 2147483647L)
        return false;
    index = static_cast<int>(value);
    return true;
}

bool parseTimestamp(const std::string& text, int64_t& value)
{
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0';
}

/** Reads the camera options from args[pos...]; stops at the first non-option. */
bool parseCamera(const std::vector<std::string>& args, size_t& pos, CameraDescription& camera, std::string& err)
{
    if (const char* password = std::getenv("KX_CAMERA_PASSWORD"))
        camera.password = password;
    while (pos < args.size() && args[pos].rfind("--", 0) == 0)
    {
        const std::string& option = args[pos];
        if (pos + 1 >= args.size())
        {
            err = "missing value for " + option;
            return false;
        }
        const std::string& value = args[pos + 1];
        if (option == "--url") camera.url = value;
        else if (option == "--vendor") camera.vendor = value;
        else if (option == "--model") camera.model = value;
        else if (option == "--login") camera.login = value;
        else if (option == "--password") camera.password = value;
        else if (option == "--password-file")
        {
            if (!readPasswordFile(value, camera.password))
            {
                err = "cannot read the password from " + value;
                return false;
            }
        }
        else
        {
            err = "unknown option " + option;
            return false;
        }
        pos += 2;
    }
    if (camera.url.empty())
    {
        err = "--url is required";
        return false;
    }
    return true;
}

int runSteps(Ptr<ConsumingDeviceAgent> agent, const std::vector<std::string>& args, size_t pos)
{
    int status = 0;
    while (pos < args.size())
    {
        const std::string step = args[pos++];
        auto need = [&](size_t count) { return pos + count <= args.size(); };
        if (step == "manifest")
        {
            const auto result = agent->manifest();
            printLine({{"step", "manifest"}, {"ok", result.isOk()},
                {"manifest", kx::host::parseOrText(result.value())}});
        }
        else if (step == "settings")
        {
            if (!need(1))
                return usageError("settings needs VALUES");
            nlohmann::json values;
            std::string err;
            if (!readValues(args[pos++], values, err))
                return usageError(err);
            auto json = kx::host::settingsResultToJson(agent->setSettings(kx::host::makeStringMap(values).get()));
            json["step"] = "settings";
            printLine(json);
        }
        else if (step == "current-settings")
        {
            // The host's result before the call: an error that an answer replaces.
            SettingsResult result = error(ErrorCode::notImplemented, "no answer");
            agent->getPluginSideSettings(&result);
            const bool answered = result.isOk() || result.error().errorMessage != "no answer";
            nlohmann::json json = answered ? kx::host::settingsResultToJson(result) : nlohmann::json::object();
            json["step"] = "current-settings";
            json["answered"] = answered;
            printLine(json);
        }
        else if (step == "active")
        {
            if (!need(1))
                return usageError("active needs NAME");
            auto action = makeRefCounted<ActiveSettingChangedAction>();
            action->setActiveSettingName(args[pos++]);
            nlohmann::json values = nlohmann::json::object();
            if (need(1) && !args[pos].empty() && (args[pos][0] == '{' || args[pos] == "-"
                || (args[pos].find('.') != std::string::npos && args[pos].find(".json") != std::string::npos)))
            {
                std::string err;
                if (!readValues(args[pos++], values, err))
                    return usageError(err);
            }
            action->setSettingsValues(kx::host::makeStringMap(values));
            auto json = kx::host::activeSettingResultToJson(agent->setActiveSetting(action.get()));
            json["step"] = "active";
            json["name"] = action->activeSettingName();
            printLine(json);
        }
        else if (step == "metadata" || step == "metadata-text")
        {
            if (!need(2))
                return usageError(step + " needs a text or FILE and TIMESTAMP_US");
            std::string data;
            if (step == "metadata-text")
                data = args[pos];
            else if (!readFile(args[pos], data))
                return usageError("cannot read " + args[pos]);
            int64_t timestamp = 0;
            if (!parseTimestamp(args[pos + 1], timestamp))
                return usageError("bad timestamp " + args[pos + 1]);
            pos += 2;
            auto packet = makeRefCounted<CustomMetadataPacket>(
                "application/xml", std::vector<char>(data.begin(), data.end()), timestamp);
            const auto result = agent->pushDataPacket(packet.get());
            printLine({{"step", "metadata"}, {"ok", result.isOk()}, {"timestampUs", timestamp}});
        }
        else if (step == "video")
        {
            if (!need(1))
                return usageError("video needs TIMESTAMP_US");
            int64_t timestamp = 0;
            if (!parseTimestamp(args[pos], timestamp))
                return usageError("bad timestamp " + args[pos]);
            ++pos;
            auto packet = makeRefCounted<CompressedVideoPacket>(timestamp);
            const auto result = agent->pushDataPacket(packet.get());
            printLine({{"step", "video"}, {"ok", result.isOk()}, {"timestampUs", timestamp}});
        }
        else
        {
            return usageError("unknown step " + step);
        }
    }
    return status;
}

std::string defaultModulePath()
{
#if defined(KX_DEFAULT_MODULE)
    return KX_DEFAULT_MODULE;
#else
    return "libkalmero_analytics_plugin.so";
#endif
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string modulePath = defaultModulePath();
    size_t pos = 0;
    while (pos < args.size())
    {
        if (args[pos] == "--help" || args[pos] == "-h")
        {
            writeOut(kHelp);
            return 0;
        }
        if (args[pos] == "--brief")
        {
            g_brief = true;
            ++pos;
            continue;
        }
        if (args[pos] == "--module" && pos + 1 < args.size())
        {
            modulePath = args[pos + 1];
            pos += 2;
            continue;
        }
        break;
    }
    if (pos >= args.size())
        return usageError("missing command");

    const std::string command = args[pos++];
    takeStandardOutput();
    kx::host::Module module(modulePath);
    if (!module.isLoaded())
    {
        std::cerr << "kx_host_cli: " << module.errorText() << "\n";
        return 1;
    }

    if (command == "list")
    {
        for (int index = 0;; ++index)
        {
            auto plugin = module.createPlugin(index);
            if (!plugin)
                break;
            const auto manifest = kx::host::parseOrText(plugin->manifest().value());
            printLine({{"index", index}, {"id", plugin->pluginId()},
                {"name", manifest.is_object() ? manifest.value("name", "") : ""}});
        }
        return 0;
    }

    if (pos >= args.size())
        return usageError(command + " needs INDEX");
    int index = 0;
    if (!parseIndex(args[pos++], index))
        return usageError("bad INDEX");
    auto plugin = module.createPlugin(index);
    if (!plugin)
    {
        std::cerr << "kx_host_cli: no plug-in at index " << index << "\n";
        return 1;
    }

    if (command == "manifest")
    {
        const auto result = plugin->manifest();
        writeOut(result.value());
        return result.isOk() ? 0 : 1;
    }

    int status = 0;
    {
        auto engineResult = plugin->createEngine();
        if (!engineResult.isOk() || !engineResult.value())
        {
            std::cerr << "kx_host_cli: no engine: " << engineResult.error().errorMessage << "\n";
            return 1;
        }
        Ptr<Engine> engine = engineResult.value();

        if (command == "engine-manifest")
        {
            const auto result = engine->manifest();
            writeOut(result.value());
            return result.isOk() ? 0 : 1;
        }

        CameraDescription camera;
        std::string err;
        if (command != "probe" && command != "run")
            return usageError("unknown command " + command);
        if (!parseCamera(args, pos, camera, err))
            return usageError(err);
        const auto deviceInfo = kx::host::makeDeviceInfo(camera);

        if (command == "probe")
        {
            const auto result = engine->isCompatible(deviceInfo.get());
            nlohmann::json json{{"step", "probe"}, {"ok", result.isOk()}, {"compatible", result.value()}};
            if (!result.isOk())
                json["error"] = kx::host::toJson(result.error());
            printLine(json);
            return result.isOk() ? 0 : 1;
        }

        kx::host::PacketRecorder recorder([](const nlohmann::json& packet) { printLine(packet); });
        {
            auto agentResult = engine->obtainDeviceAgent(deviceInfo.get());
            nlohmann::json json{{"step", "agent"}, {"ok", agentResult.isOk() && agentResult.value()}};
            if (!agentResult.isOk())
                json["error"] = kx::host::toJson(agentResult.error());
            printLine(json);
            if (!agentResult.isOk() || !agentResult.value())
                return 1;
            Ptr<ConsumingDeviceAgent> agent = agentResult.value();
            agent->setHandler(&recorder);
            status = runSteps(agent, args, pos);
            agent->setHandler(nullptr);
            // Released here: device agents first, then the engine, then the plug-in.
        }
    }
    return status;
}
