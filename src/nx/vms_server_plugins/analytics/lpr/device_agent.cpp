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
#include <nx/vms_server_plugins/analytics/common/numbers.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>

#include "ini.h"

namespace nx::vms_server_plugins::analytics::lpr {

using namespace nx::sdk;
using namespace nx::sdk::analytics;
using tinyxml2::XMLElement;

namespace {

constexpr char kImageFormatJpeg[] = "image/jpeg";
constexpr char kOther[] = "Other";
constexpr char kUnknown[] = "Unknown";
constexpr char kBrandUnknown[] = "Brand_Unknown";
constexpr char kMulticolor[] = "Multicolor";
constexpr char kItasha[] = "Itasha";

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

using AttributeMap = std::map<std::string, std::string>;

bool sameName(const char* a, const char* b)
{
    return compareNodeName(a, b) == 0;
}

/** The first value given for a name stays. */
void enter(AttributeMap& attributes, const char* name, std::string value)
{
    attributes.emplace(name, std::move(value));
}

std::string colorValue(const char* value)
{
    return sameName(value, kMulticolor) || sameName(value, kItasha) ? kOther : value;
}

/** A camera number; text that is no number counts as 0, as the camera's firmware expects. */
double readNumber(const char* text)
{
    return text ? parseDouble(text).value_or(0.0) : 0.0;
}

/** Rounds to float without the undefined conversion of values beyond the float range. */
float toFloat(double value)
{
    if (std::isnan(value))
        return 0.0F;
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

/** Camera box (-1..1, y up) to the host's box (0..1, y down); missing values stay -1. */
Rect boxFromRectangle(const XMLElement* rectangle)
{
    Rect box(-1.0F, -1.0F, -1.0F, -1.0F);
    double left = 0.0;
    double top = 0.0;
    if (const char* text = getAttributeValue(rectangle, kXmlLeft))
    {
        left = readNumber(text);
        box.x = toFloat(left + 1.0) * 0.5F;
    }
    if (const char* text = getAttributeValue(rectangle, kXmlTop))
    {
        top = readNumber(text);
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
        decodedSize = characters / 4 * 3 + (characters % 4 >= 2 ? characters % 4 - 1 : 0);
        if (decodedSize > kMaxBestShotImageBytes)
            return std::nullopt;
        encoded = encoded.substr(0, characters);
        bound = base64DecodedSizeBound(characters);
    }
    std::vector<char> image(bound);
    decodedSize = base64_decode(encoded, image.data());
    image.resize(decodedSize);
    return image;
}

const char* elementText(const XMLElement* element)
{
    return element ? element->GetText() : nullptr;
}

} // namespace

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
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_attributesEnabled;
}

bool DeviceAgent::pushCompressedVideoFrame(const CompressedVideoPacket* packet)
{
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
    try
    {
        return handleMetadata(*packet);
    }
    catch (const std::exception& e)
    {
        NX_PRINT << "pushCustomMetadataPacket failed: " << e.what();
        return false;
    }
    catch (...)
    {
        NX_PRINT << "pushCustomMetadataPacket failed";
        return false;
    }
}

bool DeviceAgent::handleMetadata(const CustomMetadataPacket& packet)
{
    if (m_lastVideoFrameTimestampUs.load() == 0)
        return true;

    const char* data = packet.data();
    const int size = packet.dataSize();
    if (!data || size <= 0)
        return true;

    // The text ends at its size or at its first zero, whichever comes first.
    std::string_view text(data, static_cast<std::size_t>(size));
    text = text.substr(0, text.find('\0'));
    if (text.find(kTopicLicensePlate) == std::string_view::npos)
        return true;

    std::lock_guard<std::mutex> lock(m_mutex);
    BestShotList bestShots;
    auto objects = parseMetadataPacket(data, size, m_lastVideoFrameTimestampUs.load(), bestShots);
    if (objects)
    {
        deliverMetadataPacket(std::move(objects));
        for (auto& bestShot: bestShots)
            deliverMetadataPacket(std::move(bestShot));
    }
    return true;
}

Ptr<ObjectMetadataPacket> DeviceAgent::parseMetadataPacket(
    const char* text, int length, int64_t timestampUs, BestShotList& bestShots)
{
    if (!text || length < 0)
        return nullptr;

    tinyxml2::XMLDocument document(/*processEntities*/ true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text, static_cast<std::size_t>(length)) != tinyxml2::XML_SUCCESS)
    {
        NX_PRINT << 295 << "zq parse xml doc error!";
        return nullptr;
    }
    const XMLElement* root = firstChildElement(&document, kXmlMetadataStream);
    if (!root)
    {
        NX_PRINT << 302 << "parse xml, no find Parameters!";
        return nullptr;
    }
    const XMLElement* notification = findChildElement(findChildElement(root, kXmlEvent), kXmlNotificationMessage);
    if (!notification)
        return nullptr;

    const ObjectList objects =
        parseNotifyMessagePacket(m_channel, notification, m_attributesEnabled, timestampUs, bestShots);

    auto packet = makeRefCounted<ObjectMetadataPacket>();
    packet->setTimestampUs(timestampUs);
    for (const auto& object: objects)
        packet->addItem(object);
    return packet;
}

ObjectList DeviceAgent::parseNotifyMessagePacket(
    int channel,
    const XMLElement* notification,
    bool attributesEnabled,
    int64_t timestampUs,
    BestShotList& bestShots)
{
    const XMLElement* topic = findChildElement(notification, kXmlTopic);
    if (!topic)
    {
        NX_PRINT << "parseNotifyMessagePacket fail:" << kXmlTopic;
        return {};
    }
    if (!topic->GetText() || !sameName(topic->GetText(), kTopicLicensePlate))
    {
        NX_PRINT << "parse Topic fail";
        return {};
    }

    const XMLElement* message = findChildElement(findChildElement(notification, kXmlMessage), kXmlMessage);
    if (!message)
        return {};

    auto object = makeRefCounted<ObjectMetadata>();
    AttributeMap attributes;

    const XMLElement* sourceItem = findChildElement(findChildElement(message, kXmlSource), kXmlSimpleItem);
    const char* sourceName = getAttributeValue(sourceItem, kXmlName);
    const char* sourceValue = getAttributeValue(sourceItem, kXmlValue);
    if (sourceName && sourceValue
        && (sameName(sourceName, kXmlVideoSource) || sameName(sourceName, kXmlVideoSourceConfigurationToken)))
    {
        const int sourceChannel = parseVideoSourceChannel(sourceValue);
        if (sourceChannel != channel)
        {
            NX_PRINT << "parseNotifyMessagePacket nChannelId:" << sourceChannel
                << " module.channelID:" << channel;
            return {};
        }
    }

    // A new track per plate; the object and its best shot always share it, and it is never null.
    const auto startTrack =
        [this, &object]()
        {
            m_trackId = makeRandomUuid();
            object->setTrackId(m_trackId);
        };

    const XMLElement* data = findChildElement(message, kXmlData);
    if (!data)
    {
        startTrack();
        return {object};
    }

    bool hasObjectId = false;
    for (const XMLElement* item = findChildElement(data, kXmlSimpleItem); item;
        item = nextSiblingElement(item))
    {
        const char* name = getAttributeValue(item, kXmlName);
        const char* value = getAttributeValue(item, kXmlValue);
        if (!name || !value)
            break;
        if (sameName(name, kXmlObjectId))
        {
            startTrack();
            hasObjectId = true;
        }
        else if (sameName(name, kXmlLikelihood))
        {
            object->setConfidence(toFloat(readNumber(value)));
        }
        else if (sameName(name, kAttrPlateNumber))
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
            NX_PRINT << "VehicleColor:" << value;
        }
        else if (sameName(name, kAttrVehicleOrientation))
        {
            enter(attributes, kAttrVehicleOrientation, sameName(value, kUnknown) ? kOther : value);
            NX_PRINT << "VehicleOrientation:" << value;
        }
    }

    for (const XMLElement* item = findChildElement(data, kXmlElementItem); item;
        item = nextSiblingElement(item, kXmlElementItem))
    {
        const char* name = getAttributeValue(item, kXmlName);
        if (!name)
            break;
        if (sameName(name, kAttrLicensePlateInfo))
        {
            object->setTypeId(kLicensePlateObjectTypeId);
            const XMLElement* info = findChildElement(item, kAttrLicensePlateInfo);
            if (!info)
                info = item;
            if (const char* plate = elementText(findChildElement(info, kAttrPlateNumber)))
            {
                NX_PRINT << "PlateNumber:" << plate;
                enter(attributes, kAttrPlateNumber, plate);
            }
            else
            {
                enter(attributes, kAttrPlateNumber, kUnknown);
            }
        }
        else if (sameName(name, kAttrVehicleColor))
        {
            const XMLElement* colorName = findChildElement(
                findChildElement(findChildElement(item, kAttrColor), kAttrColorCluster), kAttrColorName);
            if (const char* color = elementText(colorName))
            {
                enter(attributes, kAttrVehicleColor, colorValue(color));
                NX_PRINT << "VehicleColor:" << color;
            }
        }
        else if (sameName(name, kAttrVehicleInfo))
        {
            const XMLElement* info = findChildElement(item, kAttrVehicleInfo);
            if (!info)
                info = item;
            if (const char* type = elementText(findChildElement(info, kXmlType)))
            {
                NX_PRINT << "Type:" << type;
                enter(attributes, kAttrVehicleType, type);
            }
            else
            {
                enter(attributes, kAttrVehicleType, kOther);
            }
            if (const char* brand = elementText(findChildElement(info, kAttrBrand)))
            {
                NX_PRINT << "Brand:" << brand;
                enter(attributes, kAttrVehicleBrand, brand);
            }
            else
            {
                enter(attributes, kAttrVehicleBrand, kBrandUnknown);
            }
        }
        else if (sameName(name, kXmlBoundingBox))
        {
            if (const XMLElement* rectangle = firstChildElement(item, kXmlRectangle))
                object->setBoundingBox(boxFromRectangle(rectangle));
        }
    }

    // The best shot comes from the last simple item; one that is cut short voids the plate.
    const XMLElement* lastItem = lastChildElement(data, kXmlSimpleItem);
    const char* lastName = getAttributeValue(lastItem, kXmlName);
    const char* lastValue = getAttributeValue(lastItem, kXmlValue);
    if (lastItem && (!lastName || !lastValue))
        return {};

    if (!hasObjectId)
        startTrack();

    auto bestShot = makeRefCounted<ObjectTrackBestShotPacket>(m_trackId, timestampUs, Rect(0.0F, 0.0F, 1.0F, 1.0F));
    if (lastItem && sameName(lastName, kXmlImage))
    {
        std::size_t imageSize = 0;
        if (auto image = decodeImage(lastValue, imageSize))
        {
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
    }
    bestShots.push_back(std::move(bestShot));

    if (attributesEnabled)
    {
        for (const auto& [name, value]: attributes)
            object->addAttribute(makeRefCounted<Attribute>(name, value, 1.0F));
    }
    return {object};
}

SettingsResult DeviceAgent::applyReceivedSettings()
{
    try
    {
        const SettingsMap settings = currentSettings();
        const auto it = settings.find(kSettingLprAttributesEnable);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_attributesEnabled = toBool(it == settings.end() ? std::string() : it->second);
        return SettingsResult();
    }
    catch (const std::exception& e)
    {
        NX_PRINT << "applyReceivedSettings failed: " << e.what();
        return error(ErrorCode::internalError, "Settings could not be applied");
    }
    catch (...)
    {
        NX_PRINT << "applyReceivedSettings failed";
        return error(ErrorCode::internalError, "Settings could not be applied");
    }
}

} // namespace nx::vms_server_plugins::analytics::lpr
