// The advanced plug-in through the host CLI, and its device agent under concurrent host calls.

#include <thread>

#include <gtest/gtest.h>

#include <host/module_host.h>
#include <nx/vms_server_plugins/analytics/advanced_intelligent_analysis/engine.h>

#include "advanced_test_support.h"
#include "support/process_runner.h"

namespace nx::vms_server_plugins::analytics::test {
namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

// Takes the base arguments by value so that `more` can be appended without changing the caller's
// vector. It then runs the CLI binary at KX_CLI_PATH, stores the exit code in `status` and returns
// the captured standard output for the caller to search.
std::string runCli(std::vector<std::string> arguments, const std::vector<std::string>& more, int& status)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    const auto result = kx::test::runProcess(KX_CLI_PATH, arguments);
    status = result.exitCode;
    return result.out;
}

// Two CLI runs against one simulated camera. The probe must exit 0 and report compatible. The
// brief run then feeds one smoke-flame metadata text and must print a STARTED event carrying the
// number given after the text.
TEST(AdvancedCli, ProbeAndSmokeFlameEvent)
{
    CameraSimulator camera;
    answerAdvancedReads(camera);
    const std::vector<std::string> cameraArgs{"--url", camera.deviceUrl(), "--login", "admin", "--password", "admin123"};
    int status = 0;
    const std::string probe = runCli({"probe", "3"}, cameraArgs, status);
    EXPECT_EQ(status, 0) << probe;
    EXPECT_NE(probe.find("\"compatible\":true"), std::string::npos) << probe;

    const std::string text = metadataXml(kSmokeFlameTopic, "<tt:SimpleItem Name=\"State\" Value=\"true\"/>");
    std::vector<std::string> steps = cameraArgs;
    // Steps follow the camera arguments in order: manifest first, then metadata-text with the XML
    // and 55. The check at the end expects 55 to come back as timestampUs.
    steps.insert(steps.end(), {"manifest", "metadata-text", text, "55"});
    const std::string out = runCli({"--brief", "run", "3"}, steps, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\"caption\":\"SmokeFlame:STARTED\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"timestampUs\":55"), std::string::npos) << out;
}

// Settings-side calls and metadata from several host threads at once (meaningful under TSan).
TEST(AdvancedAgentConcurrency, SettingsAndMetadataFromSeveralThreads)
{
    CameraSimulator camera;
    answerAdvancedReads(camera);
    // The engine is built directly rather than loaded through the CLI, so all the calls below
    // reach the agent in this process.
    auto engine = makeRefCounted<advanced_intelligent_analysis::Engine>();
    const auto device = kx::host::makeDeviceInfo({camera.deviceUrl(1), "Kalmero Inc", "KX-1000", "admin", "admin123"});
    auto agent = engine->obtainDeviceAgent(device.get()).value();
    ASSERT_TRUE(agent);
    kx::host::PacketRecorder recorder;
    // The recorder is declared after the agent and so is destroyed first. The handler is cleared
    // once every thread has joined so the agent no longer points at it.
    agent->setHandler(&recorder);

    // Every figure key of all three rules is present but empty. Only the fire spot report switch
    // and its first box are set.
    SettingsMap values = emptyFigures("FireSpot", ".box");
    for (const auto& [key, value]: emptyFigures("SmokeFlame", ".polygon"))
        values[key] = value;
    for (const auto& [key, value]: emptyFigures("Smoker", ".polygon"))
        values[key] = value;
    values["event.fireSpot.enable"] = "true";
    values["FireSpot.box1.figure"] = figureValue("[[0.25, 0.5], [0.75, 1.0]]");
    nlohmann::json host = nlohmann::json::object();
    for (const auto& [key, value]: values)
        host[key] = value;
    // The flat map becomes a JSON object and then the host string map that setSettings receives.
    const auto settings = kx::host::makeStringMap(host);

    const std::string text = metadataXml(kFireSpotTopic, "<tt:SimpleItem Name=\"State\" Value=\"1\"/>");
    // One packet is shared by every pushing thread. It is of type "xml" with timestamp 9, and its
    // fire spot State is 1.
    const auto metadata = makeRefCounted<CustomMetadataPacket>("xml", std::vector<char>(text.begin(), text.end()), 9);
    constexpr int kRounds = 5;
    std::vector<std::thread> threads;
    // Each of the two passes starts one settings thread and one metadata thread, so four threads
    // run at once.
    for (int t = 0; t < 2; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
            {
                agent->setSettings(settings.get());
                SettingsResult current;
                agent->getPluginSideSettings(&current);
            }
        });
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
                agent->pushDataPacket(metadata.get());
        });
    }
    for (auto& thread: threads)
        thread.join();
    agent->setHandler(nullptr);
    // Two pushers times kRounds 5 gives 10 packets. Each push must be recorded, so no concurrent
    // setSettings may leave event.fireSpot.enable off, even briefly.
    EXPECT_EQ(recorder.packets().size(), 2U * kRounds) << "the report switch stays on throughout";
    // At least one setSettings call must have reached the camera as a set request.
    EXPECT_FALSE(camera.setRequests().empty());
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::test
