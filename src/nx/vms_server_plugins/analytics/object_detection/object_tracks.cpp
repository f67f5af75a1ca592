/*
 * Maps camera object ids to host track ids, keeping tracks in least-recently-used order. m_order
 * holds the entries with the most recently seen first, and m_index maps a view of each entry's own
 * id text to its list node. Splicing moves nodes without moving their strings, so the views stay
 * valid; every change must update both containers together. find looks without reordering, see and
 * insert move the entry to the front, and at the cap insert reuses the back node. The free
 * functions are the wrappers the agent calls.
 */
#include "object_tracks.h"

#include <utility>

namespace nx::vms_server_plugins::analytics::object_detection {

ObjectTrack* ObjectTrackMap::find(std::string_view objectId)
{
    const auto it = m_index.find(objectId);
    // The pointer stays valid until the entry is erased or its node is reused by eviction.
    return it == m_index.end() ? nullptr : &it->second->track;
}

ObjectTrack* ObjectTrackMap::see(std::string_view objectId)
{
    const auto it = m_index.find(objectId);
    if (it == m_index.end())
        return nullptr;
    // splice relinks the node to the front without copying it, so the index's iterator and key
    // view stay valid.
    m_order.splice(m_order.begin(), m_order, it->second);
    return &it->second->track;
}

ObjectTrack& ObjectTrackMap::insert(std::string objectId, ObjectTrack track)
{
    // A known id keeps its node and key; only the track is replaced, and the passed objectId is
    // discarded.
    if (const auto known = m_index.find(objectId); known != m_index.end())
    {
        m_order.splice(m_order.begin(), m_order, known->second);
        known->second->track = std::move(track);
        return known->second->track;
    }

    // Reserved once, for the cap plus one, so that inserts up to the cap do not rehash.
    if (m_index.empty())
        m_index.reserve(kMaxObjectTracks + 1);
    if (m_index.size() >= kMaxObjectTracks)
    {
        // The least recently seen track's node is reused for the new one.
        const auto oldest = std::prev(m_order.end());
        // The key is erased first because it views oldest->objectId, which is overwritten on the
        // next line.
        m_index.erase(std::string_view(oldest->objectId));
        // For example, at 1000 tracks, inserting "x" evicts the back entry and its node now holds
        // "x".
        oldest->objectId = std::move(objectId);
        oldest->track = std::move(track);
        m_order.splice(m_order.begin(), m_order, oldest);
    }
    else
    {
        m_order.push_front(Entry{std::move(objectId), std::move(track)});
    }
    // The key views the string stored in the front node, not the parameter that was moved from.
    m_index.emplace(std::string_view(m_order.front().objectId), m_order.begin());
    return m_order.front().track;
}

void ObjectTrackMap::erase(std::string_view objectId)
{
    const auto it = m_index.find(objectId);
    if (it == m_index.end())
        return;
    const auto node = it->second;
    m_index.erase(it); //< Before the node that holds the key's text goes.
    m_order.erase(node);
}

void ObjectTrackMap::clear()
{
    m_index.clear();
    m_order.clear();
}

nx::sdk::Uuid getOrCreateTrackId(ObjectTrackMap& tracks, std::string objectId, std::string& storedTypeId)
{
    if (const ObjectTrack* known = tracks.see(objectId))
    {
        // Copies the stored type id; it is empty until updateTrackId sets one.
        storedTypeId = known->typeId;
        return known->trackId;
    }
    // A new object gets a random track id and an empty type id, as the most recently seen entry.
    return tracks.insert(std::move(objectId), ObjectTrack{nx::sdk::makeRandomUuid(), std::string()}).trackId;
}

void updateTrackId(ObjectTrackMap& tracks, std::string objectId, std::string typeId)
{
    // Uses find rather than see, so storing a type does not change the order of recency.
    if (ObjectTrack* known = tracks.find(objectId))
        known->typeId = std::move(typeId);
}

void removeTrackId(ObjectTrackMap& tracks, std::string objectId)
{
    // An unknown id leaves the map unchanged.
    tracks.erase(objectId);
}

} // namespace nx::vms_server_plugins::analytics::object_detection
