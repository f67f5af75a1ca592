// The host CLI: loads the plug-in module as the host does and drives plug-ins, engines and
// device agents. Answers and packets go to standard output as one JSON object per line; the
// plug-ins' log lines stay on standard error.

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
    #include <fcntl.h>
    #include <io.h>
    // On Windows, the POSIX descriptor calls in takeStandardOutput map to the C runtime's
    // underscore-named versions, so the same code builds on both platforms.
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
#include <nx/sdk/utility_provider.h>

namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;
using kx::host::CameraDescription;

// Printed unchanged by --help or -h. Those options are handled before standard output is taken
// over, so this text goes to the real standard output.
constexpr char kHelp[] = R"(Usage: kx_host_cli [--module PATH] [--brief] [--server-sdk-version TEXT]
                  [--plugin-home-dir PATH] COMMAND [ARGS]

Loads the plug-in module (default: the one built beside this tool) with the host's entry point
createNxPluginByIndex and drives it as the host does. Answers and packets are printed on standard
output as one JSON object per line; the plug-ins' log lines, and anything else the module
writes to standard output, go to standard error.
--brief shows each settings model as {"bytes": N} instead of the whole model.

As the host does, it hands each plug-in a utility provider, which answers:
  --server-sdk-version TEXT   the server's SDK version (default "5.1.3 R1")
  --plugin-home-dir PATH      the plug-in's home folder (default: none, told as empty)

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
  {"step": "settings", "ok": bool, "response": {"values": {...}, "model": {...}[, "errors": {...}]} | null}
                              "errors", only when a rule's camera read or write failed in that
                              call: one of the rule's setting names -> why (the call is still ok)
  {"step": "current-settings", "answered": bool, ...}    "answered": false when the agent gave no answer
  {"step": "active", "ok": bool, "response": {"settings": ..., "action": {"messageToUser", "actionUrl"}} | null}
  {"step": "metadata"|"video", "ok": bool}
  {"packet": "event", "timestampUs", "durationUs", "events": [{"typeId", "caption", "description",
      "isActive", "confidence", "trackId", "attributes": [{"name", "value", "confidence"}]}]}
  {"packet": "object", "timestampUs", "durationUs", "objects": [{"typeId", "confidence", "trackId",
      "box": {"x", "y", "width", "height"}, "attributes": [...]}]}
  {"packet": "bestShot", "timestampUs", "trackId", "box": {...}, "imageFormat", "imageSize"}

Texts are written as UTF-8: bytes that are not valid UTF-8 become U+FFFD, in the JSON lines and
in the manifests alike.

Exit status: 0 on success, 1 on a failed command, 2 on bad usage (an unknown command or option).
)";

/** What the CLI, as a server, says its SDK version is unless told otherwise. */
constexpr char kDefaultServerSdkVersion[] = "5.1.3 R1";

// Set by --brief in parseGlobalOptions and read by shrinkModels for every printed line.
bool g_brief = false;

/** Our JSON lines; the module's own writes to standard output go to standard error instead. */
FILE* g_out = stdout;

// Keeps the real standard output for the CLI's JSON lines and points descriptor 1 at standard
// error, so anything the module writes to stdout lands on stderr. If dup or fdopen fails, g_out
// stays stdout and nothing is redirected. runCli calls this before loading the module, so even
// output the module writes while it loads is redirected.
void takeStandardOutput()
{
    // Flushed first, so text already buffered for stdout is not written later through the
    // redirected descriptor.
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
    // From here on, descriptor 1 is a copy of descriptor 2. Only g_out still reaches the original
    // standard output.
    dup2(2, 1);
    g_out = out;
}

// Flushes after every write, so each line reaches the reader before the next step runs.
void writeOut(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), g_out);
    std::fflush(g_out);
}

/** With --brief, settings models shrink to their size. */
void shrinkModels(nlohmann::json& json)
{
    // Recurses only through objects; arrays are passed over. Under --brief, a "model" whose
    // printed text is 1234 bytes long becomes {"bytes": 1234}. The size is measured with jsonText,
    // the same form printLine would write.
    if (json.is_object())
    {
        for (auto& [key, value]: json.items())
        {
            if (key == "model" && g_brief)
                value = {{"bytes", kx::host::jsonText(value).size()}};
            else
                shrinkModels(value);
        }
    }
}

// Takes the JSON by value, so shrinking models never changes the caller's copy.
void printLine(nlohmann::json json)
{
    shrinkModels(json);
    writeOut(kx::host::jsonText(json) + "\n");
}

// Writes to standard error and returns 2, the exit status for bad usage.
int usageError(const std::string& text)
{
    std::cerr << "kx_host_cli: " << text << "\nTry 'kx_host_cli --help'.\n";
    return 2;
}

bool readFile(const std::string& path, std::string& out)
{
    // Reads in binary and in full, so the bytes reach the plug-in unchanged; false means only that
    // the file could not be opened.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Accepts "-" as {}, an argument starting with "{" as inline JSON, and anything else as a file
// name. The text must parse to an object: a file holding [1], or text that does not parse at all,
// is rejected with an error.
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
        // Only a stream error counts as failure, so an empty standard input gives an empty
        // password.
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
    // Drops a trailing carriage return, so a file with Windows line endings gives the same
    // password.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    password = text;
    return true;
}

// Needs the whole text to be decimal digits within the 32-bit int range. For example, "12x" stops
// at "x" and is rejected, and so is empty text.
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
    // Accepts only a complete decimal number; a sign is allowed and empty text is rejected.
    return !text.empty() && *end == '\0';
}

/** Reads the camera options from args[pos...]; stops at the first non-option. */
bool parseCamera(const std::vector<std::string>& args, size_t& pos, CameraDescription& camera, std::string& err)
{
    // The environment variable is read first, so --password or --password-file given later
    // overrides it.
    if (const char* password = std::getenv("KX_CAMERA_PASSWORD"))
        camera.password = password;
    // Options come in pairs, and the first argument not starting with "--" ends the camera part.
    // For run, that argument is the first STEP.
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
    // --url is the one required camera option; the camera's vendor and model have defaults.
    if (camera.url.empty())
    {
        err = "--url is required";
        return false;
    }
    return true;
}

// Runs the steps in order and prints one line per step. A usage error in a later step returns 2
// immediately, after the earlier steps have already printed their lines and reached the agent.
int runSteps(Ptr<ConsumingDeviceAgent> agent, const std::vector<std::string>& args, size_t pos)
{
    int status = 0;
    while (pos < args.size())
    {
        const std::string step = args[pos++];
        // True when at least count more arguments remain after the step name.
        auto need = [&](size_t count) { return pos + count <= args.size(); };
        if (step == "manifest")
        {
            // The manifest is printed parsed when it is JSON and as a string otherwise.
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
            // The string map is built from the JSON object, so non-string values reach the agent
            // as their JSON text.
            auto json = kx::host::settingsResultToJson(agent->setSettings(kx::host::makeStringMap(values).get()));
            json["step"] = "settings";
            printLine(json);
        }
        else if (step == "current-settings")
        {
            // The host's result before the call: an error that an answer replaces.
            SettingsResult result = error(ErrorCode::notImplemented, "no answer");
            agent->getPluginSideSettings(&result);
            // Counts as answered when the result is ok, or when the agent replaced the preset
            // error message. An agent that leaves the result untouched, or writes an error with
            // the very same message, reads as unanswered.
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
            // The optional VALUES is taken only when the next argument starts with "{", is "-", or
            // contains ".json". Otherwise the argument is left for the next step; for example, in
            // "active reset manifest", manifest runs as a step.
            if (need(1) && !args[pos].empty() && (args[pos][0] == '{' || args[pos] == "-"
                || (args[pos].find('.') != std::string::npos && args[pos].find(".json") != std::string::npos)))
            {
                std::string err;
                if (!readValues(args[pos++], values, err))
                    return usageError(err);
            }
            // With no VALUES, the action carries an empty map rather than none.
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
            // For metadata-text the argument itself is the payload; for metadata it is a file
            // name, read before the timestamp is checked.
            if (step == "metadata-text")
                data = args[pos];
            else if (!readFile(args[pos], data))
                return usageError("cannot read " + args[pos]);
            int64_t timestamp = 0;
            if (!parseTimestamp(args[pos + 1], timestamp))
                return usageError("bad timestamp " + args[pos + 1]);
            pos += 2;
            // The payload goes out as an XML custom metadata packet, whichever way it was given.
            auto packet = makeRefCounted<CustomMetadataPacket>(
                "application/xml", std::vector<char>(data.begin(), data.end()), timestamp);
            const auto result = agent->pushDataPacket(packet.get());
            // Both metadata and metadata-text report the step as "metadata".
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
            // The frame carries only its timestamp.
            auto packet = makeRefCounted<CompressedVideoPacket>(timestamp);
            const auto result = agent->pushDataPacket(packet.get());
            printLine({{"step", "video"}, {"ok", result.isOk()}, {"timestampUs", timestamp}});
        }
        else
        {
            // An unknown step ends the run with status 2, after the earlier steps have already
            // run.
            return usageError("unknown step " + step);
        }
    }
    return status;
}

// A build can set KX_DEFAULT_MODULE; otherwise the file name is looked up the way the platform
// loader does.
std::string defaultModulePath()
{
#if defined(KX_DEFAULT_MODULE)
    return KX_DEFAULT_MODULE;
#else
    return "libkalmero_analytics_plugin.so";
#endif
}

/** The options before COMMAND, and what the CLI hands the plug-ins as the host would. */
struct GlobalOptions
{
    // --module overrides this.
    std::string modulePath = defaultModulePath();
    std::string serverSdkVersion = kDefaultServerSdkVersion;
    // Stays empty unless --plugin-home-dir is given.
    std::string pluginHomeDir;
};

/** Reads the options before COMMAND: -1 to go on, else the exit status. */
int parseGlobalOptions(const std::vector<std::string>& args, size_t& pos, GlobalOptions& options)
{
    // Every argument starting with "-" before COMMAND is a global option. --help and -h print the
    // help and stop with 0; any unknown option stops with 2.
    while (pos < args.size() && args[pos].rfind("-", 0) == 0)
    {
        const std::string& option = args[pos];
        if (option == "--help" || option == "-h")
        {
            writeOut(kHelp);
            return 0;
        }
        if (option == "--brief")
        {
            g_brief = true;
            ++pos;
            continue;
        }
        // The three options that take a value share one check for the value that follows.
        std::string* const value = option == "--module" ? &options.modulePath
            : option == "--server-sdk-version" ? &options.serverSdkVersion
            : option == "--plugin-home-dir" ? &options.pluginHomeDir
            : nullptr;
        if (!value)
            return usageError("unknown option " + option);
        if (pos + 1 >= args.size())
            return usageError("missing value for " + option);
        *value = args[pos + 1];
        pos += 2;
    }
    return -1;
}

// Checked before the module is loaded, so a mistyped command fails with status 2 without loading
// anything.
bool isCommand(const std::string& text)
{
    for (const char* command: {"list", "manifest", "engine-manifest", "probe", "run"})
    {
        if (text == command)
            return true;
    }
    return false;
}

// Gives "" when the manifest is not an object or has no string "name".
std::string nameOf(const nlohmann::json& manifest)
{
    if (!manifest.is_object())
        return "";
    const auto name = manifest.find("name");
    return name != manifest.end() && name->is_string() ? name->get<std::string>() : "";
}

int listPlugins(const kx::host::Module& module, const Ptr<IUtilityProvider>& utilityProvider)
{
    // Creates plug-ins from index 0 upwards until the module returns null. Each plug-in is
    // released at the end of its iteration.
    for (int index = 0;; ++index)
    {
        auto plugin = module.createPlugin(index, utilityProvider);
        if (!plugin)
            break;
        const auto manifest = kx::host::parseOrText(plugin->manifest().value());
        printLine({{"index", index}, {"id", plugin->pluginId()}, {"name", nameOf(manifest)}});
    }
    return 0;
}

// Exits 1 when the compatibility check itself fails; the "compatible" value is printed either way.
int probe(Engine& engine, const IDeviceInfo& deviceInfo)
{
    const auto result = engine.isCompatible(&deviceInfo);
    nlohmann::json json{{"step", "probe"}, {"ok", result.isOk()}, {"compatible", result.value()}};
    if (!result.isOk())
        json["error"] = kx::host::toJson(result.error());
    printLine(json);
    return result.isOk() ? 0 : 1;
}

int runAgent(Engine& engine, const IDeviceInfo& deviceInfo, const std::vector<std::string>& args, size_t pos)
{
    // Declared before the agent, so it is destroyed after the agent's reference is released.
    kx::host::PacketRecorder recorder([](const nlohmann::json& packet) { printLine(packet); });
    auto agentResult = engine.obtainDeviceAgent(&deviceInfo);
    // A success that carries a null agent prints "ok": false with no error and exits 1.
    nlohmann::json json{{"step", "agent"}, {"ok", agentResult.isOk() && agentResult.value()}};
    if (!agentResult.isOk())
        json["error"] = kx::host::toJson(agentResult.error());
    printLine(json);
    if (!agentResult.isOk() || !agentResult.value())
        return 1;
    const Ptr<ConsumingDeviceAgent> agent = agentResult.value();
    agent->setHandler(&recorder);
    const int status = runSteps(agent, args, pos);
    // Detached before returning, so the agent holds no pointer to the recorder once the recorder
    // is destroyed.
    agent->setHandler(nullptr);
    return status; //< The device agent is released here, before the engine and the plug-in.
}

/** manifest, engine-manifest, probe and run: the commands that take INDEX. */
int runPluginCommand(const kx::host::Module& module, const Ptr<IUtilityProvider>& utilityProvider,
    const std::string& command, const std::vector<std::string>& args, size_t pos)
{
    // The work goes in this order: INDEX, plug-in, engine, camera, then probe or run. The manifest
    // commands stop early and skip the camera options. The plug-in and engine live until this
    // function returns, so both outlive any device agent.
    if (pos >= args.size())
        return usageError(command + " needs INDEX");
    int index = 0;
    if (!parseIndex(args[pos++], index))
        return usageError("bad INDEX");
    auto plugin = module.createPlugin(index, utilityProvider);
    if (!plugin)
    {
        std::cerr << "kx_host_cli: no plug-in at index " << index << "\n";
        return 1;
    }
    if (command == "manifest")
    {
        const auto result = plugin->manifest();
        // Prints the manifest text itself, with invalid UTF-8 replaced and no newline added; this
        // is not a JSON line.
        writeOut(kx::host::validUtf8(result.value()));
        return result.isOk() ? 0 : 1;
    }
    auto engineResult = plugin->createEngine();
    if (!engineResult.isOk() || !engineResult.value())
    {
        std::cerr << "kx_host_cli: no engine: " << kx::host::validUtf8(engineResult.error().errorMessage) << "\n";
        return 1;
    }
    const Ptr<Engine> engine = engineResult.value();
    if (command == "engine-manifest")
    {
        const auto result = engine->manifest();
        writeOut(kx::host::validUtf8(result.value()));
        return result.isOk() ? 0 : 1;
    }
    // Camera options are parsed only after the engine exists, so a bad plug-in index is reported
    // before any camera error.
    CameraDescription camera;
    std::string err;
    if (!parseCamera(args, pos, camera, err))
        return usageError(err);
    const auto deviceInfo = kx::host::makeDeviceInfo(camera);
    return command == "probe" ? probe(*engine, *deviceInfo) : runAgent(*engine, *deviceInfo, args, pos);
}

// Parses the global options and the command, takes over standard output, loads the module and
// builds the utility provider. It then hands off to listPlugins or runPluginCommand and returns
// the exit status.
int runCli(const std::vector<std::string>& args)
{
    GlobalOptions options;
    size_t pos = 0;
    if (const int status = parseGlobalOptions(args, pos, options); status >= 0)
        return status;
    if (pos >= args.size())
        return usageError("missing command");
    const std::string command = args[pos++];
    if (!isCommand(command))
        return usageError("unknown command " + command);

    // Done before loading the module, so output the module writes while loading also goes to
    // standard error.
    takeStandardOutput();
    const kx::host::Module module(options.modulePath);
    if (!module.isLoaded())
    {
        std::cerr << "kx_host_cli: " << module.errorText() << "\n";
        return 1;
    }
    // Every plug-in created in this process gets the same provider, holding the server SDK version
    // and the home folder from the options.
    const Ptr<IUtilityProvider> utilityProvider =
        makeRefCounted<UtilityProvider>(options.serverSdkVersion, options.pluginHomeDir);
    if (command == "list")
        return listPlugins(module, utilityProvider);
    return runPluginCommand(module, utilityProvider, command, args, pos);
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing the module hands over may end the CLI without an answer.
    try
    {
        // argv[0] is skipped; the arguments are copied into strings once and read by position from
        // then on.
        return runCli(std::vector<std::string>(argv + 1, argv + argc));
    }
    catch (const std::exception& e)
    {
        std::cerr << "kx_host_cli: " << e.what() << "\n";
    }
    catch (...)
    {
        std::cerr << "kx_host_cli: unknown error\n";
    }
    // Reached only after an exception, which the handlers above have already reported on standard
    // error.
    return 1;
}
