// Object-detection metadata: the device agent's whole handling of a frame against the bare XML
// parse of the same text, for frames of 1, 10 and 50 objects. Debug output goes nowhere.

#include <atomic>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <nx/kit/debug.h>
#include <nx/sdk/analytics/data_packets.h>
#include <nx/sdk/device_info.h>
#include <nx/vms_server_plugins/analytics/object_detection/device_agent.h>

namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;
using nx::vms_server_plugins::analytics::object_detection::DeviceAgent;

// Builds one metadata frame whose objects differ only by ObjectId, counting up from 100, and by
// class, so the text grows by one fixed-shape element per object.
std::string frameWithObjects(int count)
{
    // The classes cycle through index modulo 5, so object 7 gets "Car" (7 % 5 = 2) and a 50-object
    // frame holds each class 10 times.
    static const char* const kClasses[] = {"Human", "HumanFace", "Car", "Bus", "Truck"};
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tt:MetadataStream xmlns:tt=\"urn:kx:schema\">"
        "<tt:VideoAnalytics><tt:Frame UtcTime=\"2026-12-13T10:00:00Z\">";
    for (int i = 0; i < count; ++i)
    {
        text += "<tt:Object ObjectId=\"" + std::to_string(100 + i) + "\"><tt:Appearance><tt:Shape>"
            "<tt:BoundingBox left=\"-0.25\" top=\"0.5\" right=\"0.125\" bottom=\"-0.375\"/>"
            "<tt:CenterOfGravity x=\"-0.0625\" y=\"0.0625\"/></tt:Shape><tt:Class>"
            "<tt:Type Likelihood=\"0.87\">" + std::string(kClasses[i % 5]) + "</tt:Type></tt:Class>"
            "</tt:Appearance></tt:Object>";
    }
    return text + "</tt:Frame></tt:VideoAnalytics></tt:MetadataStream>\n";
}

class CountingHandler: public IDeviceAgentHandler
{
public:
    // Null packets are not counted, so they make the check after the loop fail.
    void handleMetadata(IMetadataPacket* packet) override { packets += packet ? 1 : 0; }
    std::atomic<long long> packets{0};
};

void BM_AgentPushFrame(benchmark::State& state)
{
    nx::kit::debug::disableOutput();
    const int objects = static_cast<int>(state.range(0));
    const std::string text = frameWithObjects(objects);

    auto deviceInfo = makeRefCounted<DeviceInfo>();
    deviceInfo->setUrl("http://127.0.0.1:80/?channel=1");
    auto agent = makeRefCounted<DeviceAgent>(deviceInfo.get());
    CountingHandler handler;
    agent->setHandler(&handler);
    // One video packet goes in before the timed loop, so the loop pushes only metadata.
    const auto video = makeRefCounted<CompressedVideoPacket>(1000000);
    agent->pushDataPacket(video.get());
    const auto packet = makeRefCounted<CustomMetadataPacket>(
        "xml", std::vector<char>(text.begin(), text.end()), 0);

    for (auto _: state)
        benchmark::DoNotOptimize(agent->pushDataPacket(packet.get()).isOk());

    // The handler is a local declared after the agent, so the agent outlives it; clearing it first
    // leaves the agent no pointer to a destroyed handler.
    agent->setHandler(nullptr);
    // Each pushed frame must hand over 1 + objects packets; with 10 objects and 1000 iterations
    // the count must be 11000.
    if (handler.packets != static_cast<long long>(state.iterations()) * (1 + objects))
        state.SkipWithError("unexpected number of packets handed over");
    // Bytes are counted as the XML text length per iteration, so both benchmarks report throughput
    // over the same input.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_BareXmlParse(benchmark::State& state)
{
    const std::string text = frameWithObjects(static_cast<int>(state.range(0)));
    for (auto _: state)
    {
        // A fresh document per iteration makes each parse start empty, as the agent's handling of
        // a new frame would.
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        benchmark::DoNotOptimize(document.Parse(text.data(), text.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_AgentPushFrame)->Arg(1)->Arg(10)->Arg(50);
BENCHMARK(BM_BareXmlParse)->Arg(1)->Arg(10)->Arg(50);

} // namespace
