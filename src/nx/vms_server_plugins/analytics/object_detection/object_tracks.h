#pragma once

// Camera object ids mapped to lasting host track ids.

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nx/sdk/uuid.h>

namespace nx::vms_server_plugins::analytics::object_detection {

struct ObjectTrack
{
    nx::sdk::Uuid trackId;
    /** Type id of the object in the last frame that named it. */
    std::string typeId;
};

/**
 * A camera that never deletes its objects must not grow the map without end: past this many
 * tracks the least recently seen one makes room. Nothing else expires a track.
 */
inline constexpr std::size_t kMaxObjectTracks = 1000;

/**
 * Longest object id a track is kept for; the agent drops objects with longer ids, so the map
 * holds at most kMaxObjectTracks * kMaxObjectIdBytes bytes of ids.
 */
inline constexpr std::size_t kMaxObjectIdBytes = 256;

/**
 * Tracks keyed by the camera's object id as written ("7" and "07" are two objects), in the
 * order of their last sighting. Lookup, sighting, insertion and eviction take constant time.
 */
class ObjectTrackMap
{
public:
    ObjectTrackMap() = default;
    ObjectTrackMap(const ObjectTrackMap&) = delete;
    ObjectTrackMap& operator=(const ObjectTrackMap&) = delete;

    /** The track of the object id, null when none; does not count as a sighting. */
    ObjectTrack* find(std::string_view objectId);

    /** The track of the object id, marked as the most recently seen; null when none. */
    ObjectTrack* see(std::string_view objectId);

    /** Inserts a track as the most recently seen, evicting the least recently seen at the cap. */
    ObjectTrack& insert(std::string objectId, ObjectTrack track);

    void erase(std::string_view objectId);
    void clear();

    std::size_t size() const { return m_index.size(); }
    bool empty() const { return m_index.empty(); }
    bool contains(std::string_view objectId) const { return m_index.count(objectId) != 0; }

private:
    struct Entry
    {
        std::string objectId;
        ObjectTrack track;
    };
    /** Most recently seen first. */
    using Order = std::list<Entry>;

    Order m_order;
    /** Keys view the object ids held by m_order's nodes, which never move. */
    std::unordered_map<std::string_view, Order::iterator> m_index;
};

/**
 * The track id of the object. A new object gets a new random id, with an empty stored type id;
 * a known one copies its stored type id into storedTypeId. Either way the track becomes the
 * most recently seen.
 */
nx::sdk::Uuid getOrCreateTrackId(ObjectTrackMap& tracks, std::string objectId, std::string& storedTypeId);

/** Stores the type id of a known object; unknown ids are not inserted. */
void updateTrackId(ObjectTrackMap& tracks, std::string objectId, std::string typeId);

void removeTrackId(ObjectTrackMap& tracks, std::string objectId);

} // namespace nx::vms_server_plugins::analytics::object_detection
