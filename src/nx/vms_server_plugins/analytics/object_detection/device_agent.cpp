/*
 * Turns camera metadata text into tracked person, face and vehicle objects, stamped with the
 * latest video frame's timestamp. pushCompressedVideoFrame only records that timestamp.
 * pushCustomMetadataPacket drops metadata until a frame has arrived, cuts each packet at its first
 * zero byte, keeps only object-detection text and parses it as XML under m_mutex. Each Object
 * element of a VideoAnalytics frame gets a type id from kClassMappings and the three settings
 * switches, a track id from m_objectTracks keyed by the camera's object id, and a whole-frame
 * best-shot packet. Tracks leave the map through ObjectTree Delete entries, through frames that
 * list neither objects nor a tree, or after a gap of over five seconds between video and object
 * frames.
 */
#include "device_agent.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <string_view>

#include <nx/kit/debug.h>
#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/host_boundary.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>

#include "ini.h"
#include "object_types.h"

namespace nx::vms_server_plugins::analytics::object_detection {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

constexpr char kDeviceAgentManifest[] = R"json({
    "capabilities": "disableStreamSelection",
    "supportedTypes": [
        {
            "objectTypeId": "AI.Person"
        },
        {
            "objectTypeId": "AI.Face"
        },
        {
            "objectTypeId": "AI.Vehicle"
        }
    ]
}
)json";

constexpr std::string_view kLogPrefix = nx::kit::debug::fileBaseName(__FILE__);

// Video more than 0.5 s ahead of the last object frame is only logged; see parseMetadataPacket.
constexpr int64_t kStaleLogThresholdUs = 500000;
// Beyond a 5 s gap every track is dropped, so earlier camera object ids are no longer in the map.
constexpr int64_t kClearAllThresholdUs = 5000000;
// Used only to print the log's timestamps in seconds.
constexpr int64_t kUsPerSecond = 1000000;

// Which of the three settings switches governs a camera class.
enum class ClassSwitch { person, face, vehicle };

struct ClassMapping
{
    const char* className;
    const char* typeId;
    ClassSwitch classSwitch;
};

// typeIdForClass searches this in order, and the first equal name wins. Several camera names share
// one switch: both person names answer to m_personEnabled, and all vehicle names answer to
// m_vehicleEnabled.
constexpr ClassMapping kClassMappings[] = {
    {kClassHuman, kObjectTypePerson, ClassSwitch::person},
    {kClassPerson, kObjectTypePerson, ClassSwitch::person},
    {kClassHumanFace, kObjectTypeFace, ClassSwitch::face},
    {kClassFace, kObjectTypeFace, ClassSwitch::face},
    {kClassVehicle, kObjectTypeVehicle, ClassSwitch::vehicle},
    {kClassMotorcycle, kObjectTypeMotorcycle, ClassSwitch::vehicle},
    {kClassCar, kObjectTypeCar, ClassSwitch::vehicle},
    {kClassBus, kObjectTypeBus, ClassSwitch::vehicle},
    {kClassTruck, kObjectTypeTruck, ClassSwitch::vehicle},
};

/** a > b + margin for a positive margin, without signed overflow. */
bool isLaterBy(int64_t a, int64_t b, int64_t margin)
{
    // If b + margin would exceed INT64_MAX, a cannot be larger, so the answer is false without
    // computing the sum. For example, b = INT64_MAX - 100 with margin 500000 gives false.
    if (b > std::numeric_limits<int64_t>::max() - margin)
        return false;
    return a > b + margin;
}

/** The packet's text: up to its size or its first zero byte, whichever comes first. */
std::string_view packetText(const CustomMetadataPacket& packet)
{
    const char* data = packet.data();
    const int size = packet.dataSize();
    // Null data or a size of zero or less yields an empty view, which handleMetadata ignores.
    if (!data || size <= 0)
        return {};
    const auto length = static_cast<size_t>(size);
    // The text stops at an embedded zero: data "ab\0cd" with size 5 gives "ab", of length 2.
    const void* zero = std::memchr(data, '\0', length);
    return std::string_view(data, zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : length);
}

bool isObjectMetadataText(std::string_view text)
{
    // Either marker anywhere in the text is enough; nothing is parsed here.
    return text.find(kXmlFrame) != std::string_view::npos
        || text.find(kTopicObjectDetection) != std::string_view::npos;
}

/**
 * A camera extent halved. Coordinates far outside the camera's -1..1 can make a difference
 * overflow: the host gets the largest finite extent instead of an infinite one.
 */
float halfExtent(float difference)
{
    // Clamping turns an infinite difference into plus or minus FLT_MAX before halving. Right 1 and
    // left -1 give 2, halved to width 1, the whole frame.
    return std::clamp(difference, -FLT_MAX, FLT_MAX) * 0.5F;
}

/** An attribute read as queryFloatAttribute reads it: false when it is missing. */
bool readCoordinate(const char* text, float& value)
{
    if (!text)
        return false;
    // A text that is no number still counts as present and reads as 0.
    value = parseFloat(text).value_or(0.0F);
    return true;
}

/** Camera box: -1..1 with the vertical axis up; host box: 0..1 from the top-left corner. */
Rect boxFromCamera(const tinyxml2::XMLElement* boundingBox)
{
    // One lookup fills texts in left, top, right, bottom order, matching the indices used below.
    static constexpr const char* kCoordinates[] = {kXmlLeft, kXmlTop, kXmlRight, kXmlBottom};
    const char* texts[std::size(kCoordinates)];
    getAttributeValues(boundingBox, kCoordinates, texts, std::size(kCoordinates));

    // Each field whose attribute is missing keeps -1 in the host box.
    Rect box(-1.0F, -1.0F, -1.0F, -1.0F);
    float left = 0.0F;
    float top = 0.0F;
    float right = 0.0F;
    float bottom = 0.0F;
    if (readCoordinate(texts[0], left))
    {
        NX_PRINT << "x:" << left;
        // Shifts -1..1 onto 0..1: left -1 gives x 0, and left 0 gives x 0.5.
        box.x = (left + 1.0F) * 0.5F;
    }
    if (readCoordinate(texts[1], top))
    {
        NX_PRINT << "y:" << top;
        // Flips the axis: camera top 1 becomes host y 0, and top 0 becomes y 0.5.
        box.y = (1.0F - top) * 0.5F;
    }
    if (readCoordinate(texts[2], right))
    {
        NX_PRINT << "right:" << right;
        // Uses left even when its attribute was missing, in which case left stays 0.
        box.width = halfExtent(right - left);
    }
    if (readCoordinate(texts[3], bottom))
    {
        NX_PRINT << "bottom:" << bottom;
        // Top minus bottom, because the camera's vertical axis points up: top 1 and bottom -1 give
        // height 1.
        box.height = halfExtent(top - bottom);
    }
    NX_PRINT << "x:" << box.x << "y:" << box.y << "width:" << box.width << "boundingBox.Height" << box.height;
    return box;
}

/** Like atof, but locale-free and without exceptions: a text that is no number gives 0. */
float likelihoodValue(const char* text)
{
    // A null text parses as empty and gives 0.
    return parseFloat(text ? std::string_view(text) : std::string_view()).value_or(0.0F);
}

} // namespace

DeviceAgent::DeviceAgent(const IDeviceInfo* deviceInfo):
    ConsumingDeviceAgent(deviceInfo, ini().enableOutput, std::string())
{
}

DeviceAgent::~DeviceAgent() = default;

std::string DeviceAgent::manifestString() const
{
    return kDeviceAgentManifest;
}

bool DeviceAgent::pushCompressedVideoFrame(const CompressedVideoPacket* packet)
{
    // A nonzero timestamp here is what lets handleMetadata start passing metadata on.
    if (packet)
        m_lastVideoFrameTimestampUs.store(packet->timestampUs());
    return true;
}

bool DeviceAgent::pushCustomMetadataPacket(const CustomMetadataPacket* packet)
{
    if (!packet)
    {
        NX_PRINT << "ERROR: Received Custom Metadata packet, contrary to streamTypeFilter in Manifest.";
        return false;
    }
    // A failure inside handleMetadata reaches the host as false, the fallback given to
    // hostBoundary.
    return hostBoundary({kLogPrefix, "pushCustomMetadataPacket"}, [this, packet] { return handleMetadata(*packet); },
        false);
}

bool DeviceAgent::handleMetadata(const CustomMetadataPacket& packet)
{
    // Before any video frame has set a timestamp, metadata is answered with true and discarded.
    if (m_lastVideoFrameTimestampUs.load() == 0)
        return true;
    const std::string_view text = packetText(packet);
    if (text.empty() || !isObjectMetadataText(text))
        return true;

    // The cheap filters above run without the lock; parsing and the track map need it.
    MutexLock lock(m_mutex);
    // Read again under the lock, so the packet carries the newest frame time rather than the value
    // checked above.
    const int64_t timestampUs = m_lastVideoFrameTimestampUs.load();
    MetadataPacketList extraPackets;
    auto objectPacket = parseMetadataPacket(text.data(), static_cast<int>(text.size()), timestampUs, extraPackets);
    // The object packet goes to the host before the best-shot packets collected while parsing.
    if (objectPacket)
        deliverMetadataPacket(std::move(objectPacket));
    for (auto& extraPacket: extraPackets)
        deliverMetadataPacket(std::move(extraPacket));
    return true;
}

SettingsResult DeviceAgent::applyReceivedSettings()
{
    // A failure leaves the switches as they were; the host is answered with success all the same.
    return hostBoundary({kLogPrefix, "applyReceivedSettings", "settings"},
        [this]
        {
            // Read before locking: the base's settings copy has a lock of its own.
            const SettingsMap settings = currentSettings();
            // A switch is on only when its setting is present and toBool reads it as true; a
            // missing setting turns that class off.
            const auto flag =
                [&settings](const char* name)
                {
                    const auto it = settings.find(name);
                    return it != settings.end() && toBool(it->second);
                };
            const bool person = flag(kSettingAiPersonEnable);
            const bool face = flag(kSettingAiFaceEnable);
            const bool vehicle = flag(kSettingAiVehicleEnable);

            // All three switches change under one lock, so typeIdForClass never sees a mix of old
            // and new values.
            MutexLock lock(m_mutex);
            m_personEnabled = person;
            m_faceEnabled = face;
            m_vehicleEnabled = vehicle;
            return SettingsResult();
        },
        SettingsResult());
}

std::size_t DeviceAgent::objectTrackCount() const
{
    // The lock is needed because metadata parsing changes the map.
    MutexLock lock(m_mutex);
    return m_objectTracks.size();
}

Ptr<ObjectMetadataPacket> DeviceAgent::parseMetadataPacket(
    const char* text, int length, int64_t timestampUs, MetadataPacketList& extraPackets)
{
    // Null text or a negative length gives null; a length of 0 still goes on to the parser.
    if (!text || length < 0)
        return nullptr;

    // At most length bytes are parsed, so the text needs no terminating zero.
    tinyxml2::XMLDocument document(/*processEntities*/ true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text, static_cast<size_t>(length)) != tinyxml2::XML_SUCCESS)
    {
        NX_PRINT << 618 << "zq parse xml doc error!";
        return nullptr;
    }
    // The root must be the element named by kXmlMetadataStream; otherwise nothing is delivered.
    const tinyxml2::XMLElement* root = firstChildElement(&document, kXmlMetadataStream);
    if (!root)
    {
        NX_PRINT << 625 << "parse xml, no find Parameters!";
        return nullptr;
    }

    const int64_t lastVideoUs = m_lastVideoFrameTimestampUs.load();
    // Checked for every parsed document, including documents without VideoAnalytics.
    if (isLaterBy(lastVideoUs, m_lastObjectTimestampUs, kStaleLogThresholdUs))
    {
        NX_PRINT << 632 << "m_lastVideoFrameTimestampUs:" << lastVideoUs / kUsPerSecond
            << " m_lastObjectTimestampUs:" << m_lastObjectTimestampUs / kUsPerSecond;
        // Example: the last object frame is at 10 s and video is at 16 s. The 6 s gap passes both
        // thresholds, so the gap is logged and every track is dropped.
        if (isLaterBy(lastVideoUs, m_lastObjectTimestampUs, kClearAllThresholdUs))
        {
            NX_PRINT << 637 << "Clear All Object";
            m_objectTracks.clear();
        }
    }

    ObjectMetadataList objects;
    // A document without VideoAnalytics still yields an empty, timestamped packet and leaves
    // m_lastObjectTimestampUs as it was.
    if (const auto videoAnalytics = findChildElement(root, kXmlVideoAnalytics))
    {
        const auto frame = findChildElement(videoAnalytics, kXmlFrame);
        // VideoAnalytics without a Frame yields null, so nothing is delivered.
        if (!frame)
            return nullptr;
        objects = parseVideoAnalyticsPacket(frame, timestampUs, extraPackets);
        // Any frame restarts the stale-track clock, even one that produced no objects.
        m_lastObjectTimestampUs = timestampUs;
    }

    auto packet = makeRefCounted<ObjectMetadataPacket>();
    packet->setTimestampUs(timestampUs);
    for (auto& object: objects)
        packet->addItem(std::move(object));
    return packet;
}

DeviceAgent::ObjectMetadataList DeviceAgent::parseVideoAnalyticsPacket(
    const tinyxml2::XMLElement* frame, int64_t timestampUs, MetadataPacketList& extraPackets)
{
    ObjectMetadataList objects;
    // Only the first Object child is found by name; the loop then walks every later sibling
    // element.
    const tinyxml2::XMLElement* element = findChildElement(frame, kXmlObject);
    if (!element)
    {
        // A frame without objects either carries deletions or drops all tracks.
        if (const auto objectTree = findChildElement(frame, kXmlObjectTree))
        {
            applyDeletes(objectTree);
        }
        else
        {
            NX_PRINT << "parseVideoAnalyticsPacket fail! ";
            m_objectTracks.clear();
        }
        return objects;
    }

    for (; element; element = element->NextSiblingElement())
    {
        // A fresh object for each element; skipped or stopping elements just release it.
        auto object = makeRefCounted<ObjectMetadata>();
        const ObjectReading reading = readObject(element, *object);
        // Stop ends the frame, but the objects read before it are kept and delivered.
        if (reading == ObjectReading::stop)
            break;
        if (reading == ObjectReading::skip)
            continue;
        // Each delivered object gets a best shot covering the whole frame, at its object packet's
        // timestamp.
        extraPackets.push_back(makeRefCounted<ObjectTrackBestShotPacket>(
            object->trackId(), timestampUs, Rect(0.0F, 0.0F, 1.0F, 1.0F)));
        objects.push_back(std::move(object));
    }
    return objects;
}

DeviceAgent::ObjectReading DeviceAgent::readObject(const tinyxml2::XMLElement* element, ObjectMetadata& object)
{
    // A missing Appearance, bounding box, type or object id ends the frame's loop. An unmapped or
    // disabled class, or an over-long id, only skips this element.
    const auto appearance = findChildElement(element, kXmlAppearance);
    if (!appearance)
        return ObjectReading::stop;
    const auto shape = findChildElement(appearance, kXmlShape);
    const auto objectClass = findChildElement(appearance, kXmlClass);
    const auto boundingBox = findChildElement(shape, kXmlBoundingBox);
    if (!boundingBox)
    {
        NX_PRINT << "parse xml, no find BoundingBox!";
        return ObjectReading::stop;
    }
    // The box is set before the type checks; for a skipped element it is discarded with the
    // object.
    object.setBoundingBox(boxFromCamera(boundingBox));

    const auto type = findChildElement(objectClass, kXmlType);
    if (!type)
    {
        NX_PRINT << "parse xml, no find Type!";
        return ObjectReading::stop;
    }
    // Empty when the class is not in kClassMappings or its switch is off.
    std::string typeId = typeIdForClass(type->GetText());
    if (typeId.empty())
        return ObjectReading::skip;
    // Without a likelihood attribute, the confidence stays as ObjectMetadata left it.
    if (const char* likelihood = getAttributeValue(type, kXmlLikelihood))
        object.setConfidence(likelihoodValue(likelihood));

    const char* objectId = getAttributeValue(element, kXmlObjectId);
    if (!objectId)
    {
        NX_PRINT << "parse xml, no find ObjectId!";
        return ObjectReading::stop;
    }
    // The track map keeps ids: a camera's id of any length would make its memory the camera's.
    if (const std::size_t idBytes = std::strlen(objectId); idBytes > kMaxObjectIdBytes)
    {
        NX_PRINT << "Object with an id of " << idBytes << " bytes dropped: longer than " << kMaxObjectIdBytes
            << " bytes";
        return ObjectReading::skip;
    }

    std::string storedTypeId;
    // storedTypeId receives the type id kept for this camera object id; it is only used to choose
    // the log line below.
    const Uuid trackId = getOrCreateTrackId(m_objectTracks, objectId, storedTypeId);
    if (storedTypeId.empty())
        NX_PRINT << "Frame New strTrackId:" << objectId << " ObjectId:" << typeId;
    else
        NX_PRINT << "Frame strTrackId:" << objectId << " strObjectId:" << storedTypeId;
    // This frame's type id replaces the stored one, so a class change for one object id is
    // followed from now on.
    storedTypeId = std::move(typeId);
    updateTrackId(m_objectTracks, objectId, storedTypeId);

    object.setTrackId(trackId);
    object.setTypeId(std::move(storedTypeId));
    return ObjectReading::taken;
}

void DeviceAgent::applyDeletes(const tinyxml2::XMLElement* objectTree)
{
    // Starts at the first Delete child, then visits every later sibling. Each element with an
    // object id loses its track; elements without one are passed over.
    for (auto element = findChildElement(objectTree, kXmlDelete); element; element = element->NextSiblingElement())
    {
        if (const char* objectId = getAttributeValue(element, kXmlObjectId))
        {
            NX_PRINT << "Delete Id:" << objectId;
            removeTrackId(m_objectTracks, objectId);
        }
    }
}

// Locking wrapper for callers outside the parse path; the private typeIdForClass expects m_mutex
// to be held.
std::string DeviceAgent::objectTypeIdFromClass(const char* className) const
{
    MutexLock lock(m_mutex);
    return typeIdForClass(className);
}

std::string DeviceAgent::typeIdForClass(const char* className) const
{
    // A null class name, such as a Type element with no text, maps to no type.
    if (!className)
        return std::string();
    for (const auto& mapping: kClassMappings)
    {
        if (std::strcmp(className, mapping.className) != 0)
            continue;
        // Example: with m_faceEnabled false, both face classes return empty while the person
        // classes still return their type id.
        const bool enabled = mapping.classSwitch == ClassSwitch::person ? m_personEnabled
            : mapping.classSwitch == ClassSwitch::face ? m_faceEnabled
            : m_vehicleEnabled;
        return enabled ? std::string(mapping.typeId) : std::string();
    }
    return std::string();
}

} // namespace nx::vms_server_plugins::analytics::object_detection
