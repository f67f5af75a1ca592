#pragma once

// Camera object ids mapped to lasting host track ids.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include <nx/sdk/uuid.h>

namespace nx::vms_server_plugins::analytics::object_detection {

struct ObjectTrack
{
    nx::sdk::Uuid trackId;
    /** Type id of the object in the last frame that named it. */
    std::string typeId;
    /** Timestamp of the last frame that named the object; lets forgotten objects expire. */
    int64_t lastSeenUs = 0;
};

/** Keyed by the camera's object id as written: "7" and "07" are two objects. */
using ObjectTrackMap = std::map<std::string, ObjectTrack>;

/**
 * A camera that never deletes its objects must not grow the map without end: tracks not
 * named for this long are dropped, and the map never holds more than kMaxObjectTracks.
 */
inline constexpr int64_t kObjectTrackLifetimeUs = 5000000;
inline constexpr std::size_t kMaxObjectTracks = 1000;

/**
 * The track id of the object. A new object gets a new random id, with an empty stored type id;
 * a known one copies its stored type id into storedTypeId. Either way the track is marked seen
 * at nowUs. At the size limit the least recently seen track makes room.
 */
nx::sdk::Uuid getOrCreateTrackId(
    ObjectTrackMap& tracks, std::string objectId, std::string& storedTypeId, int64_t nowUs = 0);

/** Stores the type id of a known object; unknown ids are not inserted. */
void updateTrackId(ObjectTrackMap& tracks, std::string objectId, std::string typeId);

void removeTrackId(ObjectTrackMap& tracks, std::string objectId);

/**
 * Drops the tracks last seen more than kObjectTrackLifetimeUs before nowUs. A track stamped
 * after nowUs (the video clock went back) counts as seen at nowUs.
 */
void dropExpiredTracks(ObjectTrackMap& tracks, int64_t nowUs);

} // namespace nx::vms_server_plugins::analytics::object_detection
