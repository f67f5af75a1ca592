// The host CLI as people and scripts use it.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../rule_settings/rule_test_support.h"
#include "support/camera_simulator.h"
#include "support/process_runner.h"

namespace {

using nx::vms_server_plugins::analytics::test::CameraSimulator;

struct Run
{
    int status = -1;
    std::string out;
};

Run runCli(const std::vector<std::string>& arguments)
{
    const auto result = kx::test::runProcess(KX_CLI_PATH, arguments);
    return {result.exitCode, result.out};
}

/** The CLI's output, a JSON value per line (discarded where a line is not JSON). */
std::vector<nlohmann::json> jsonLines(const std::string& out)
{
    std::vector<nlohmann::json> parsed;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);)
        parsed.push_back(nlohmann::json::parse(line, nullptr, /*allow_exceptions*/ false));
    return parsed;
}

/** A scratch folder of the test, removed at its end. */
class ScratchDir
{
public:
    ScratchDir():
        m_path(std::filesystem::temp_directory_path()
            / ("kx_cli_test_" + std::to_string(kx::test::currentProcessId()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDir() { std::filesystem::remove_all(m_path); }

    std::string write(const std::string& name, const std::string& content) const
    {
        const std::string file = (m_path / name).string();
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    std::string path(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

struct FullRun
{
    int status = -1;
    std::string out;
    std::vector<std::string> logLines;
};

/** Runs the CLI with its standard error kept as lines, and its standard input read from a file when one is given. */
FullRun runCliWithLog(const ScratchDir& dir, const std::vector<std::string>& arguments, const std::string& inputFile = "")
{
    kx::test::ProcessOptions options;
    options.errorFile = dir.path("stderr.txt");
    std::filesystem::remove(options.errorFile);
    options.inputFile = inputFile;
    const auto result = kx::test::runProcess(KX_CLI_PATH, arguments, options);
    FullRun run{result.exitCode, result.out, {}};
    std::ifstream err(options.errorFile, std::ios::binary);
    for (std::string line; std::getline(err, line);)
        run.logLines.push_back(line);
    return run;
}

} // namespace

TEST(HostCli, ManifestPrintsExactlyThePluginsText)
{
    const auto run = runCli({"manifest", "2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
        "{\n    \"id\": \"Kalmero Inc.thermal\",\n    \"name\": \"Kalmero Inc Thermal\",\n"
        "    \"description\":\"A plugin for Thermal Alarm.\",\n    \"version\": \"1.0.3.8\",\n"
        "    \"vendor\":\"Kalmero Inc\"\n}\n");
}

TEST(HostCli, ListAndUsageErrors)
{
    const auto list = runCli({"list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find(R"({"id":"Kalmero Inc.event","index":5,"name":"Kalmero Inc EVENT"})"), std::string::npos)
        << list.out;
    EXPECT_EQ(runCli({"manifest", "6"}).status, 1);
    EXPECT_EQ(runCli({"manifest", "x"}).status, 2);
    EXPECT_EQ(runCli({"frobnicate"}).status, 2);
    EXPECT_EQ(runCli({"--help"}).status, 0);
}

TEST(HostCli, UsageErrorsSayWhatIsWrong)
{
    ScratchDir dir;
    struct Case { std::vector<std::string> arguments; std::string message; };
    const Case cases[] = {
        {{"frobnicate"}, "kx_host_cli: unknown command frobnicate"},
        {{"frobnicate", "0"}, "kx_host_cli: unknown command frobnicate"},
        {{"--frobnicate", "list"}, "kx_host_cli: unknown option --frobnicate"},
        {{"--plugin-home-dir"}, "kx_host_cli: missing value for --plugin-home-dir"},
        {{"probe"}, "kx_host_cli: probe needs INDEX"},
        {{}, "kx_host_cli: missing command"},
    };
    for (const auto& c: cases)
    {
        auto run = runCliWithLog(dir, c.arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        for (auto& line: run.logLines)
        {
            if (!line.empty() && line.back() == '\r') //< Standard error in text mode on Windows.
                line.pop_back();
        }
        EXPECT_EQ(run.logLines, (std::vector<std::string>{c.message, "Try 'kx_host_cli --help'."}));
    }
    const auto help = runCliWithLog(dir, {"--help"});
    for (const char* option: {"--server-sdk-version TEXT", "--plugin-home-dir PATH", "U+FFFD"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// Like the host, the CLI hands each plug-in a utility provider.
TEST(HostCli, PluginsGetAUtilityProvider)
{
    ScratchDir dir;
    struct Case { std::vector<std::string> options; std::vector<std::string> logged; };
    const Case cases[] = {
        {{}, {"[engine] SDK version built into the Server: \"5.1.3 R1\"", "[engine] Plugin home dir: absent"}},
        {{"--server-sdk-version", "6.0.1 R7", "--plugin-home-dir", "/opt/kx/plugins/kalmero"},
            {"[engine] SDK version built into the Server: \"6.0.1 R7\"",
                "[engine] Plugin home dir: \"/opt/kx/plugins/kalmero\""}},
    };
    for (const auto& c: cases)
    {
        auto arguments = c.options;
        arguments.insert(arguments.end(), {"engine-manifest", "0"});
        const auto run = runCliWithLog(dir, arguments);
        EXPECT_EQ(run.status, 0);
        ASSERT_GE(run.logLines.size(), 2U);
        EXPECT_EQ(std::vector<std::string>(run.logLines.begin(), run.logLines.begin() + 2), c.logged);
        for (const auto& line: run.logLines)
            EXPECT_EQ(line.find("ASSERTION FAILED"), std::string::npos) << line.substr(0, 200);
    }
}

#if defined(_WIN32)
constexpr bool kHostTextMayBeAnyBytes = false; //< A Windows command line carries UTF-16.
#else
constexpr bool kHostTextMayBeAnyBytes = true;
#endif

// Camera text that is not UTF-8 reaches the output as U+FFFD; the object and its best shot stay.
TEST(HostCli, TextThatIsNotUtf8BecomesReplacementCharacters)
{
    ScratchDir dir;
    CameraSimulator camera;
    const std::string password = dir.write("password", camera.digest().password);
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case { std::string plate; std::string shown; };
    const Case cases[] = {
        {"AB\xFF\xFE", "AB" + replacement + replacement},
        {"\x80" "C\xF8", replacement + "C" + replacement},
        {"\xC0\xAF\xED\xA0\x80", replacement + replacement + replacement + replacement + replacement},
        {"\xE2\x82\xAC\xF0\x9F\x9A\x97", "\xE2\x82\xAC\xF0\x9F\x9A\x97"},
    };
    for (const auto& c: cases)
    {
        const std::string plate = R"(<?xml version="1.0" encoding="UTF-8"?>)"
            R"(<tt:MetadataStream xmlns:tt="urn:kx:schema" xmlns:wsnt="urn:kx:notify" xmlns:tns1="urn:kx:topics">)"
            R"(<tt:Event><wsnt:NotificationMessage><wsnt:Topic Dialect="urn:kx:dialect">)"
            R"(tns1:RuleEngine/Recognition/LicensePlate</wsnt:Topic><wsnt:Message><tt:Message>)"
            R"(<tt:Source><tt:SimpleItem Name="VideoSourceConfigurationToken" Value="videosource_config_cam1"/>)"
            R"(</tt:Source><tt:Data><tt:SimpleItem Name="ObjectId" Value="17"/><tt:SimpleItem Name="PlateNumber" Value=")"
            + c.plate + R"("/><tt:SimpleItem Name="Image" Value="/9j/2Q=="/></tt:Data></tt:Message></wsnt:Message>)"
            R"(</wsnt:NotificationMessage></tt:Event></tt:MetadataStream>)";
        // The camera text from a file, the host text on the command line.
        std::vector<std::string> arguments{"run", "4", "--url", camera.deviceUrl(1), "--login", "admin",
            "--password-file", password, "video", "5", "metadata", dir.write("plate.xml", plate), "5"};
        if (kHostTextMayBeAnyBytes)
            arguments.insert(arguments.end(), {"active", "\xFF\xFE", "-"}); //< Host text echoed as well.
        const auto run = runCliWithLog(dir, arguments);
        EXPECT_EQ(run.status, 0) << run.out;
        // The JSON reader refuses text that is not UTF-8: each line is one valid object.
        std::vector<nlohmann::json> lines;
        std::istringstream out(run.out);
        for (std::string line; std::getline(out, line);)
        {
            lines.push_back(nlohmann::json::parse(line, nullptr, /*allow_exceptions*/ false));
            EXPECT_TRUE(lines.back().is_object()) << line;
        }
        ASSERT_EQ(lines.size(), kHostTextMayBeAnyBytes ? 6U : 5U) << run.out;
        EXPECT_EQ(lines[2]["packet"], "object") << run.out;
        EXPECT_EQ(lines[2]["objects"][0]["attributes"][0],
            (nlohmann::json{{"name", "PlateNumber"}, {"value", c.shown}, {"confidence", 1.0}})) << run.out;
        EXPECT_EQ(lines[3]["packet"], "bestShot");
        if (kHostTextMayBeAnyBytes)
        {
            EXPECT_EQ(lines[5]["name"], replacement + replacement);
        }
    }
}

TEST(HostCli, PasswordFromAFileOrStandardInput)
{
    ScratchDir dir;
    CameraSimulator camera;
    camera.script("/cgi-bin/param.cgi", "get", "thermalAbility", {200, "IsThermal=true\n"});
    const std::string password = camera.digest().password;
    struct Case
    {
        std::string name;
        std::vector<std::string> options;
        std::string inputFile;
        bool compatible;
    };
    const Case cases[] = {
        {"file", {"--password-file", dir.write("right", password + "\n")}, "", true},
        {"file without a line break", {"--password-file", dir.write("bare", password)}, "", true},
        {"file with CRLF", {"--password-file", dir.write("crlf", password + "\r\nsecond line\n")}, "", true},
        {"standard input", {"--password-file", "-"}, dir.write("input", password + "\n"), true},
        {"wrong password in the file", {"--password-file", dir.write("wrong", "nope\n")}, "", false},
        {"the old option", {"--password", password}, "", true},
    };
    const std::vector<std::string> probe{"probe", "2", "--url", camera.deviceUrl(1), "--login", "admin"};
    for (const auto& c: cases)
    {
        auto arguments = probe;
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto run = runCliWithLog(dir, arguments, c.inputFile);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_NE(run.out.find(c.compatible ? "\"compatible\":true" : "\"compatible\":false"), std::string::npos)
            << c.name << ": " << run.out;
    }
    auto missing = probe;
    missing.insert(missing.end(), {"--password-file", dir.path("missing")});
    EXPECT_EQ(runCliWithLog(dir, missing).status, 2);

    const auto help = runCliWithLog(dir, {"--help"});
    EXPECT_NE(help.out.find("--password-file PATH"), std::string::npos);
    EXPECT_NE(help.out.find("process list"), std::string::npos);
}

/** A line split where readers that know Unicode line breaks (U+0085, U+2028, U+2029) split it. */
std::vector<std::string> unicodeLines(const std::string& line)
{
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < line.size(); ++i)
    {
        const std::string_view rest = std::string_view(line).substr(i);
        const size_t breakBytes = rest.rfind("\xC2\x85", 0) == 0 ? 2
            : rest.rfind("\xE2\x80\xA8", 0) == 0 || rest.rfind("\xE2\x80\xA9", 0) == 0 ? 3 : 0;
        if (breakBytes == 0)
        {
            pieces.back() += line[i];
            continue;
        }
        pieces.emplace_back();
        i += breakBytes - 1;
    }
    return pieces;
}

// A camera text, in a reply or in a Digest challenge, cannot start a log line of its own, nor
// make one without bound.
TEST(HostCli, CameraTextCannotForgeOrFloodLogLines)
{
    ScratchDir dir;
    const std::string forged = "[engine] Host:127.0.0.1 camera accepted";
    struct Case
    {
        std::string reply;
        /** Breaks inside a parameter that the Digest code does not read. */
        std::string challengeBreak;
    };
    const Case cases[] = {
        {"IsThermal=false\n" + forged + "\n", ""},
        {"IsThermal=false\r" + forged, ""},
        {"IsThermal=false\x1b[2K\r" + forged, ""},
        {"IsThermal=false" + std::string(600 * 1024, 'x') + "\n" + forged, ""},
        {"IsThermal=false", "\xC2\x85"},
        {"IsThermal=false", "\xE2\x80\xA8"},
        {"IsThermal=false", "\xE2\x80\xA9"},
    };
    for (const auto& c: cases)
    {
        CameraSimulator camera;
        camera.script("/cgi-bin/param.cgi", "get", "thermalAbility", {200, c.reply});
        if (!c.challengeBreak.empty())
        {
            auto digest = camera.digest();
            digest.challengeOverride = "Digest realm=\"" + digest.realm + "\", qop=\"auth\", nonce=\""
                + digest.nonce + "\", algorithm=MD5, domain=\"/" + c.challengeBreak + forged + "\"";
            camera.setDigest(digest);
        }
        const std::string password = dir.write("password", camera.digest().password);
        const auto run = runCliWithLog(dir,
            {"probe", "2", "--url", camera.deviceUrl(1), "--login", "admin", "--password-file", password});
        EXPECT_EQ(run.status, 0);
        ASSERT_FALSE(run.logLines.empty());
        size_t replyLines = 0;
        size_t challengeLines = 0;
        for (const auto& line: run.logLines)
        {
            for (const auto& piece: unicodeLines(line))
                EXPECT_NE(piece.rfind(forged, 0), 0U) << line.substr(0, 200);
            // The Digest code's own standard-output line aside, every line is a log line.
            EXPECT_TRUE(line.front() == '[' || line.rfind("WWW-Authenticate: ", 0) == 0) << line.substr(0, 200);
            EXPECT_EQ(line.find_first_of("\r\x1b"), std::string::npos) << line.substr(0, 200);
            if (line.rfind("[engine] Host:127.0.0.1Not Support Thermal, urlResponse:IsThermal=false", 0) == 0)
                ++replyLines;
            challengeLines += line.rfind("WWW-Authenticate: ", 0) == 0 ? 1 : 0;
            EXPECT_LT(line.size(), 20000U);
        }
        EXPECT_EQ(replyLines, 1U);
        EXPECT_EQ(challengeLines, 1U);
    }
}

// A settings answer names each rule that could not reach the camera beside its values, and a
// call in which every rule went through has no errors at all.
TEST(HostCli, SettingsAnswerNamesTheRulesThatFailed)
{
    nx::vms_server_plugins::analytics::test::CameraOptions options;
    options.fallbackReply = {200, "enableFlag=1\n"}; //< Every rule's limits and parameters.
    CameraSimulator healthy(options);
    const std::string unreachable =
        "http://127.0.0.1:" + std::to_string(CameraSimulator::refusedPort()) + "/?channel=1";
    for (const std::string& url: {unreachable, healthy.deviceUrl(1)})
    {
        SCOPED_TRACE(url);
        const auto run = runCli({"--brief", "run", "3", "--url", url, "--login", "admin", "--password",
            "admin123", "settings", "-"});
        EXPECT_EQ(run.status, 0);
        std::istringstream out(run.out);
        std::string line;
        std::getline(out, line);
        std::getline(out, line);
        const auto step = nlohmann::json::parse(line, nullptr, /*allow_exceptions*/ false);
        ASSERT_TRUE(step.is_object()) << run.out;
        EXPECT_EQ(step.value("step", ""), "settings");
        EXPECT_EQ(step["ok"], true);
        if (url == unreachable)
        {
            EXPECT_EQ(step["response"]["errors"], (nlohmann::json{{"FireSpot.enable", "Post Get Request Fail"},
                {"SmokeFlame.enable", "Post Get Request Fail"}, {"Smoker.enable", "Post Get Request Fail"}}));
        }
        else
        {
            EXPECT_FALSE(step["response"].contains("errors")) << line;
        }
    }
}

// The host restarts while the camera's web server answers every read with 503 (a camera still
// booting): the first settings call gives back the stored values as sent and names every rule,
// and no rule leaves the model or stops its events. Once the camera answers again, the next call
// goes through unnamed and current settings are answered with every rule.
TEST(HostCli, RestartThroughAServerOutageKeepsEveryRule)
{
    namespace test = nx::vms_server_plugins::analytics::test;
    constexpr std::size_t kRules = 15;
    test::CameraOptions options;
    options.applySetsToStore = true;
    options.fallbackReply = {200, "alarmOutCount=2\nmaxRegionNum=4\nenableFlag=1\nalarmInterval=30\n"};
    CameraSimulator camera(options);
    const std::vector<std::string> agent{"run", "0", "--url", camera.deviceUrl(1), "--login", "admin",
        "--password", "admin123"};
    const auto sections = [](const nlohmann::json& step)
    {
        const nlohmann::json& model = step["response"]["model"];
        return model.is_object() ? model.value("sections", nlohmann::json::array()).size() : 0;
    };

    std::vector<std::string> arguments = agent;
    arguments.insert(arguments.end(), {"settings", "-"});
    const auto before = jsonLines(runCli(arguments).out);
    ASSERT_EQ(before.size(), 2u);
    const nlohmann::json stored = before[1]["response"]["values"];
    ASSERT_EQ(stored.value("Intrusion.alarmInterval", ""), "30");

    // Every rule's limits and parameters at the agent's creation, and its parameters again at the
    // first settings call.
    camera.answerReads({{"", ""}}, 3 * kRules, 503);
    const std::string intrusion = test::metadataStream(test::notificationXml(
        "tns1:RuleEngine/FieldDetector/ObjectsInside", "Changed", "videosource_cam1", test::item("IsInside", "true")));
    // The stored values go as a file: two of them inline would pass Windows' command-line limit.
    const ScratchDir dir;
    const std::string storedFile = dir.write("stored.json", stored.dump());
    arguments = agent;
    arguments.insert(arguments.end(), {"settings", storedFile, "metadata-text", intrusion, "7",
        "settings", storedFile, "current-settings"});
    const auto run = runCli(arguments);
    EXPECT_EQ(run.status, 0);
    const auto steps = jsonLines(run.out);
    ASSERT_EQ(steps.size(), 6u) << run.out;

    const nlohmann::json& first = steps[1];
    EXPECT_EQ(first["response"]["values"], stored);
    EXPECT_EQ(sections(first), kRules);
    ASSERT_EQ(first["response"]["errors"].size(), kRules) << first.dump();
    EXPECT_EQ(first["response"]["errors"]["Intrusion.enable"], "GetPerimeterParam:Error,return=503");
    EXPECT_EQ(steps[2].value("packet", ""), "event");
    EXPECT_EQ(steps[2]["events"][0]["typeId"], "intelligent.intrusion");

    const nlohmann::json& recovered = steps[4];
    EXPECT_FALSE(recovered["response"].contains("errors")) << recovered.dump();
    EXPECT_EQ(recovered["response"]["values"], stored);
    EXPECT_EQ(steps[5].value("answered", false), true);
    EXPECT_EQ(sections(steps[5]), kRules);
}

// The host restarts while the camera answers 503 to every read, drops every connection, or its web
// server, up before the camera's application, answers every read with an empty body or its page,
// or its CGI answers each rule's read with the rule's keys and nothing, or a placeholder word such
// as "(null)", after the "=" (written by an Apply before the restart); the host stores the looks of
// two figures and a silenced rule.
// Once the camera answers again, the host's first request is current settings: the answer holds
// the user's looks and switch beside the camera's values, and so does the answer after a settings
// call with the stored values, over plain HTTP and HTTPS.
TEST(HostCli, RestartThroughAnOutageThenCurrentSettingsKeepTheUsersLooks)
{
    namespace test = nx::vms_server_plugins::analytics::test;
    struct Case
    {
        const char* name;
        bool https;
        int status; //< 0: the connections close unanswered.
        int failingRequests; //< The creation's and the first settings call's (per rule with keys).
        const char* page = "";
        const char* keyLayout = nullptr; //< What follows each key's "=" in place of the page.
    };
    const Case cases[] = {
        {"server errors over HTTP", false, 503, 45},
        {"server errors over HTTPS", true, 503, 45},
        {"dropped connections over HTTP", false, 0, 4},
        {"dropped connections over HTTPS", true, 0, 4},
        {"empty pages over HTTP", false, 200, 45},
        {"starting pages over HTTPS", true, 200, 45,
            "<html><body>System is starting, please wait</body></html>\n"},
        {"keys without values over HTTP", false, 200, 2, "", ""},
        {"keys without values over HTTPS", true, 200, 2, "", ""},
        {"keys with (null) over HTTP", false, 200, 2, "", "(null)"},
        {"keys with (null) over HTTPS", true, 200, 2, "", "(null)"},
        {"keys with null over HTTPS", true, 200, 2, "", "null"},
        {"keys with - over HTTP", false, 200, 2, "", "-"},
        {"keys with N/A over HTTPS", true, 200, 2, "", "N/A"},
        {"keys with undefined over HTTP", false, 200, 2, "", "undefined"},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        test::CameraOptions options;
        options.https = c.https;
        options.applySetsToStore = true;
        options.fallbackReply = {200, "alarmOutCount=2\nmaxRegionNum=4\nenableFlag=1\nalarmInterval=30\n"
            "regionCount=1\nregionBegin=1\npointCount=3\npointBegin=1\npointX=12.5\npointY=25\n"
            "next_pointURL=2\npointX=62.5\npointY=25\nnext_pointURL=3\npointX=50\npointY=75\npointEnd=3\n"
            "regionEnd=1\n"};
        CameraSimulator camera(options);
        camera.setParams("tripWireParam", "enableFlag=1\nregionCount=1\nregionBegin=1\nisBidirection=0\n"
            "triggerDirection=2\nlineCrossStartX=12.5\nlineCrossStartY=25\nlineCrossEndX=87.5\n"
            "lineCrossEndY=75\nregionEnd=1\n");
        const std::vector<std::string> agent{"run", "0", "--url", camera.deviceUrl(1), "--login", "admin",
            "--password", "admin123"};
        std::vector<std::string> arguments = agent;
        arguments.insert(arguments.end(), {"settings", "-"});
        const auto before = runCli(arguments);
        ASSERT_EQ(before.status, 0);
        nlohmann::json stored = nlohmann::json::parse(before.out.substr(before.out.find('\n') + 1))["response"]["values"];
        stored["Intrusion.polygon1.figure"] =
            test::withLooks(stored.value("Intrusion.polygon1.figure", ""), "#123456", /*shown*/ true);
        stored["LineCrossing.line1.figure"] =
            test::withLooks(stored.value("LineCrossing.line1.figure", ""), "#00ff00", /*shown*/ true);
        stored["event.intrusion.enable"] = "false";

        const ScratchDir dir;
        const std::string storedFile = dir.write("stored.json", stored.dump());
        if (c.status == 0)
        {
            test::Rule outage;
            outage.times = c.failingRequests;
            outage.reply.fault = test::Fault::closeWithoutAnswer;
            outage.beforeAuth = true;
            camera.addRule(outage);
        }
        else if (c.keyLayout)
        {
            arguments = agent;
            arguments.insert(arguments.end(), {"settings", "-", "settings", storedFile});
            ASSERT_EQ(runCli(arguments).status, 0);
            camera.answerReads(test::keyLayouts(camera.setRequests(), c.keyLayout), c.failingRequests, c.status);
        }
        else
        {
            camera.answerReads({{"", c.page}}, c.failingRequests, c.status);
        }
        arguments = agent;
        arguments.insert(arguments.end(), {"settings", storedFile, "current-settings", "settings", storedFile,
            "current-settings"});
        const auto run = runCli(arguments);
        EXPECT_EQ(run.status, 0);
        const auto steps = jsonLines(run.out);
        ASSERT_EQ(steps.size(), 5u) << run.out;
        EXPECT_EQ(steps[1]["response"]["values"], stored);
        EXPECT_EQ(steps[1]["response"]["errors"].size(), 15u) << steps[1].dump();
        EXPECT_EQ(steps[2].value("answered", false), true) << steps[2].dump();
        EXPECT_EQ(steps[2]["response"]["values"], stored);
        EXPECT_FALSE(steps[3]["response"].contains("errors")) << steps[3].dump();
        EXPECT_EQ(steps[4]["response"]["values"], stored);
    }
}
