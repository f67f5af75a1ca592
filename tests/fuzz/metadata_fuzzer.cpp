// Camera metadata into the device agents of the five plug-ins that read it, as the host hands
// it over: agents without a camera, their switches on, a video frame first where the agent needs
// one, and the input's packets one after another (the text may be split into several packets).
//
// Input: one byte choosing the plug-in, then the metadata text; "\n--8<--\n" starts a new packet.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nx/sdk/analytics/data_packets.h>

#include "fuzz_support.h"

using namespace kx::fuzz;
using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

constexpr int kPlugins[] = {kIntelligent, kObjectDetection, kThermal, kAdvanced, kLicencePlates};
constexpr char kPacketSeparator[] = "\n--8<--\n";
constexpr int64_t kVideoTimestampUs = 1'000'000;

bool needsVideo(int plugin)
{
    return plugin == kObjectDetection || plugin == kLicencePlates;
}

const std::vector<EngineHandle>& engines()
{
    static const std::vector<EngineHandle> handles = []
    {
        std::vector<EngineHandle> result;
        for (const int plugin: kPlugins)
            result.push_back(obtainEngine(plugin));
        return result;
    }();
    return handles;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto& engine = engines()[data[0] % std::size(kPlugins)].engine;
    static CheckedLog log; //< After the engines' own texts are logged.
    const size_t choice = data[0] % std::size(kPlugins);
    const int plugin = kPlugins[choice];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    beginInput(data, size);
    // The rule agents keep nothing of a packet, so one agent each serves every input (their
    // rules start supported and reporting); the others keep tracks and get a fresh agent.
    static Ptr<ConsumingDeviceAgent> ruleAgents[std::size(kPlugins)];
    const bool isRuleAgent = plugin == kIntelligent || plugin == kAdvanced;
    Ptr<ConsumingDeviceAgent> agent = isRuleAgent ? ruleAgents[choice] : nullptr;
    if (!agent)
    {
        const auto info = makeDeviceInfo(cameraLessUrl(tripwire().port()));
        agent = engine->obtainDeviceAgent(info.get()).value();
        if (!agent)
            fail("no device agent for plug-in", std::to_string(plugin));
        if (isRuleAgent)
        {
            ruleAgents[choice] = agent;
        }
        else
        {
            // Every switch on, so every road that reads the text is taken.
            agent->setSettings(makeStringMap({{"ai.person.enable", "true"}, {"ai.face.enable", "true"},
                {"ai.vehicle.enable", "true"}, {"lpr.attributes.enable", "true"},
                {"thermal.temperatueDiff", "true"}, {"thermal.thresholdAlarm", "true"},
                {"thermal.sectionAlarm", "true"}, {"thermal.temperatueRise", "true"}}).get());
        }
    }
    CheckingHandler handler;
    agent->setHandler(&handler);

    if (needsVideo(plugin))
    {
        agent->pushDataPacket(makeRefCounted<CompressedVideoPacket>(kVideoTimestampUs).get());
        handler.expectObjectTimestamp(kVideoTimestampUs);
    }

    int64_t timestampUs = 5'000'000;
    for (const auto& part: splitAt(text, kPacketSeparator))
    {
        handler.expectEventTimestamp(timestampUs);
        auto packet = makeRefCounted<CustomMetadataPacket>("xml", std::vector<char>(part.begin(), part.end()),
            timestampUs);
        agent->pushDataPacket(packet.get());
        timestampUs += 40'000;
    }
    agent->setHandler(nullptr);
    checkTripwireUntouched("metadata");
    return 0;
}
