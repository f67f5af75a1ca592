// Track ids across frames: the camera's object ids against lasting host track ids.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/object_detection/object_tracks.h>

#include "support/log_capture.h"

#include "object_detection_test_support.h"

namespace nx::vms_server_plugins::analytics::object_detection::test {
namespace {

using analytics::test::LogCapture;

struct Step
{
    std::string frameInner;
    /** One label per reported object: a label seen before must give the same track id, a new
     *  label a track id never seen before. */
    std::vector<std::string> labels;
    std::vector<std::string> logLines = {};
    int64_t videoUs = 1000000;
};

void runSequence(const char* name, const std::vector<Step>& steps)
{
    AgentHarness h;
    std::map<std::string, std::string> trackOfLabel;
    std::set<std::string> seenTracks;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& step = steps[i];
        const std::string where = std::string(name) + ", step " + std::to_string(i);
        h.video(step.videoUs);
        LogCapture log;
        h.metadata(xmlFrame(step.frameInner));
        const auto packets = h.take();
        ASSERT_FALSE(packets.empty()) << where;
        const auto& objects = packets[0]["objects"];
        ASSERT_EQ(objects.size(), step.labels.size()) << where;
        for (size_t k = 0; k < objects.size(); ++k)
        {
            const std::string trackId = objects[k]["trackId"];
            const auto known = trackOfLabel.find(step.labels[k]);
            if (known != trackOfLabel.end())
            {
                EXPECT_EQ(trackId, known->second) << where << ", label " << step.labels[k];
                continue;
            }
            EXPECT_TRUE(seenTracks.insert(trackId).second) << where << ", label " << step.labels[k];
            trackOfLabel[step.labels[k]] = trackId;
        }
        for (const auto& line: step.logLines)
            EXPECT_EQ(log.count("[device_agent] " + line), 1u) << where << ": " << line;
    }
}

TEST(ObjectDetectionTracks, Sequences)
{
    runSequence("same id same track", {
        {xmlObject("5", "Human"), {"a"}, {"Frame New strTrackId:5 ObjectId:AI.Person"}},
        {xmlObject("5", "Human"), {"a"}, {"Frame strTrackId:5 strObjectId:AI.Person"}},
    });
    runSequence("class change keeps the track", {
        {xmlObject("9", "Car"), {"a"}},
        {xmlObject("9", "Truck"), {"a"}, {"Frame strTrackId:9 strObjectId:AI.Car"}},
        {xmlObject("9", "Truck"), {"a"}, {"Frame strTrackId:9 strObjectId:AI.Truck"}},
    });
    runSequence("delete and re-add gives a new track", {
        {xmlObject("5", "Human") + xmlObject("6", "Face"), {"a", "b"}},
        {xmlDeletes("<tt:Delete ObjectId=\"5\"/><tt:Delete ObjectId=\"404\"/>"), {}, {"Delete Id:5", "Delete Id:404"}},
        {xmlObject("5", "Human") + xmlObject("6", "Face"), {"c", "b"}, {"Frame New strTrackId:5 ObjectId:AI.Person"}},
    });
    runSequence("7 is not 07", {
        {xmlObject("7", "Human") + xmlObject("07", "Human"), {"a", "b"}},
        {xmlObject("07", "Human") + xmlObject("7", "Human"), {"b", "a"}},
    });
    runSequence("deletes run on from the first Delete over every sibling", {
        {xmlObject("1", "Car") + xmlObject("2", "Car") + xmlObject("3", "Car") + xmlObject("4", "Car"),
            {"1", "2", "3", "4"}},
        {xmlDeletes("<tt:Keep ObjectId=\"4\"/><tt:Delete ObjectId=\"1\"/><tt:Other/><tt:Other objectid=\"3\"/>"
            "<tt:Delete ObjectId=\"2\"/><tt:Delete/>"), {}},
        {xmlObject("1", "Car") + xmlObject("2", "Car") + xmlObject("3", "Car") + xmlObject("4", "Car"),
            {"1b", "2b", "3b", "4"}},
    });
    runSequence("ObjectTree without usable deletes removes nothing", {
        {xmlObject("1", "Bus"), {"a"}},
        {xmlDeletes(""), {}},
        {xmlDeletes("<tt:Delete/><tt:Other ObjectId=\"9\"/>"), {}},
        {xmlObject("1", "Bus"), {"a"}},
    });
    runSequence("deletes in a frame with objects are ignored", {
        {xmlObject("1", "Bus"), {"a"}},
        {xmlObject("2", "Bus") + xmlDeletes("<tt:Delete ObjectId=\"1\"/>"), {"b"}},
        {xmlObject("1", "Bus"), {"a"}},
    });
    runSequence("an empty frame clears every track", {
        {xmlObject("1", "Bus") + xmlObject("2", "Face"), {"a", "b"}},
        {"", {}, {"parseVideoAnalyticsPacket fail! "}},
        {xmlObject("1", "Bus") + xmlObject("2", "Face"), {"c", "d"}},
    });
    runSequence("skipped objects make no track", {
        {xmlObject("1", "HumanBody"), {}},
        {xmlObject("1", "Human"), {"a"}, {"Frame New strTrackId:1 ObjectId:AI.Person"}},
    });
    // The bound: objects the camera stopped naming expire after five seconds unseen, while
    // objects still named keep their tracks and the five-second clear never fires.
    runSequence("unseen objects expire", {
        {xmlObject("1", "Human") + xmlObject("2", "Human"), {"a", "b"}, {}, 1000000},
        {xmlObject("2", "Human"), {"b"}, {}, 4000000},
        {xmlObject("1", "Human") + xmlObject("2", "Human"), {"a", "b"}, {}, 6000000},
        {xmlObject("2", "Human"), {"b"}, {}, 11000000},
        {xmlObject("2", "Human"), {"b"}, {}, 11000001},
        {xmlObject("1", "Human") + xmlObject("2", "Human"), {"c", "b"}, {}, 11500000},
    });
}

TEST(ObjectDetectionTracks, MapFunctions)
{
    ObjectTrackMap tracks;
    std::string stored = "untouched";
    const auto first = getOrCreateTrackId(tracks, "5", stored, 10);
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(stored, "untouched");
    updateTrackId(tracks, "5", "AI.Car");
    updateTrackId(tracks, "6", "AI.Car");
    EXPECT_EQ(tracks.size(), 1u);
    EXPECT_EQ(getOrCreateTrackId(tracks, "5", stored, 20), first);
    EXPECT_EQ(stored, "AI.Car");
    removeTrackId(tracks, "6");
    removeTrackId(tracks, "5");
    EXPECT_TRUE(tracks.empty());
    EXPECT_NE(getOrCreateTrackId(tracks, "5", stored, 30), first);

    // A flood of new ids at one timestamp stays within the size limit; the newest survive.
    ObjectTrackMap flood;
    for (int i = 0; i < 3 * static_cast<int>(kMaxObjectTracks); ++i)
    {
        std::string ignored;
        getOrCreateTrackId(flood, "id" + std::to_string(i), ignored, i);
    }
    EXPECT_EQ(flood.size(), kMaxObjectTracks);
    EXPECT_EQ(flood.count("id" + std::to_string(3 * kMaxObjectTracks - 1)), 1u);
    EXPECT_EQ(flood.count("id0"), 0u);

    // Expiry is overflow-safe and a clock that went back restamps instead of expiring.
    ObjectTrackMap clocks;
    std::string ignored;
    getOrCreateTrackId(clocks, "min", ignored, INT64_MIN);
    getOrCreateTrackId(clocks, "max", ignored, INT64_MAX);
    dropExpiredTracks(clocks, 0);
    EXPECT_EQ(clocks.count("min"), 0u);
    ASSERT_EQ(clocks.count("max"), 1u);
    EXPECT_EQ(clocks["max"].lastSeenUs, 0);
    dropExpiredTracks(clocks, kObjectTrackLifetimeUs);
    EXPECT_EQ(clocks.size(), 1u);
    dropExpiredTracks(clocks, kObjectTrackLifetimeUs + 1);
    EXPECT_TRUE(clocks.empty());
}

TEST(ObjectDetectionTracks, AgentFloodOfNewIdsStaysBounded)
{
    AgentHarness h;
    for (int frame = 0; frame < 4; ++frame)
    {
        std::string inner;
        for (int i = 0; i < 400; ++i)
            inner += xmlObject(std::to_string(frame * 400 + i), "Car");
        h.video(1000000 + frame);
        h.metadata(xmlFrame(inner));
        EXPECT_LE(h.agent->objectTrackCount(), kMaxObjectTracks);
    }
    EXPECT_EQ(h.agent->objectTrackCount(), kMaxObjectTracks);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::object_detection::test
