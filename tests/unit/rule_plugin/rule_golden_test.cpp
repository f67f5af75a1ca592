// Every rule through the built module as the host drives it, against the golden files beside
// this test: the requests of a write with values other than the defaults (figures included),
// the parameter reply and what a fresh agent reads back from it, the rule's Section, the event
// of one notification, and the rule's own log lines. KX_UPDATE_GOLDEN=1 rewrites the files.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../rule_settings/rule_test_support.h"
#include "support/camera_simulator.h"
#include "support/process_runner.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One row per rule under test: the plugin number passed to the CLI, the Section to find in the
// settings model, the camera parameter types the rule queries and writes, and the notification
// that should produce its event.
struct GoldenRule
{
    int plugin; //< 0 intelligent, 3 advanced.
    const char* file; //< The rule's source file name: its log prefix and golden file.
    const char* section; //< The Section's name.
    // Type the rule reads; prepareCamera stores values under it, and the golden file records the
    // camera's reply for it after the write.
    const char* paramType;
    const char* abilityType;
    // Equals paramType except for people counting, which reads getStatisticsCfg but writes
    // setStatisticsCfg.
    const char* setType;
    const char* topic;
    // Simple item carrying the rule's state; notification() lists it first and then leaves out any
    // default item with the same name.
    const char* stateItem;
    const char* stateValue;
};

// Each file entry must match the rule's log prefix and golden file name exactly, and also becomes
// a test name through the instantiation below, so entries must stay unique.
const GoldenRule kRules[] = {
    {0, "instrusion_setting_builder", "intelligent.Intrusion", "perimeterParam",
        "perimeterAbility", "perimeterParam", "tns1:RuleEngine/FieldDetector/ObjectsInside",
        "IsInside", "true"},
    {0, "lineCrossing_setting_builder", "intelligent.LineCrossing", "tripWireParam",
        "tripWireAbility", "tripWireParam", "tns1:RuleEngine/LineDetector/Crossed", "ObjectId",
        "1"},
    {0, "double_lineCrossing_setting_builder", "intelligent.DoubleLineCrossing",
        "multiTripWireParam", "multiTripWireAbility", "multiTripWireParam",
        "tns1:RuleEngine/DoubleLineDetector/Crossed", "ObjectId", "1"},
    {0, "multi_loitering_setting_builder", "intelligent.MultiLoitering", "multiLoiterParam",
        "multiLoiterAbility", "multiLoiterParam",
        "tns1:RuleEngine/MultiLoiterDetector/ManyObjectIsLoitering", "ObjectId", "1"},
    {0, "retrograde_setting_builder", "intelligent.Retrograde", "converseParam",
        "converseAbility", "converseParam",
        "tns1:RuleEngine/DeclarativeMotionDetector/MotionMatched", "ObjectId", "1"},
    {0, "peopleCount_setting_builder", "intelligent.PeopleCount", "getStatisticsCfg",
        "statisticAbility", "setStatisticsCfg", "tns1:RuleEngine/CountAggregation/Counter",
        "Count", "3"},
    {0, "enterarea_setting_builder", "intelligent.EnterArea", "enterAreaParam",
        "enterAreaAbility", "enterAreaParam", "tns1:RuleEngine/EnterArea/ObjectsInside",
        "IsInside", "true"},
    {0, "leavearea_setting_builder", "intelligent.LeaveArea", "leaveAreaParam",
        "leaveAreaAbility", "leaveAreaParam", "tns1:RuleEngine/LeaveArea/ObjectsOutside",
        "IsOutSide", "true"},
    {0, "smart_motion_setting_builder", "intelligent.SmartMotion", "smartMotionParam",
        "smartMotionAbility", "smartMotionParam", "tns1:RuleEngine/SmartMotionDetector/Motion",
        "State", "true"},
    {0, "noparking_setting_builder", "intelligent.NoParking", "noParkingParam",
        "noParkingAbility", "noParkingParam", "tns1:RuleEngine/NoParkingDetector/Illegimate",
        "TimeStamp", "1700"},
    {0, "fall_setting_builder", "intelligent.Fall", "fallDetectParam", "fallDetectParamAbility",
        "fallDetectParam", "tns1:RuleEngine/FallingDetector/Falling", "IsFalling", "true"},
    {0, "fight_setting_builder", "intelligent.Fight", "fightDetectParam",
        "fightDetectParamAbility", "fightDetectParam",
        "tns1:RuleEngine/FightingDetector/Fighting", "IsFighting", "true"},
    {0, "running_setting_builder", "intelligent.Running", "runningDetectParam",
        "runningDetectParamAbility", "runningDetectParam",
        "tns1:RuleEngine/RunningDetector/Running", "IsRunning", "true"},
    {0, "quelen_setting_builder", "intelligent.QueLen", "queLenDetectParam",
        "queLenDetectParamAbility", "queLenDetectParam",
        "tns1:RuleEngine/CountOverLimit/OverLimit", "IsOverLimit", "true"},
    {0, "periIntrus_setting_builder", "intelligent.Perimeter", "periIntrusDetectParam",
        "periIntrusDetectParamAbility", "periIntrusDetectParam",
        "tns1:RuleEngine/PeriFieldDetector/ObjectsAccess", "IsObjectsAccess", "true"},
    {3, "smoker_setting_builder", "advancedIntelligent.Smoker", "smokeParam",
        "smokeParamAbility", "smokeParam", "tns1:RuleEngine/SmokingDetector/IsSmoking", "State",
        "true"},
    {3, "smoke_flame_setting_builder", "advancedIntelligent.SmokeFlame", "fireSmokeParam",
        "fireSmokeParamAbility", "fireSmokeParam", "tns1:RuleEngine/FireSmokeDetector/IsFireSmoke",
        "State", "true"},
    {3, "fire_spot_setting_builder", "advancedIntelligent.FireSpot", "smallFireParam",
        "smallFireParamAbility", "smallFireParam", "tns1:RuleEngine/SmallFireDetector/IsSmallFire",
        "State", "1"},
};

// GoogleTest finds this overload by argument lookup and uses it in failure messages, so a
// parameter prints as its file name rather than as the raw bytes of the struct.
void PrintTo(const GoldenRule& rule, std::ostream* out)
{
    *out << rule.file;
}

/** Where the golden files are: beside this source (__FILE__ may be relative to the build). */
fs::path goldenDir()
{
    // A relative __FILE__ is resolved against the build directory, found by walking up from the
    // CLI's directory to the first one holding CMakeCache.txt; the walk stops at the root or at an
    // empty path.
    fs::path source(__FILE__);
    if (source.is_relative())
    {
        fs::path build = fs::path(KX_CLI_PATH).parent_path();
        while (!build.empty() && !fs::exists(build / "CMakeCache.txt") && build != build.root_path())
            build = build.parent_path();
        source = build / source;
    }
    return source.parent_path() / "golden";
}

struct CliRun
{
    std::vector<json> lines;
    std::vector<std::string> log;
};

CliRun runCli(const CameraSimulator& camera, int plugin, const std::vector<std::string>& steps)
{
    // The process id plus a per-process counter keep each run's error file distinct, both between
    // runs in one binary and between binaries running at once.
    static int runNumber = 0;
    const fs::path errors = fs::temp_directory_path()
        / ("kx_golden_" + std::to_string(kx::test::currentProcessId()) + "_"
            + std::to_string(++runNumber) + ".log");
    // The caller's steps follow in order after the connection arguments, so each step name must be
    // followed by its own arguments.
    std::vector<std::string> arguments{"run", std::to_string(plugin), "--url", camera.deviceUrl(1),
        "--login", "admin", "--password", "admin123"};
    arguments.insert(arguments.end(), steps.begin(), steps.end());
    kx::test::ProcessOptions options;
    options.errorFile = errors.string();
    const auto result = kx::test::runProcess(KX_CLI_PATH, arguments, options);
    // An expectation, not an assertion: a failed run is still parsed and compared, so the golden
    // difference shows beside the exit code and output.
    EXPECT_EQ(result.exitCode, 0) << result.error << result.out;

    CliRun run;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);)
        run.lines.push_back(json::parse(line, nullptr, /*allow_exceptions*/ false));
    std::ifstream err(errors);
    for (std::string line; std::getline(err, line);)
        run.log.push_back(line);
    err.close();
    fs::remove(errors);
    return run;
}

// Returns the first output line whose "step" matches, or null; the pointer is into run.lines and
// stays valid only as long as that run.
const json* findStep(const CliRun& run, const std::string& step)
{
    for (const json& line: run.lines)
    {
        if (line.is_object() && line.value("step", "") == step)
            return &line;
    }
    return nullptr;
}

// Depth-first search that descends only through "sections" keys, so a Section nested under an
// item's "items" is not found; the first match in document order wins.
const json* findSection(const json& items, const std::string& name)
{
    for (const json& item: items)
    {
        if (item.value("type", "") == "Section" && item.value("name", "") == name)
            return &item;
        if (item.contains("sections"))
        {
            if (const json* found = findSection(item["sections"], name))
                return found;
        }
    }
    return nullptr;
}

// Line figures are drawn for n up to 2 and other figures only for n 1; every other slot is
// emptied. Outside a repeater n is 0, so a lone LineFigure is still drawn with the second line,
// while a lone polygon or box is not.
std::string figureValue(const std::string& type, int n)
{
    const bool drawn = (type == "LineFigure") ? n <= 2 : n == 1;
    if (!drawn)
        return R"({"figure": null, "label": "", "showOnCamera": false})";
    json figure{{"color", "#536dfe"}};
    if (type == "PolygonFigure")
        figure["points"] = {{0.125, 0.25}, {0.625, 0.25}, {0.5, 0.75}};
    else if (type == "BoxFigure")
        figure["points"] = {{0.25, 0.5}, {0.75, 1.0}};
    else
    {
        // The two lines differ so the read-back shows which slot each one came from.
        figure["points"] = n == 1 ? json{{0.125, 0.25}, {0.875, 0.75}} : json{{0.25, 0.5}, {0.5, 1.0}};
        figure["direction"] = "right";
    }
    return json{{"figure", figure}, {"label", ""}, {"showOnCamera", true}}.dump();
}

/** A value of the item other than its default (or, for figures, a drawn figure). */
void writeOtherValue(const json& item, const std::string& name, json& values)
{
    // CheckBox becomes "false" only when its default is true. SpinBox takes maxValue unless that
    // is the default, then minValue: default 5 with bounds 0 to 10 gives "10", default 10 gives
    // "0". ComboBox takes the last range entry unless it is the default, then the first.
    // CheckBoxGroup ticks its whole range. Other types keep their value.
    const std::string type = item.value("type", "");
    const json fallback;
    // A missing default compares as null, so it never equals true or a bound.
    const json& defaultValue = item.contains("defaultValue") ? item["defaultValue"] : fallback;
    if (type == "CheckBox")
        values[name] = defaultValue == true ? "false" : "true";
    else if (type == "SpinBox")
    {
        const int max = item.value("maxValue", 0);
        values[name] = std::to_string(defaultValue == max ? item.value("minValue", 0) : max);
    }
    else if (type == "ComboBox" && item.contains("range") && !item["range"].empty())
    {
        const json& range = item["range"];
        values[name] = range.back() == defaultValue ? range.front() : range.back();
    }
    else if (type == "CheckBoxGroup" && item.contains("range"))
        values[name] = item["range"].dump();
}

// repeat is the repeater index, 0 outside any repeater, and replaces the first '#' of a name:
// "polygon#.figure" under repeat 2 becomes "polygon2.figure".
void writeOtherValues(const json& items, json& values, int repeat = 0)
{
    for (const json& item: items)
    {
        std::string name = item.value("name", "");
        if (const auto hash = name.find('#'); hash != std::string::npos && repeat > 0)
            name.replace(hash, 1, std::to_string(repeat));
        const std::string type = item.value("type", "");
        if (type == "Repeater")
        {
            // The template is wrapped in an array because this function walks a list of items; its
            // copies are numbered from 1 to count.
            for (int n = 1; n <= item.value("count", 0); ++n)
                writeOtherValues(json::array({item["template"]}), values, n);
            // The repeater itself gets no value; only its expanded copies do.
            continue;
        }
        if (type.find("Figure") != std::string::npos)
            values[name] = figureValue(type, repeat);
        else if (!name.empty())
            writeOtherValue(item, name, values);
        // Nested items keep the current repeat, so their '#' gets the same index.
        if (item.contains("items"))
            writeOtherValues(item["items"], values, repeat);
    }
}

// Builds the metadata stream of one "Changed" notification on the rule's topic: the state item
// first, then the fixed defaults minus any that share its name. A rule whose state item is
// ObjectId therefore sends ObjectId "1" and no "5".
std::string notification(const GoldenRule& rule)
{
    std::string items = item(rule.stateItem, rule.stateValue);
    for (const auto& [name, value]: std::vector<std::pair<std::string, std::string>>{
        {"ObjectId", "5"}, {"ClassTypes", "Human"}, {"TimeStamp", "1700"}, {"Since", "9"}})
    {
        if (name != rule.stateItem)
            items += item(name, value);
    }
    return metadataStream(notificationXml(rule.topic, "Changed", "videosource_cam1", items));
}

// Every rule of the same plugin gets ability and parameter replies, not only the rule under test,
// so the plugin's other rules can also be read when the agent starts.
void prepareCamera(CameraSimulator& camera, const GoldenRule& rule)
{
    camera.setParams("deviceInfo", "model=KX-100\n");
    camera.setParams("getSupportIntelligences", "intelligenceAnalyse=29\n");
    for (const GoldenRule& other: kRules)
    {
        if (other.plugin != rule.plugin)
            continue;
        camera.setParams(other.abilityType, "alarmOutCount=2\nmaxRegionNum=4\n");
        // Starting values the write is expected to change.
        camera.setParams(other.paramType, "enableFlag=0\nalarmInterval=5\nsensitivity=2\n");
    }
}

bool isRuleRequest(const std::string& target, const GoldenRule& rule)
{
    // The trailing '&' keeps a type from matching a longer type that it prefixes, such as
    // fallDetectParam inside fallDetectParamAbility; this relies on another query parameter
    // following the type.
    for (const char* type: {rule.paramType, rule.abilityType, rule.setType})
    {
        const std::string word = std::string("&type=") + type + "&";
        if (target.find(word) != std::string::npos)
            return true;
    }
    return false;
}

/** The rule's own log lines, with the camera's port taken out. */
void appendRuleLog(const CliRun& run, const GoldenRule& rule, const std::string& port,
    std::ostringstream& out)
{
    // A line belongs to the rule only if it starts with this prefix; the same text elsewhere in a
    // line does not count.
    const std::string prefix = std::string("[") + rule.file + "] ";
    for (std::string line: run.log)
    {
        if (line.rfind(prefix, 0) != 0)
            continue;
        // The simulator's port changes between runs, so each occurrence is replaced to keep the
        // file stable; the search resumes at the replacement, which holds no digits.
        for (auto at = line.find(port); at != std::string::npos; at = line.find(port, at))
            line.replace(at, port.size(), "PORT");
        out << line << "\n";
    }
}

// Three CLI runs against one simulator: the first reads the model and current values, the second
// writes changed values for this Section and feeds one notification, and a fresh third process
// reads the settings back. The record's parts are always written in the same order.
std::string recordRule(const GoldenRule& rule)
{
    // applySetsToStore makes the simulator keep what is set, so the parameter reply and the
    // read-back both show the write.
    CameraSimulator camera(CameraOptions{false, {}, {200, "OK"}, /*applySetsToStore*/ true});
    prepareCamera(camera, rule);
    std::ostringstream out;

    const CliRun first = runCli(camera, rule.plugin, {"settings", "-"});
    const json* response = findStep(first, "settings");
    EXPECT_TRUE(response && (*response)["response"].is_object());
    // Returning empty after the expectation has reported makes the test's emptiness check stop it.
    if (!response || !(*response)["response"].is_object())
        return {};
    const json& model = (*response)["response"]["model"];
    const json* section = findSection(model["sections"], rule.section);
    EXPECT_TRUE(section) << rule.section;
    if (!section)
        return {};
    // Values start from the reply's current ones, so only this Section's items differ.
    json values = (*response)["response"]["values"];
    writeOtherValues((*section)["items"], values);
    // Clearing the log here leaves only the write and read-back runs' requests in the record.
    camera.clearLog();

    const CliRun write = runCli(camera, rule.plugin,
        {"settings", "-", "settings", values.dump(), "metadata-text", notification(rule), "77"});
    const CliRun readBack = runCli(camera, rule.plugin, {"current-settings"});

    out << "# requests\n";
    for (const std::string& target: camera.targets())
    {
        if (isRuleRequest(target, rule))
            out << target << "\n";
    }
    out << "# parameter reply\n" << camera.params(rule.paramType);
    out << "# read back\n";
    const json* current = findStep(readBack, "current-settings");
    EXPECT_TRUE(current && current->value("answered", false));
    if (current && current->contains("response") && (*current)["response"].is_object())
    {
        const std::string sectionName = rule.section;
        // The Section name after its first dot: "intelligent.Intrusion" gives "Intrusion.", and
        // only values under that prefix are recorded.
        const std::string prefix = sectionName.substr(sectionName.find('.') + 1) + ".";
        for (const auto& [name, value]: (*current)["response"]["values"].items())
        {
            if (name.rfind(prefix, 0) == 0)
                out << name << "=" << value.get<std::string>() << "\n";
        }
    }
    out << "# section\n" << section->dump(1) << "\n";
    out << "# event\n";
    for (const json& line: write.lines)
    {
        // Lines with a "packet" key are the notification's event output.
        if (line.contains("packet"))
            out << line.dump() << "\n";
    }
    out << "# log\n";
    const std::string port = std::to_string(camera.port());
    for (const CliRun* run: {&first, &write, &readBack})
        appendRuleLog(*run, rule, port, out);
    return out.str();
}

// With KX_UPDATE_GOLDEN=1 the file is rewritten and nothing is compared; otherwise the recording
// must match it byte for byte.
void expectGolden(const std::string& name, const std::string& recorded)
{
    const fs::path file = goldenDir() / (name + ".txt");
    const char* update = std::getenv("KX_UPDATE_GOLDEN");
    if (update && std::string(update) == "1")
    {
        fs::create_directories(file.parent_path());
        // Binary mode writes and reads line endings exactly as recorded.
        std::ofstream(file, std::ios::binary) << recorded;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    // A missing golden file fails the test instead of being compared as empty text.
    ASSERT_TRUE(in) << file;
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(recorded, golden) << file;
}

class RuleGolden: public ::testing::TestWithParam<GoldenRule>
{
};

TEST_P(RuleGolden, OutputsAreUnchanged)
{
    const GoldenRule& rule = GetParam();
    const std::string recorded = recordRule(rule);
    // An empty record means recordRule stopped early; comparing it would only add a second
    // failure.
    ASSERT_FALSE(recorded.empty());
    expectGolden(rule.file, recorded);
}

// The engines' manifests hold each rule's event type and caption.
TEST(RuleGoldenManifest, EngineManifestsAreUnchanged)
{
    // The same two plugin numbers used in kRules.
    for (const int plugin: {0, 3})
    {
        const auto result =
            kx::test::runProcess(KX_CLI_PATH, {"engine-manifest", std::to_string(plugin)});
        ASSERT_EQ(result.exitCode, 0) << result.error;
        expectGolden("engine_manifest_" + std::to_string(plugin), result.out);
    }
}

INSTANTIATE_TEST_SUITE_P(AllRules, RuleGolden, ::testing::ValuesIn(kRules),
    [](const ::testing::TestParamInfo<GoldenRule>& row) { return std::string(row.param.file); });

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
