// Host values that the settings model does not allow reach the camera as the model allows them:
// numbers within their declared range (or the camera's), and a figure with a coordinate too
// large for a double refused alone, as a non-finite one is. Through the built module.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <host/module_host.h>

#include "support/camera_simulator.h"
#include "support/test_host.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

// One case: plug-in index, the parameter type the rule writes, the ability type it reads and its
// reply, host values, and the pieces the written request must and must not contain.
struct HostValueRow
{
    const char* name;
    int plugin;
    const char* setType; //< Also the parameter type.
    const char* abilityType;
    const char* abilityReply;
    /** Host values over the plug-in's own, as a JSON object. */
    const char* values;
    std::vector<const char*> written; //< In the rule's set request.
    // Must be absent from the set request, such as the raw out-of-range value.
    std::vector<const char*> notWritten;
};

// Two alarm outputs and at most four regions.
const char kOutputs[] = "alarmOutCount=2\nmaxRegionNum=4\n";

/** Written as text: a JSON writer would not keep 1e400 or -0.0 as they are. */
std::string polygon(const std::string& points)
{
    // The figure is a string value in the settings, so points like 1e400 reach the plug-in as
    // spelled here.
    return R"({"figure": {"color": "#e040fb", "points": )" + points
        + R"(}, "label": "", "showOnCamera": true})";
}

// Worked cases: interval -2147483648 becomes 1 and 99999 becomes 1800; sensitivity 99999 becomes 5
// and 0 becomes 1; the percent sensitivity 1000 becomes 100; with the camera's minimumMin=2 and
// minimumMax=50, 99999 becomes 50 and -7 becomes 2; the -0.0 point is written as x 0.000000 with y
// 0.25 as 25.000000.
const HostValueRow kRows[] = {
    {"IntervalBelowItsRange", 0, "perimeterParam", "perimeterAbility", kOutputs,
        R"({"Intrusion.enable": "true", "Intrusion.alarmInterval": "-2147483648"})",
        {"&alarmInterval=1&"}, {"-2147483648"}},
    {"IntervalAboveItsRange", 0, "perimeterParam", "perimeterAbility", kOutputs,
        R"({"Intrusion.alarmInterval": "99999"})", {"&alarmInterval=1800&"}, {"99999"}},
    {"SensitivityAboveItsRange", 0, "perimeterParam", "perimeterAbility", kOutputs,
        R"({"Intrusion.sensitivity": "99999"})", {"&sensitivity=5&"}, {"99999"}},
    {"SensitivityBelowItsRange", 0, "perimeterParam", "perimeterAbility", kOutputs,
        R"({"Intrusion.sensitivity": "0"})", {"&sensitivity=1&"}, {}},
    {"NumberInItsRange", 0, "perimeterParam", "perimeterAbility", kOutputs,
        R"({"Intrusion.alarmInterval": "1799", "Intrusion.sensitivity": "4"})",
        {"&alarmInterval=1799&sensitivity=4&"}, {}},
    {"PercentSensitivityAboveItsRange", 3, "smallFireParam", "smallFireParamAbility", kOutputs,
        R"({"FireSpot.sensitivity": "1000"})", {"&sensitivity=100&"}, {"1000"}},
    {"NumberAboveTheCameraRange", 0, "multiLoiterParam", "multiLoiterAbility",
        "alarmOutCount=2\nmaxRegionNum=4\nminimumMin=2\nminimumMax=50\n",
        R"({"MultiLoitering.limitNumbers": "true", "MultiLoitering.minlimitNumber": "99999"})",
        {"&forbiddenTypeEnable=1&minNum=50&"}, {"99999"}},
    {"NumberBelowTheCameraRange", 0, "multiLoiterParam", "multiLoiterAbility",
        "alarmOutCount=2\nmaxRegionNum=4\nminimumMin=2\nminimumMax=50\n",
        R"({"MultiLoitering.limitNumbers": "true", "MultiLoitering.minlimitNumber": "-7"})",
        {"&minNum=2&"}, {"-7"}},
    {"CoordinateTooLarge", 0, "perimeterParam", "perimeterAbility", kOutputs, "figure:1e400",
        {"&enableFlag=1&alarmInterval=7&", "&regionCount=0&"}, {"pointX"}},
    {"NegativeZeroCoordinate", 0, "perimeterParam", "perimeterAbility", kOutputs, "figure:-0.0",
        {"&pointX=0.000000&pointY=25.000000&"}, {"-0.000000"}},
    {"LineCoordinateTooLarge", 0, "tripWireParam", "tripWireAbility", kOutputs, "line:-1e400",
        {"&enableFlag=1&alarmInterval=7&"}, {"lineCrossStartX"}},
};

// Makes gtest print a row by its name rather than its bytes.
void PrintTo(const HostValueRow& row, std::ostream* out)
{
    *out << row.name;
}

/** The row's values; "figure:X" and "line:X" draw an intrusion polygon or a crossing line
 *  whose first x coordinate is X as written. */
nlohmann::json overrides(const HostValueRow& row)
{
    const std::string values = row.values;
    const auto colon = values.find(':');
    // JSON rows contain colons too, so a leading '{' selects parsing; "figure:1e400" yields x =
    // "1e400" and points [[1e400, 0.25], [0.5, 0.25], [0.5, 0.75]].
    if (colon == std::string::npos || values[0] == '{')
        return nlohmann::json::parse(values);
    const std::string x = values.substr(colon + 1);
    // rfind at position 0 is a prefix test for "line:".
    if (values.rfind("line:", 0) == 0)
    {
        return {{"LineCrossing.enable", "true"}, {"LineCrossing.alarmInterval", "7"},
            {"LineCrossing.line1.figure", polygon("[[" + x + ", 0.25], [0.5, 0.75]]")}};
    }
    return {{"Intrusion.enable", "true"}, {"Intrusion.alarmInterval", "7"},
        {"Intrusion.polygon1.figure", polygon("[[" + x + ", 0.25], [0.5, 0.25], [0.5, 0.75]]")}};
}

class HostValues: public ::testing::TestWithParam<HostValueRow>
{
};

TEST_P(HostValues, AreWrittenAsTheModelAllows)
{
    const HostValueRow& row = GetParam();
    // Model, supported intelligences, the row's ability reply and an enabled state for the row's
    // rule.
    CameraSimulator camera;
    camera.setParams("deviceInfo", "model=KX-100\n");
    camera.setParams("getSupportIntelligences", "intelligenceAnalyse=29\n");
    camera.setParams(row.abilityType, row.abilityReply);
    camera.setParams(row.setType, "enableFlag=1\n");

    // Each value() is taken unchecked; only the agent is asserted.
    const auto engine = kx::test::builtModule().createPlugin(row.plugin)->createEngine().value();
    const auto info = kx::host::makeDeviceInfo(
        {camera.deviceUrl(1), "Kalmero Inc", "KX-100", "admin", "admin123"});
    const auto agent = engine->obtainDeviceAgent(info.get()).value();
    ASSERT_TRUE(agent);
    const auto empty = nx::sdk::makeRefCounted<nx::sdk::StringMap>();
    // An empty settings call returns the camera's values, used as the base so only the row's
    // values differ.
    const auto first = agent->setSettings(empty.get());
    ASSERT_TRUE(first.isOk() && first.value());
    nlohmann::json values = kx::host::toJson(first.value()->values());
    const nlohmann::json given = overrides(row);
    // Row values replace the base values of the same name.
    for (const auto& [name, value]: given.items())
        values[name] = value;
    // Cleared so that only the second call's requests are inspected.
    camera.clearLog();
    ASSERT_TRUE(agent->setSettings(kx::host::makeStringMap(values).get()).isOk());

    std::string written;
    // If the type is written more than once, the last request counts.
    for (const auto& set: camera.setRequests())
    {
        if (set.type == row.setType)
            written = set.target;
    }
    ASSERT_FALSE(written.empty());
    // The & on both sides makes each piece a whole parameter, so "&sensitivity=5&" cannot match
    // "sensitivity=50".
    for (const char* part: row.written)
        EXPECT_NE(written.find(part), std::string::npos) << part << " in " << written;
    for (const char* part: row.notWritten)
        EXPECT_EQ(written.find(part), std::string::npos) << part << " in " << written;
}

// Each instance is named after its row.
INSTANTIATE_TEST_SUITE_P(Rows, HostValues, ::testing::ValuesIn(kRows),
    [](const ::testing::TestParamInfo<HostValueRow>& row) { return std::string(row.param.name); });

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
