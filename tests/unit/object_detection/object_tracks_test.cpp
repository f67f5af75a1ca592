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

// frameInner is wrapped by xmlFrame. Each logLines entry must appear exactly once with the
// "[device_agent] " prefix. videoUs is pushed as a video packet before the metadata.
struct Step
{
    std::string frameInner;
    /** One label per reported object: a label seen before must give the same track id, a new
     *  label a track id never seen before. */
    std::vector<std::string> labels;
    std::vector<std::string> logLines = {};
    int64_t videoUs = 1000000;
};

// Each sequence gets a fresh harness, so track ids never carry over from one sequence to the next.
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
        // The log capture starts after the video push, so only lines from the metadata are
        // counted.
        LogCapture log;
        h.metadata(xmlFrame(step.frameInner));
        const auto packets = h.take();
        // A step with no labels still expects a packet, whose objects list is then empty. A failed
        // ASSERT returns from runSequence only, so the later sequences still run.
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
            // insert fails if another label already owns this track id, so a new label must get a
            // track id never seen before.
            EXPECT_TRUE(seenTracks.insert(trackId).second) << where << ", label " << step.labels[k];
            trackOfLabel[step.labels[k]] = trackId;
        }
        for (const auto& line: step.logLines)
            EXPECT_EQ(log.count("[device_agent] " + line), 1u) << where << ": " << line;
    }
}

TEST(ObjectDetectionTracks, Sequences)
{
    // The first sighting logs "Frame New"; later sightings log the stored track.
    runSequence("same id same track", {
        {xmlObject("5", "Human"), {"a"}, {"Frame New strTrackId:5 ObjectId:AI.Person"}},
        {xmlObject("5", "Human"), {"a"}, {"Frame strTrackId:5 strObjectId:AI.Person"}},
    });
    // Step 1 logs AI.Car, the type stored from step 0, before the new class replaces it; step 2
    // then logs AI.Truck.
    runSequence("class change keeps the track", {
        {xmlObject("9", "Car"), {"a"}},
        {xmlObject("9", "Truck"), {"a"}, {"Frame strTrackId:9 strObjectId:AI.Car"}},
        {xmlObject("9", "Truck"), {"a"}, {"Frame strTrackId:9 strObjectId:AI.Truck"}},
    });
    // Both deletes are logged, including unknown id 404. Id 5 comes back under a new track c,
    // while 6 keeps b.
    runSequence("delete and re-add gives a new track", {
        {xmlObject("5", "Human") + xmlObject("6", "Face"), {"a", "b"}},
        {xmlDeletes("<tt:Delete ObjectId=\"5\"/><tt:Delete ObjectId=\"404\"/>"), {}, {"Delete Id:5", "Delete Id:404"}},
        {xmlObject("5", "Human") + xmlObject("6", "Face"), {"c", "b"}, {"Frame New strTrackId:5 ObjectId:AI.Person"}},
    });
    // Ids compare as strings, so "7" and "07" are distinct tracks whatever their order.
    runSequence("7 is not 07", {
        {xmlObject("7", "Human") + xmlObject("07", "Human"), {"a", "b"}},
        {xmlObject("07", "Human") + xmlObject("7", "Human"), {"b", "a"}},
    });
    // Keep comes before the first Delete and removes nothing, so 4 keeps its track. From the first
    // Delete on, every sibling with an id removes it, including the Other element whose attribute
    // is the lowercase objectid 3.
    runSequence("deletes run on from the first Delete over every sibling", {
        {xmlObject("1", "Car") + xmlObject("2", "Car") + xmlObject("3", "Car") + xmlObject("4", "Car"),
            {"1", "2", "3", "4"}},
        {xmlDeletes("<tt:Keep ObjectId=\"4\"/><tt:Delete ObjectId=\"1\"/><tt:Other/><tt:Other objectid=\"3\"/>"
            "<tt:Delete ObjectId=\"2\"/><tt:Delete/>"), {}},
        {xmlObject("1", "Car") + xmlObject("2", "Car") + xmlObject("3", "Car") + xmlObject("4", "Car"),
            {"1b", "2b", "3b", "4"}},
    });
    // Neither an empty ObjectTree nor Delete elements without an id remove anything, and id 9 was
    // never tracked, so 1 keeps a.
    runSequence("ObjectTree without usable deletes removes nothing", {
        {xmlObject("1", "Bus"), {"a"}},
        {xmlDeletes(""), {}},
        {xmlDeletes("<tt:Delete/><tt:Other ObjectId=\"9\"/>"), {}},
        {xmlObject("1", "Bus"), {"a"}},
    });
    // Deletes in a frame that also holds objects are ignored, so 1 keeps track a.
    runSequence("deletes in a frame with objects are ignored", {
        {xmlObject("1", "Bus"), {"a"}},
        {xmlObject("2", "Bus") + xmlDeletes("<tt:Delete ObjectId=\"1\"/>"), {"b"}},
        {xmlObject("1", "Bus"), {"a"}},
    });
    // An empty frame fails to parse, is logged, and clears every track, so ids 1 and 2 come back
    // under the new tracks c and d.
    runSequence("an empty frame clears every track", {
        {xmlObject("1", "Bus") + xmlObject("2", "Face"), {"a", "b"}},
        {"", {}, {"parseVideoAnalyticsPacket fail! "}},
        {xmlObject("1", "Bus") + xmlObject("2", "Face"), {"c", "d"}},
    });
    // HumanBody yields no reported object and no track, so the later Human with id 1 is logged as
    // New.
    runSequence("skipped objects make no track", {
        {xmlObject("1", "HumanBody"), {}},
        {xmlObject("1", "Human"), {"a"}, {"Frame New strTrackId:1 ObjectId:AI.Person"}},
    });
    // Only deletions, clears and the size cap end a track: an object out of sight while the
    // camera goes on sending frames comes back under its own track.
    runSequence("object 5 gone for 6 s keeps its id", {
        {xmlObject("5", "Human") + xmlObject("6", "Car"), {"a", "b"}, {}, 1000000},
        {xmlObject("6", "Car"), {"b"}, {}, 3000000},
        {xmlObject("6", "Car"), {"b"}, {}, 5000000},
        {xmlObject("6", "Car"), {"b"}, {}, 7000000},
        {xmlObject("5", "Human") + xmlObject("6", "Car"), {"a", "b"},
            {"Frame strTrackId:5 strObjectId:AI.Person"}, 7000001},
    });
    // Video jumps from 1000000 to 6000001, a gap 1 µs longer than five seconds. The clear line is
    // logged as written, and id 5 gets a new track.
    runSequence("five seconds without any frame still clear everything", {
        {xmlObject("5", "Human"), {"a"}, {}, 1000000},
        {xmlObject("5", "Human"), {"b"}, {"637Clear All Object"}, 6000001},
    });
}

// A new id leaves stored untouched. updateTrackId on unknown id "6" adds nothing, so the size
// stays 1. A repeated lookup returns the same track and reports the stored type. Removing an
// unknown id is harmless, and after a removal the same id gets a different track.
TEST(ObjectDetectionTracks, MapFunctions)
{
    ObjectTrackMap tracks;
    std::string stored = "untouched";
    const auto first = getOrCreateTrackId(tracks, "5", stored);
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(stored, "untouched");
    updateTrackId(tracks, "5", "AI.Car");
    updateTrackId(tracks, "6", "AI.Car");
    EXPECT_EQ(tracks.size(), 1u);
    EXPECT_EQ(getOrCreateTrackId(tracks, "5", stored), first);
    EXPECT_EQ(stored, "AI.Car");
    removeTrackId(tracks, "6");
    removeTrackId(tracks, "5");
    EXPECT_TRUE(tracks.empty());
    EXPECT_NE(getOrCreateTrackId(tracks, "5", stored), first);
    tracks.clear();
    EXPECT_TRUE(tracks.empty());
    EXPECT_EQ(tracks.find("5"), nullptr);
}

TEST(ObjectDetectionTracks, CapEvictsTheLeastRecentlySeen)
{
    ObjectTrackMap tracks;
    std::string ignored;
    const auto id = [](std::size_t i) { return "id" + std::to_string(i); };
    // The map is filled to the cap with id0 onward; id0 is then seen again, leaving id1 as the
    // oldest.
    for (std::size_t i = 0; i < kMaxObjectTracks; ++i)
        getOrCreateTrackId(tracks, id(i), ignored);
    const auto firstTrack = getOrCreateTrackId(tracks, id(0), ignored); //< Seen again: now the newest.
    ASSERT_EQ(tracks.size(), kMaxObjectTracks);

    // Each new id past the cap takes the place of the oldest sighting: 1, then 2, ...
    for (std::size_t i = 0; i < 3; ++i)
    {
        // Each id past the cap evicts the oldest entry: new0 evicts id1, new1 evicts id2, and new2
        // evicts id3.
        getOrCreateTrackId(tracks, "new" + std::to_string(i), ignored);
        EXPECT_EQ(tracks.size(), kMaxObjectTracks);
        EXPECT_FALSE(tracks.contains(id(1 + i)));
        EXPECT_TRUE(tracks.contains(id(2 + i)));
    }
    // id0 survived the evictions and still maps to its first track.
    EXPECT_EQ(getOrCreateTrackId(tracks, id(0), ignored), firstTrack);
    // A lookup for the type id is no sighting: id4 is still the oldest.
    updateTrackId(tracks, id(4), "AI.Car");
    // After id1 to id3 are gone and id0 was refreshed, id4 is the oldest, so new3 evicts it.
    getOrCreateTrackId(tracks, "new3", ignored);
    EXPECT_FALSE(tracks.contains(id(4)));

    // An erased entry frees its place; the ids left keep working.
    removeTrackId(tracks, id(5));
    // Removing id5 leaves one free place, so new4 fills it without evicting anything, and id6
    // stays.
    getOrCreateTrackId(tracks, "new4", ignored);
    EXPECT_EQ(tracks.size(), kMaxObjectTracks);
    EXPECT_TRUE(tracks.contains(id(6)));
}

// Four frames of 400 distinct ids each send 1600 new ids in all.
TEST(ObjectDetectionTracks, AgentFloodOfNewIdsStaysBounded)
{
    AgentHarness h;
    for (int frame = 0; frame < 4; ++frame)
    {
        std::string inner;
        for (int i = 0; i < 400; ++i)
            inner += xmlObject(std::to_string(frame * 400 + i), "Car");
        // The video timestamps are 1 µs apart, far below the five-second gap that clears every
        // track, so only the cap limits the count.
        h.video(1000000 + frame);
        h.metadata(xmlFrame(inner));
        EXPECT_LE(h.agent->objectTrackCount(), kMaxObjectTracks);
    }
    // The count ends exactly at the cap, not below it.
    EXPECT_EQ(h.agent->objectTrackCount(), kMaxObjectTracks);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::object_detection::test
