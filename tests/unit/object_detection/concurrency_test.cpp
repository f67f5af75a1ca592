// Video, metadata and settings on three threads at once (also run under ThreadSanitizer).

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <nx/kit/debug.h>

#include "object_detection_test_support.h"

namespace nx::vms_server_plugins::analytics::object_detection::test {
namespace {

TEST(ObjectDetectionConcurrency, VideoMetadataAndSettingsOnThreeThreads)
{
    // Lines are still formatted, but go nowhere.
    const auto previousSink = nx::kit::debug::setLogSink([](const std::string&) {});
    // The log sink is silenced for the run and restored only after every thread is joined.
    AgentHarness h;
    std::atomic<bool> stop{false};
    constexpr int kPackets = 300;
    // Metadata that arrives before any frame is dropped, so a first frame is pushed before the
    // threads start.
    h.video(1);

    std::thread video([&] {
        // Frames advance 40000 µs at a time until the metadata thread sets stop.
        for (int64_t t = 1; !stop; ++t)
            h.video(t * 40000);
    });
    std::thread settings([&] {
        for (int i = 0; !stop; ++i)
        {
            // Face detection flips on and off every call while person stays on and vehicle is
            // given as "1".
            const char* on = i % 2 ? "true" : "false";
            h.settings({{"ai.person.enable", "true"}, {"ai.face.enable", on}, {"ai.vehicle.enable", "1"}});
        }
    });
    // Only this thread counts, so its 300 packets decide how long the others run. Every 50th
    // packet (i = 49, 99, …) is a delete-only ObjectTree instead of a frame.
    std::thread metadata([&] {
        for (int i = 0; i < kPackets; ++i)
        {
            std::string inner = xmlObject(std::to_string(i % 7), "Human") + xmlObject("f", "Face");
            if (i % 50 == 49)
                inner = xmlDeletes("<tt:Delete ObjectId=\"1\"/>");
            EXPECT_TRUE(h.metadata(xmlFrame(inner)));
        }
        stop = true;
    });
    metadata.join();
    video.join();
    settings.join();
    nx::kit::debug::setLogSink(previousSink);

    // Every object packet came whole: its best shots follow it, one per object.
    const auto packets = h.take();
    // Walks the stream group by group. Each object packet must be followed by one best shot per
    // object, in the same order, with the same trackId and timestamp, so no other thread's packets
    // are interleaved.
    size_t i = 0;
    while (i < packets.size())
    {
        ASSERT_EQ(packets[i]["packet"], "object") << i;
        const size_t objects = packets[i]["objects"].size();
        for (size_t k = 0; k < objects; ++k)
        {
            ASSERT_LT(i + 1 + k, packets.size());
            EXPECT_EQ(packets[i + 1 + k]["packet"], "bestShot");
            EXPECT_EQ(packets[i + 1 + k]["trackId"], packets[i]["objects"][k]["trackId"]);
            EXPECT_EQ(packets[i + 1 + k]["timestampUs"], packets[i]["timestampUs"]);
        }
        i += 1 + objects;
    }
    // Human ids cycle through "0" to "6", plus the one face id "f", giving at most 8 distinct ids.
    // The number of tracks must never exceed that.
    EXPECT_LE(h.agent->objectTrackCount(), 8u);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::object_detection::test
