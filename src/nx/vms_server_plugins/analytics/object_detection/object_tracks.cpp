#include "object_tracks.h"

namespace nx::vms_server_plugins::analytics::object_detection {

namespace {

/** nowUs - lastSeenUs > kObjectTrackLifetimeUs, without signed overflow. */
bool isExpired(int64_t lastSeenUs, int64_t nowUs)
{
    if (lastSeenUs >= nowUs)
        return false;
    // The true difference is positive and fits in 64 unsigned bits.
    const uint64_t age = static_cast<uint64_t>(nowUs) - static_cast<uint64_t>(lastSeenUs);
    return age > static_cast<uint64_t>(kObjectTrackLifetimeUs);
}

void makeRoom(ObjectTrackMap& tracks)
{
    while (!tracks.empty() && tracks.size() >= kMaxObjectTracks)
    {
        auto oldest = tracks.begin();
        for (auto it = tracks.begin(); it != tracks.end(); ++it)
        {
            if (it->second.lastSeenUs < oldest->second.lastSeenUs)
                oldest = it;
        }
        tracks.erase(oldest);
    }
}

} // namespace

nx::sdk::Uuid getOrCreateTrackId(
    ObjectTrackMap& tracks, std::string objectId, std::string& storedTypeId, int64_t nowUs)
{
    if (const auto it = tracks.find(objectId); it != tracks.end())
    {
        storedTypeId = it->second.typeId;
        it->second.lastSeenUs = nowUs;
        return it->second.trackId;
    }
    makeRoom(tracks);
    const nx::sdk::Uuid trackId = nx::sdk::makeRandomUuid();
    tracks.emplace(std::move(objectId), ObjectTrack{trackId, std::string(), nowUs});
    return trackId;
}

void updateTrackId(ObjectTrackMap& tracks, std::string objectId, std::string typeId)
{
    if (const auto it = tracks.find(objectId); it != tracks.end())
        it->second.typeId = std::move(typeId);
}

void removeTrackId(ObjectTrackMap& tracks, std::string objectId)
{
    tracks.erase(objectId);
}

void dropExpiredTracks(ObjectTrackMap& tracks, int64_t nowUs)
{
    for (auto it = tracks.begin(); it != tracks.end();)
    {
        if (isExpired(it->second.lastSeenUs, nowUs))
        {
            it = tracks.erase(it);
            continue;
        }
        if (it->second.lastSeenUs > nowUs)
            it->second.lastSeenUs = nowUs;
        ++it;
    }
}

} // namespace nx::vms_server_plugins::analytics::object_detection
