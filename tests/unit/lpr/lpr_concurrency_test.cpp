// Video frames, metadata and settings from several host threads at once (run under TSan too).

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lpr_test_support.h"

namespace nx::vms_server_plugins::analytics::lpr::test {
namespace {

// Pushes plate notifications from three sender threads while one thread streams video frames and
// another keeps flipping the attribute switch. It then checks that the collected packets still
// come in object-then-best-shot pairs. Packets from another notification landing inside a pair
// would show up as a mismatched track id or timestamp.
TEST(LprConcurrency, PacketsGoOutOneNotificationAtATime)
{
    AgentUnderTest test;
    // Metadata only turns into packets once a frame has been seen, so the first frame goes in
    // before any thread starts.
    ASSERT_TRUE(test.video(1).isOk());
    const std::string plate = plateDocument(fullPlateItems());
    constexpr int kSenders = 3;
    constexpr int kPlatesPerSender = 40;

    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int64_t timestamp = 2; !stop.load(); ++timestamp)
            test.video(timestamp);
    });
    threads.emplace_back([&] {
        for (int i = 0; !stop.load(); ++i)
            test.settings({{"lpr.attributes.enable", i % 2 ? "true" : "false"}});
    });
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
    {
        senders.emplace_back([&] {
            for (int i = 0; i < kPlatesPerSender; ++i)
                EXPECT_TRUE(test.metadata(plate).isOk());
        });
    }
    for (auto& sender: senders)
        sender.join();
    // Frames and setting changes keep arriving until every sender has finished.
    stop = true;
    for (auto& thread: threads)
        thread.join();

    // Each object packet is followed by its own best shot, never by another plate's packet.
    const auto packets = test.collector.packets();
    // Three senders times forty plates, two packets each, gives 240.
    ASSERT_EQ(packets.size(), 2u * kSenders * kPlatesPerSender);
    for (std::size_t i = 0; i < packets.size(); i += 2)
    {
        const auto* objects = asObjects(packets[i].get());
        const auto* bestShot = asBestShot(packets[i + 1].get());
        ASSERT_TRUE(objects && bestShot) << i;
        ASSERT_EQ(objects->count(), 1);
        EXPECT_EQ(bestShot->trackId(), objects->at(0)->trackId());
        EXPECT_EQ(bestShot->timestampUs(), objects->timestampUs());
        const int attributes = objects->at(0)->attributeCount();
        EXPECT_TRUE(attributes == 0 || attributes == 6) << attributes;
    }
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::lpr::test
