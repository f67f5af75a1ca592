// The event plug-in driven end to end through the host CLI, as the demo does.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "event_test_support.h"

namespace nx::vms_server_plugins::analytics::event::test {
namespace {

std::vector<nlohmann::json> runCli(const std::vector<std::string>& arguments, int* status)
{
    std::string command = KX_CLI_PATH;
    for (const auto& argument: arguments)
        command += " '" + argument + "'";
    command += " 2>/dev/null";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    const int result = pclose(pipe);
    *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;

    std::vector<nlohmann::json> lines;
    std::istringstream stream(out);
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
