// The event plug-in driven end to end through the host CLI, as the demo does.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "event_test_support.h"
#include "support/process_runner.h"

namespace nx::vms_server_plugins::analytics::event::test {
namespace {

std::vector<nlohmann::json> runCli(const std::vector<std::string>& arguments, int* status)
{
    const auto result = kx::test::runProcess(KX_CLI_PATH, arguments);
    *status = result.exitCode;

    std::vector<nlohmann::json> lines;
    std::istringstream stream(result.out);
    for (std::string line; std::getline(stream, line);)
    {
        auto json = nlohmann::json::parse(line, nullptr, /*allow_exceptions*/ false);
        if (json.is_object()) //< The Digest code's challenge echo is not JSON.
            lines.push_back(std::move(json));
    }
    return lines;
}

TEST(EventCli, ButtonsSwitchTheLightsEndToEnd)
{
    CameraOptions options;
    options.applySetsToStore = true;
    CameraSimulator camera(options); //< Digest on.
    camera.setParams("WhiteLedManualControl", "WhiteLedManualMode=0\n");
    camera.setParams("RedBlueLamp", "RedBlueLampMode=1\n");

    int status = -1;
    const auto lines = runCli({"run", "5", "--url", camera.deviceUrl(2), "--login", "admin", "--password", "admin123",
        "active", "event.white.start", "active", "event.redblue.stop", "active", "event.redblue.go"}, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["step"], "agent");
    for (int i: {1, 2})
    {
        EXPECT_EQ(lines[i]["ok"], true) << lines[i];
        EXPECT_EQ(lines[i]["response"]["action"]["messageToUser"], "Setting Success");
        EXPECT_TRUE(lines[i]["response"]["settings"].is_null());
    }
    EXPECT_EQ(lines[3]["ok"], false);
    EXPECT_EQ(lines[3]["error"]["code"], -1000);
    EXPECT_EQ(lines[3]["error"]["message"], "\"Unable to find the active settings section\"");

    EXPECT_EQ(camera.params("WhiteLedManualControl"), "WhiteLedManualMode=1\n");
    EXPECT_EQ(camera.params("RedBlueLamp"), "RedBlueLampMode=0\n");
    const auto sets = camera.setRequests();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].target, "/cgi-bin/param.cgi?action=set&type=WhiteLedManualControl&WhiteLedManualMode=1&cameraID=2");
    EXPECT_EQ(sets[1].target, "/cgi-bin/sensor.cgi?action=set&type=RedBlueLamp&RedBlueLampMode=0");
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::event::test
