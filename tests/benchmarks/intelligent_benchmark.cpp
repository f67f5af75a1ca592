// The intelligent-analysis agent's metadata road beside the bare XML parse of the same text.

#include <string>

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <nx/kit/debug.h>

#include <host/module_host.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/device_agent.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/engine.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/plugin.h>

#include "support/camera_simulator.h"

namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;
using namespace nx::vms_server_plugins::analytics;

// Builds a metadata stream carrying one Changed notification. Only the topic varies, so the texts
// compared differ in size by the topic alone.
std::string notification(const std::string& topic)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<tt:MetadataStream xmlns:tt=\"urn:kx:schema\" xmlns:wsnt=\"urn:kx:notify\">"
        "<tt:Event><wsnt:NotificationMessage>"
        "<wsnt:Topic Dialect=\"urn:kx:dialect\">" + topic + "</wsnt:Topic>"
        "<wsnt:Message><tt:Message UtcTime=\"2026-12-13T10:00:00Z\" PropertyOperation=\"Changed\">"
        "<tt:Source><tt:SimpleItem Name=\"VideoSourceConfigurationToken\" Value=\"videosource_config_cam1\"/></tt:Source>"
        "<tt:Data><tt:SimpleItem Name=\"ObjectId\" Value=\"7\"/>"
        "<tt:SimpleItem Name=\"IsInside\" Value=\"true\"/></tt:Data>"
        "</tt:Message></wsnt:Message></wsnt:NotificationMessage></tt:Event></tt:MetadataStream>";
}

// One simulator, plug-in, engine and agent are shared by every benchmark in this file. Members are
// initialised in declaration order, so the engine exists before the constructor body asks it for
// an agent.
struct Road
{
    Road()
    {
        nx::kit::debug::disableOutput();
        camera.setParams("perimeterAbility", "alarmOutCount=1\nmaxRegionNum=4\n");
        camera.setParams("perimeterParam", "enableFlag=1\n");
        kx::host::CameraDescription description;
        description.url = camera.deviceUrl(1);
        description.login = "admin";
        description.password = "admin123";
        agent = engine->obtainDeviceAgent(kx::host::makeDeviceInfo(description).get()).value();
    }

    test::CameraSimulator camera;
    Ptr<intelligent_analysis::Plugin> plugin = makeRefCounted<intelligent_analysis::Plugin>();
    Ptr<intelligent_analysis::Engine> engine = makeRefCounted<intelligent_analysis::Engine>(plugin.get());
    Ptr<ConsumingDeviceAgent> agent;
};

// As a function static, it is built on the first call, before any timed loop, and only once for
// all four benchmarks.
Road& road()
{
    static Road instance;
    return instance;
}

void agentRoad(benchmark::State& state, const std::string& text)
{
    auto& r = road();
    // The packet is built once before the loop and pushed again on every iteration, so only the
    // agent's handling is timed.
    auto packet = makeRefCounted<CustomMetadataPacket>("xml", std::vector<char>(text.begin(), text.end()), 1);
    for (auto _: state)
        benchmark::DoNotOptimize(r.agent->pushDataPacket(packet.get()));
}

void bareParse(benchmark::State& state, const std::string& text)
{
    for (auto _: state)
    {
        // A fresh document on every iteration, so the floor includes building it as well as
        // parsing.
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        benchmark::DoNotOptimize(document.Parse(text.data(), text.size()));
    }
}

// The first topic is claimed by the intrusion rule; the second is claimed by no rule, which shows
// the cost of the agent's road when nothing matches.
const std::string kIntrusion = notification("tns1:RuleEngine/FieldDetector/ObjectsInside");
const std::string kUnclaimed = notification("tns1:RuleEngine/Nobody/Claims");

void BM_IntelligentAgent_Intrusion(benchmark::State& state) { agentRoad(state, kIntrusion); }
void BM_BareParse_Intrusion(benchmark::State& state) { bareParse(state, kIntrusion); }
void BM_IntelligentAgent_Unclaimed(benchmark::State& state) { agentRoad(state, kUnclaimed); }
void BM_BareParse_Unclaimed(benchmark::State& state) { bareParse(state, kUnclaimed); }

BENCHMARK(BM_IntelligentAgent_Intrusion);
BENCHMARK(BM_BareParse_Intrusion);
BENCHMARK(BM_IntelligentAgent_Unclaimed);
BENCHMARK(BM_BareParse_Unclaimed);

} // namespace
