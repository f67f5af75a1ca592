/*
 * Turns a camera's license-plate notifications into host object metadata and best shots for one
 * device channel. Custom metadata packets arrive through pushCustomMetadataPacket; once a video
 * frame has given a timestamp, handleMetadata filters them by topic and, under the mutex,
 * parseMetadataPacket reads the XML while parseNotifyMessagePacket checks the topic and channel,
 * then readSimpleItems and readElementItems fill one object and its attribute map. Each plate gets
 * a track id in m_trackId that its best shot shares. Attributes are attached only while
 * applyReceivedSettings has enabled them, and the object packet is delivered before its best
 * shots.
 */
#include "device_agent.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

#include <tinyxml2.h>

#include <nx/kit/debug.h>
#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/device_connection.h>
#include <nx/vms_server_plugins/analytics/common/host_boundary.h>
#include <nx/vms_server_plugins/analytics/common/host_text.h>
#include <nx/vms_server_plugins/analytics/common/notification_envelope.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>

#include "ini.h"

namespace nx::vms_server_plugins::analytics::lpr {

using namespace nx::sdk;
using namespace nx::sdk::analytics;
using tinyxml2::XMLElement;

namespace {

constexpr char kImageFormatJpeg[] = "image/jpeg";
// Given to colors and orientations outside the manifest's lists, and to a missing vehicle type.
constexpr char kOther[] = "Other";
constexpr char kUnknown[] = "Unknown";
constexpr char kBrandUnknown[] = "Brand_Unknown";
constexpr char kMulticolor[] = "Multicolor";
constexpr char kItasha[] = "Itasha";

// Label, VehicleOrientation and VehicleType are enums and VehicleColor a color type, so colorValue
// and the orientation rule map values outside these lists to Other.
constexpr char kManifest[] =
    R"({"capabilities": "disableStreamSelection", )"
    R"("supportedTypes": [{"objectTypeId": "Brisal.LicensePlate", "attributes": ["PlateNumber", "Label", )"
    R"("VehicleColor", "VehicleOrientation", "VehicleType", "VehicleBrand"]}], )"
    R"("typeLibrary": {"objectTypes": [{"id": "Brisal.LicensePlate", "name": "LicensePlate", "attributes": [)"
    R"({"type": "String", "name": "PlateNumber"}, )"
    R"({"type": "Enum", "subtype": "LPR.Label", "name": "Label"}, )"
    R"({"type": "Color", "subtype": "LPR.Color", "name": "VehicleColor"}, )"
    R"({"type": "Enum", "subtype": "LPR.VehicleOrientation", "name": "VehicleOrientation"}, )"
    R"({"type": "Enum", "subtype": "LPR.VehicleType", "name": "VehicleType"}, )"
    R"({"type": "String", "name": "VehicleBrand"}]}], )"
    R"("enumTypes": [)"
    R"({"id": "LPR.Label", "name": "Enum Type from Label", "items": ["Whitelisted", "Blacklisted", "Temporary"]}, )"
    R"({"id": "LPR.VehicleOrientation", "name": "Enum Type from VehicleOrientation", )"
    R"("items": ["Foreward", "Backward", "Other"]}, )"
    R"({"id": "LPR.VehicleType", "name": "Enum Type from VehicleType", )"
    R"("items": ["Car", "Bus", "Truck", "Motorcycle", "Other"]}], )"
    R"("colorTypes": [{"id": "LPR.Color", "name": "Color Type from VehicleColor", "items": [)"
    R"({"name": "Red", "rgb": "#FF0000"}, )"
    R"({"name": "Green", "rgb": "#00FF00"}, )"
    R"({"name": "Blue", "rgb": "#0000FF"}, )"
    R"({"name": "White", "rgb": "#FFFFFF"}, )"
    R"({"name": "Black", "rgb": "#000000"}, )"
    R"({"name": "Yellow", "rgb": "#FFFF00"}, )"
    R"({"name": "Grey", "rgb": "#808080"}, )"
    R"({"name": "Purple", "rgb": "#800080"}, )"
    R"({"name": "Pink", "rgb": "#FFC0CB"}, )"
    R"({"name": "Brown", "rgb": "#A52A2A"}, )"
    R"({"name": "Cyan", "rgb": "#00FFFF"}, )"
    R"({"name": "Orange", "rgb": "#FFA500"}, )"
    R"({"name": "Silvery", "rgb": "#C0C0C0"}, )"
    R"({"name": "Beige", "rgb": "#F5F5DC"}, )"
    R"({"name": "Golden", "rgb": "#FFD700"}, )"
    R"({"name": "Other", "rgb": "#3D3B4F"}]}]}})";

bool sameName(const char* a, const char* b)
{
    return compareNodeName(a, b) == 0;
}

/** The first value given for a name stays. */
void enter(AttributeMap& attributes, const char* name, std::string value)
{
    // emplace keeps an existing entry, so a VehicleColor from a simple item beats a later one from
    // an element item, since simple items are read first.
    attributes.emplace(name, std::move(value));
}

std::string colorValue(const char* value)
{
    // Multicolor and Itasha have no entry in the manifest's color list, so both become Other; any
    // other value passes through unchanged.
    return sameName(value, kMulticolor) || sameName(value, kItasha) ? kOther : value;
}

/** A camera number; text that is no number counts as 0, as the camera's firmware expects. */
double readNumber(const char* text)
{
    // Both a null text and a text such as "abc" read as 0.0.
    return text ? parseDouble(text).value_or(0.0) : 0.0;
}

/** Rounds to float without the undefined conversion of values beyond the float range. */
float toFloat(double value)
{
    // A NaN would pass through std::clamp unchanged, so it is mapped to 0 first.
    if (std::isnan(value))
        return 0.0F;
    // Infinities and out-of-range values land on plus or minus FLT_MAX.
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

/** Camera box (-1..1, y up) to the host's box (0..1, y down); missing values stay -1. */
Rect boxFromRectangle(const XMLElement* rectangle)
{
    // Each field is set only when its attribute exists; width and height take left and top as 0
    // when those are missing.
    Rect box(-1.0F, -1.0F, -1.0F, -1.0F);
    double left = 0.0;
    double top = 0.0;
    if (const char* text = getAttributeValue(rectangle, kXmlLeft))
    {
        left = readNumber(text);
        // For example, left -0.5 gives x = (-0.5 + 1) * 0.5 = 0.25.
        box.x = toFloat(left + 1.0) * 0.5F;
    }
    if (const char* text = getAttributeValue(rectangle, kXmlTop))
    {
        top = readNumber(text);
        // y is flipped: top 0.5 gives (1 - 0.5) * 0.5 = 0.25.
        box.y = toFloat(1.0 - top) * 0.5F;
    }
    if (const char* text = getAttributeValue(rectangle, kXmlRight))
        box.width = toFloat(readNumber(text) - left) * 0.5F;
    if (const char* text = getAttributeValue(rectangle, kXmlBottom))
        box.height = toFloat(top - readNumber(text)) * 0.5F;
    return box;
}

/**
 * The image of a base64 text, decoded in one pass straight into the buffer the best shot keeps;
 * empty when it would be larger than kMaxBestShotImageBytes (reported through decodedSize).
 */
std::optional<std::vector<char>> decodeImage(std::string_view encoded, std::size_t& decodedSize)
{
    std::size_t bound = base64DecodedSizeBound(encoded.size());
    if (bound > kMaxBestShotImageBytes)
    {
        // Only a text this long can be too large: then count what its decodable beginning gives.
        const std::size_t characters = base64PrefixLength(encoded);
        // Each full group of four characters gives three bytes, and a tail of two or three gives
        // one or two: 10 characters give 2 * 3 + 1 = 7 bytes.
        decodedSize = characters / 4 * 3 + (characters % 4 >= 2 ? characters % 4 - 1 : 0);
        if (decodedSize > kMaxBestShotImageBytes)
            return std::nullopt;
        // Only the decodable beginning is decoded, with a bound recomputed for its length.
        encoded = encoded.substr(0, characters);
        bound = base64DecodedSizeBound(characters);
    }
    // The buffer is sized by the upper bound, then shrunk to the byte count base64_decode reports.
    std::vector<char> image(bound);
    decodedSize = base64_decode(encoded, image.data());
    image.resize(decodedSize);
    return image;
}

const char* elementText(const XMLElement* element)
{
    return element ? element->GetText() : nullptr;
}

// The file's base name, computed at compile time, prefixes this file's log and boundary messages.
constexpr std::string_view kLogPrefix = nx::kit::debug::fileBaseName(__FILE__);

/** The element named name inside item, or item itself when it holds none. */
const XMLElement* innerOrSelf(const XMLElement* item, const char* name)
{
    const XMLElement* inner = findChildElement(item, name);
    return inner ? inner : item;
}

/** The element's text under name, logged with label; fallback when it has none. */
void enterText(AttributeMap& attributes, const char* name, const XMLElement* element, const char* label,
    const char* fallback)
{
    // The label and text are logged only when text exists; the fallback is entered without a log
    // line.
    if (const char* text = elementText(element))
    {
        NX_PRINT << label << text;
        enter(attributes, name, text);
    }
    else
    {
        enter(attributes, name, fallback);
    }
}

/** A simple item that names a plate attribute; false when the name is none of them. */
bool enterSimpleAttribute(AttributeMap& attributes, const char* name, const char* value)
{
    // The label may arrive under either of two names and is always stored as kXmlLabel.
    if (sameName(name, kAttrPlateNumber))
    {
        enter(attributes, kAttrPlateNumber, value);
        NX_PRINT << "PlateNumber:" << value;
    }
    else if (sameName(name, kXmlLabel) || sameName(name, kAttrLicensePlateLabel))
    {
        enter(attributes, kXmlLabel, value);
        NX_PRINT << "Label:" << value;
    }
    else if (sameName(name, kAttrVehicleColor))
    {
        enter(attributes, kAttrVehicleColor, colorValue(value));
        // The log shows the camera's own value, before the Multicolor and Itasha mapping.
        NX_PRINT << "VehicleColor:" << value;
    }
    else if (sameName(name, kAttrVehicleOrientation))
    {
        // Unknown becomes Other, because the manifest's orientation list has no Unknown.
        enter(attributes, kAttrVehicleOrientation, sameName(value, kUnknown) ? kOther : value);
        NX_PRINT << "VehicleOrientation:" << value;
    }
    else
    {
        // Unrecognized names are skipped; readSimpleItems ignores this result.
        return false;
    }
    return true;
}

void enterVehicleColor(AttributeMap& attributes, const XMLElement* item)
{
    // The color name sits three levels down, under the color element and its cluster.
    const XMLElement* colorName = findChildElement(
        findChildElement(findChildElement(item, kAttrColor), kAttrColorCluster), kAttrColorName);
    if (const char* color = elementText(colorName))
    {
        enter(attributes, kAttrVehicleColor, colorValue(color));
        NX_PRINT << "VehicleColor:" << color;
    }
}

/** The best shot of a plate: the image of the last simple item when it is one, else the frame. */
Ptr<ObjectTrackBestShotPacket> makeBestShot(const Uuid& trackId, int64_t timestampUs, const ItemText& lastItem)
{
    // Starts as a whole-frame box from (0, 0) to (1, 1) with no image.
    auto bestShot = makeRefCounted<ObjectTrackBestShotPacket>(trackId, timestampUs, Rect(0.0F, 0.0F, 1.0F, 1.0F));
    if (!lastItem.is(kXmlImage))
        return bestShot;
    std::size_t imageSize = 0;
    if (auto image = decodeImage(lastItem.value, imageSize))
    {
        // With an image the box is set to -1 in every field, the same values boxFromRectangle
        // leaves unset.
        bestShot->setBoundingBox(Rect(-1.0F, -1.0F, -1.0F, -1.0F));
        bestShot->setImageData(std::move(*image));
        bestShot->setImageDataFormat(kImageFormatJpeg);
    }
    else
    {
        // Kept as a whole-frame best shot without the image.
        NX_PRINT << "Best shot image of " << imageSize << " bytes dropped: larger than "
            << kMaxBestShotImageBytes << " bytes";
    }
    return bestShot;
}

} // namespace

// Host, port and scheme are parsed only to reach the channel; without device info m_channel keeps
// its initial value.
DeviceAgent::DeviceAgent(const IDeviceInfo* deviceInfo):
    ConsumingDeviceAgent(deviceInfo, ini().enableOutput, std::string())
{
    // Only the channel is kept: notifications for other channels of the same device are dropped.
    std::string host;
    int port = 0;
    bool isHttps = false;
    if (deviceInfo)
        parseDeviceUrl(deviceInfo->url(), host, port, isHttps, m_channel);
}

DeviceAgent::~DeviceAgent() = default;

std::string DeviceAgent::manifestString() const
{
    return kManifest;
}

bool DeviceAgent::attributesEnabled() const
{
    // m_attributesEnabled is written by applyReceivedSettings and read during parsing, so each
    // access takes the mutex.
    MutexLock lock(m_mutex);
    return m_attributesEnabled;
}

bool DeviceAgent::pushCompressedVideoFrame(const CompressedVideoPacket* packet)
{
    // Frames only record their timestamp, which later metadata packets and their objects are
    // stamped with.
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
    // The handling runs inside hostBoundary, with false given as the result to use when it fails.
    return hostBoundary({kLogPrefix, "pushCustomMetadataPacket"},
        [&] { return handleMetadata(*packet); }, false);
}

bool DeviceAgent::handleMetadata(const CustomMetadataPacket& packet)
{
    // Until the first video frame there is no timestamp, so metadata is dropped while still
    // reporting success.
    if (m_lastVideoFrameTimestampUs.load() == 0)
        return true;

    const char* data = packet.data();
    const int size = packet.dataSize();
    if (!data || size <= 0)
        return true;

    // The text ends at its size or at its first zero, whichever comes first.
    std::string_view text(data, static_cast<std::size_t>(size));
    // For example, a 20-byte packet with a zero at byte 12 is searched for the topic only in its
    // first 12 bytes.
    text = text.substr(0, text.find('\0'));
    // A plain text search for the topic skips XML parsing of every other notification.
    if (text.find(kTopicLicensePlate) == std::string_view::npos)
        return true;

    // The lock covers parsing, which reads m_attributesEnabled and sets m_trackId, and also covers
    // delivery.
    MutexLock lock(m_mutex);
    BestShotList bestShots;
    auto objects = parseMetadataPacket(data, size, m_lastVideoFrameTimestampUs.load(), bestShots);
    if (objects)
    {
        // The object packet goes first, then each best shot in the order it was parsed.
        deliverMetadataPacket(std::move(objects));
        for (auto& bestShot: bestShots)
            deliverMetadataPacket(std::move(bestShot));
    }
    // Success is reported even when nothing was parsed; such a notification is simply dropped.
    return true;
}

Ptr<ObjectMetadataPacket> DeviceAgent::parseMetadataPacket(
    const char* text, int length, int64_t timestampUs, BestShotList& bestShots)
{
    if (!text || length < 0)
        return nullptr;

    // Entities are decoded, and whitespace inside texts is kept as sent.
    tinyxml2::XMLDocument document(/*processEntities*/ true, tinyxml2::PRESERVE_WHITESPACE);
    const XMLElement* notification = eventNotification(readMetadataEvent(
        document, text, static_cast<std::size_t>(length), {kLogPrefix, 295, 302}));
    if (!notification)
        return nullptr;

    const ObjectList objects =
        parseNotifyMessagePacket(m_channel, notification, m_attributesEnabled, timestampUs, bestShots);

    // A packet is built even when objects is empty, so an off-topic or other-channel notification
    // still yields an empty packet stamped with the frame time.
    auto packet = makeRefCounted<ObjectMetadataPacket>();
    packet->setTimestampUs(timestampUs);
    for (const auto& object: objects)
        packet->addItem(object);
    return packet;
}

void DeviceAgent::startTrack(ObjectMetadata& object)
{
    // A new track per plate; the object and its best shot always share it, and it is never null.
    m_trackId = makeRandomUuid();
    object.setTrackId(m_trackId);
}

ObjectList DeviceAgent::parseNotifyMessagePacket(
    int channel,
    const XMLElement* notification,
    bool attributesEnabled,
    int64_t timestampUs,
    BestShotList& bestShots)
{
    if (!notificationTopic(notification, kLogPrefix, kTopicLicensePlate))
        return {};
    const XMLElement* message = notificationMessage(notification);
    if (!message)
        return {};
    // Only a channel that is present and different drops the message; a message without a channel
    // is kept.
    if (const auto sourceChannel = videoSourceChannel(message); sourceChannel && *sourceChannel != channel)
    {
        NX_PRINT << "parseNotifyMessagePacket nChannelId:" << *sourceChannel << " module.channelID:" << channel;
        return {};
    }

    auto object = makeRefCounted<ObjectMetadata>();
    const XMLElement* data = messageData(message);
    if (!data)
    {
        // Without Data the object is still returned on a new track, with no attributes and no best
        // shot.
        startTrack(*object);
        return {object};
    }

    AttributeMap attributes;
    // Simple items are read before element items so that their attribute values win (see enter).
    const bool hasObjectId = readSimpleItems(data, *object, attributes);
    readElementItems(data, *object, attributes);

    // The best shot comes from the last simple item; one that is cut short voids the plate.
    const XMLElement* lastItem = lastChildElement(data, kXmlSimpleItem);
    const ItemText last = itemText(lastItem);
    // A last simple item that is present but incomplete yields no object and no best shot, though
    // readSimpleItems may already have replaced m_trackId.
    if (lastItem && !last.isComplete())
        return {};

    // Without an object id the plate still gets a fresh track, so its best shot never carries the
    // previous plate's id.
    if (!hasObjectId)
        startTrack(*object);
    // The best shot is pushed whether or not attributes are enabled.
    bestShots.push_back(makeBestShot(m_trackId, timestampUs, last));

    // Attributes are always gathered but attached only while enabled.
    if (attributesEnabled)
    {
        for (const auto& [name, value]: attributes)
            object->addAttribute(makeRefCounted<Attribute>(name, hostText(value), 1.0F));
    }
    return {object};
}

bool DeviceAgent::readSimpleItems(const XMLElement* data, ObjectMetadata& object, AttributeMap& attributes)
{
    bool hasObjectId = false;
    for (const XMLElement* item = findChildElement(data, kXmlSimpleItem); item;
        item = nextSiblingElement(item))
    {
        const ItemText text = itemText(item);
        // Reading stops at the first incomplete item; the items after it are not read.
        if (!text.isComplete())
            break;
        if (sameName(text.name, kXmlObjectId))
        {
            // Several object ids each start a new track, and the last of them is kept.
            startTrack(object);
            hasObjectId = true;
        }
        else if (sameName(text.name, kXmlLikelihood))
        {
            // The likelihood becomes the confidence; an unreadable value gives 0.
            object.setConfidence(toFloat(readNumber(text.value)));
        }
        else
        {
            enterSimpleAttribute(attributes, text.name, text.value);
        }
    }
    return hasObjectId;
}

void DeviceAgent::readElementItems(const XMLElement* data, ObjectMetadata& object, AttributeMap& attributes)
{
    for (const XMLElement* item = findChildElement(data, kXmlElementItem); item;
        item = nextSiblingElement(item, kXmlElementItem))
    {
        const char* name = getAttributeValue(item, kXmlName);
        // An item without a name ends the loop, and the items after it are not read.
        if (!name)
            break;
        if (sameName(name, kAttrLicensePlateInfo))
        {
            // Only a plate-info item sets the object's type id.
            object.setTypeId(kLicensePlateObjectTypeId);
            // The plate number is read from a nested element of the same name when there is one,
            // otherwise from the item itself.
            const XMLElement* info = innerOrSelf(item, kAttrLicensePlateInfo);
            enterText(attributes, kAttrPlateNumber, findChildElement(info, kAttrPlateNumber), "PlateNumber:",
                kUnknown);
        }
        else if (sameName(name, kAttrVehicleColor))
        {
            enterVehicleColor(attributes, item);
        }
        else if (sameName(name, kAttrVehicleInfo))
        {
            const XMLElement* info = innerOrSelf(item, kAttrVehicleInfo);
            enterText(attributes, kAttrVehicleType, findChildElement(info, kXmlType), "Type:", kOther);
            enterText(attributes, kAttrVehicleBrand, findChildElement(info, kAttrBrand), "Brand:", kBrandUnknown);
        }
        else if (sameName(name, kXmlBoundingBox))
        {
            if (const XMLElement* rectangle = firstChildElement(item, kXmlRectangle))
                object.setBoundingBox(boxFromRectangle(rectangle));
        }
    }
}

SettingsResult DeviceAgent::applyReceivedSettings()
{
    return hostBoundary({kLogPrefix, "applyReceivedSettings", "settings"},
        [this]
        {
            // The settings are copied before the lock is taken; a missing switch is read from an
            // empty string.
            const SettingsMap settings = currentSettings();
            const auto it = settings.find(kSettingLprAttributesEnable);
            MutexLock lock(m_mutex);
            m_attributesEnabled = toBool(it == settings.end() ? std::string() : it->second);
            return SettingsResult();
        },
        [](const char*) { return SettingsResult(error(ErrorCode::internalError, "Settings could not be applied")); });
}

} // namespace nx::vms_server_plugins::analytics::lpr
