#include "device_agent.h"

#include <exception>
#include <map>
#include <string_view>

#include <nx/kit/debug.h>
#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>

#include "ini.h"
#include "thermal_event_table.h"

namespace nx::vms_server_plugins::analytics::thermal {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

struct AlarmTopic
{
    const char* topic;
    int alarmIndex;
};

// Section warning (alarm index 4) has no topic: the camera never reports it.
constexpr AlarmTopic kAlarmTopics[] = {
    {"tns1:RuleEngine/TemperatureAlarm/ThreadWarning", 0},
    {"tns1:RuleEngine/TemperatureAlarm/ThreadAlarm", 1},
    {"tns1:RuleEngine/TemperatureAlarm/SholdWarning", 2},
    {"tns1:RuleEngine/TemperatureAlarm/SholdAlarm", 3},
    {"tns1:RuleEngine/TemperatureAlarm/RangeAlarm", 5},
    {"tns1:RuleEngine/TemperatureAlarm/RiseWarning", 6},
    {"tns1:RuleEngine/TemperatureAlarm/RiseAlarm", 7},
};

constexpr char kAreaId[] = "AreaId";
constexpr char kTrue[] = "true";

// The readings handed on as event attributes, under these names.
constexpr const char* kTemperatureItems[] = {
    "MaxTemperatureCoordinateX",
    "MaxTemperatureCoordinateY",
    "MaxTemperature",
    "MinTemperature",
    "TemperatureThreshold",
    "WarningValue",
};

/** The attribute name of a temperature item, or null when the item is none. */
const char* temperatureItemName(const char* name)
{
    for (const char* item: kTemperatureItems)
    {
        if (compareNodeName(name, item) == 0)
            return item;
    }
    return nullptr;
}

constexpr char kManifest[] = R"json({
    "capabilities": "disableStreamSelection",
    "supportedTypes": [
        {
            "eventTypeId": "thermal.temperature_diff",
            "attributes": [
                "MaxTemperatureCoordinateX",
                "MaxTemperatureCoordinateY",
                "MaxTemperature",
                "MinTemperature",
                "TemperatureThreshold"
            ]
        },
        {
            "eventTypeId": "thermal.threshold",
            "attributes": [
                "MaxTemperatureCoordinateX",
                "MaxTemperatureCoordinateY",
                "MaxTemperature",
                "MinTemperature",
                "TemperatureThreshold",
                "WarningValue"
            ]
        },
        {
            "eventTypeId": "thermal.section",
            "attributes": [
                "MaxTemperatureCoordinateX",
                "MaxTemperatureCoordinateY",
                "MaxTemperature",
                "MinTemperature",
                "TemperatureThreshold"
            ]
        },
        {
            "eventTypeId": "thermal.temperature_rise",
            "attributes": [
                "MaxTemperatureCoordinateX",
                "MaxTemperatureCoordinateY",
                "MaxTemperature",
                "MinTemperature",
                "TemperatureThreshold"
            ]
        }
    ]
}
)json";

std::string settingValue(const SettingsMap& settings, const char* name)
{
    const auto it = settings.find(name);
    return it == settings.end() ? std::string() : it->second;
}

} // namespace

DeviceAgent::DeviceAgent(const IDeviceInfo* deviceInfo):
    ConsumingDeviceAgent(deviceInfo, ini().enableOutput, std::string())
{
}

DeviceAgent::~DeviceAgent() = default;

std::string DeviceAgent::manifestString() const
{
    return kManifest;
}

bool DeviceAgent::pushCustomMetadataPacket(const CustomMetadataPacket* packet)
{
    try
    {
        if (!packet)
        {
            NX_PRINT << "ERROR: Instrusion Received Metadata packet, contrary to streamTypeFilter in Manifest.";
            return false;
        }

        // The data need not end with a zero: it is only read within its size.
        const char* data = packet->data();
        const int size = packet->dataSize();
        if (!data || size <= 0)
            return true;
        const std::string_view text(data, static_cast<std::size_t>(size));
        if (text.find(kXmlNotificationMessage) == std::string_view::npos)
            return true;

        if (auto eventPacket = parseMetadataPacket(data, size, packet->timestampUs()))
            deliverMetadataPacket(eventPacket.releasePtr());
        return true;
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

SettingsResult DeviceAgent::applyReceivedSettings()
{
    try
    {
        // A switch missing from the host's values turns off.
        const SettingsMap settings = currentSettings();
        m_diffAlarmEnabled = toBool(settingValue(settings, kSettingThermalTemperatueDiff));
        m_thresholdAlarmEnabled = toBool(settingValue(settings, kSettingThermalThresholdAlarm));
        m_sectionAlarmEnabled = toBool(settingValue(settings, kSettingThermalSectionAlarm));
        m_riseAlarmEnabled = toBool(settingValue(settings, kSettingThermalTemperatueRise));
        return SettingsResult();
    }
    catch (const std::exception& e)
    {
        NX_PRINT << "applyReceivedSettings failed: " << e.what();
        return error(ErrorCode::internalError, "Cannot apply the settings");
    }
    catch (...)
    {
        NX_PRINT << "applyReceivedSettings failed";
        return error(ErrorCode::internalError, "Cannot apply the settings");
    }
}

Ptr<EventMetadataPacket> DeviceAgent::parseMetadataPacket(
    const char* text, int length, int64_t timestampUs) const
{
    if (!text)
        return nullptr;

    tinyxml2::XMLDocument document(/*processEntities*/ true, tinyxml2::PRESERVE_WHITESPACE);
    if (length < 0
        || document.Parse(text, static_cast<std::size_t>(length)) != tinyxml2::XML_SUCCESS)
    {
        NX_PRINT << 223 << "zq parse xml doc error!";
        return nullptr;
    }

    const tinyxml2::XMLElement* root = firstChildElement(&document, kXmlMetadataStream);
    if (!root)
    {
        NX_PRINT << 230 << "parse xml, no find Parameters!";
        return nullptr;
    }

    const tinyxml2::XMLElement* event = findChildElement(root, kXmlEvent);
    if (!event)
        return nullptr;

    auto eventMetadata = parseNotifyMessagePacket(findChildElement(event, kXmlNotificationMessage));
    if (!eventMetadata)
        return nullptr;

    auto packet = makeRefCounted<EventMetadataPacket>();
    packet->setTimestampUs(timestampUs);
    packet->setDurationUs(0);
    packet->addItem(eventMetadata);
    return packet;
}

bool DeviceAgent::isAlarmEnabled(int alarmIndex) const
{
    switch (alarmIndex)
    {
        case 0: case 1: return m_diffAlarmEnabled;
        case 2: case 3: return m_thresholdAlarmEnabled;
        case 5: return m_sectionAlarmEnabled;
        case 6: case 7: return m_riseAlarmEnabled;
        default: return false;
    }
}

int DeviceAgent::thermalAlarmIndexFromTopic(const char* topic) const
{
    if (!topic)
        return -1;
    for (const auto& alarmTopic: kAlarmTopics)
    {
        if (compareNodeName(topic, alarmTopic.topic) == 0 && isAlarmEnabled(alarmTopic.alarmIndex))
            return alarmTopic.alarmIndex;
    }
    return -1;
}

Ptr<EventMetadata> DeviceAgent::parseNotifyMessagePacket(const tinyxml2::XMLElement* notification) const
{
    const tinyxml2::XMLElement* topic = findChildElement(notification, kXmlTopic);
    if (!topic)
    {
        NX_PRINT << "parseNotifyMessagePacket fail:" << kXmlTopic;
        return nullptr;
    }
    const char* topicText = topic->GetText();
    if (!topicText)
    {
        NX_PRINT << "parse Topic fail";
        return nullptr;
    }

    const int alarmIndex = thermalAlarmIndexFromTopic(topicText);
    if (alarmIndex < 0 || alarmIndex >= kThermalAlarmKindCount)
        return nullptr;

    const tinyxml2::XMLElement* innerMessage =
        findChildElement(findChildElement(notification, kXmlMessage), kXmlMessage);

    auto event = makeRefCounted<EventMetadata>();
    bool hasState = false;
    // Collected over the whole notification and added once at the end, so a reading repeated
    // in a second "Changed" message gives no second attribute; the first value stays.
    std::map<std::string, std::string> temperatures;

    for (const tinyxml2::XMLElement* message = innerMessage; message;
        message = nextSiblingElement(message))
    {
        if (compareNodeName(getAttributeValue(message, kXmlPropertyOperation), kXmlChanged) != 0)
            continue;

        const tinyxml2::XMLElement* key = findChildElement(message, kXmlKey);
        if (!key)
        {
            NX_PRINT << "parse key fail";
            return nullptr;
        }

        const tinyxml2::XMLElement* keyItem = findChildElement(key, kXmlSimpleItem);
        const char* keyName = getAttributeValue(keyItem, kXmlName);
        const char* keyValue = getAttributeValue(keyItem, kXmlValue);
        if (keyName && keyValue && compareNodeName(keyName, kAreaId) == 0)
        {
            NX_PRINT << "parse areaId:" << keyValue;
            event->setTrackId(uuidFromBytes(keyValue));
        }

        const tinyxml2::XMLElement* data = findChildElement(message, kXmlData);
        if (!data)
        {
            NX_PRINT << "parse data fail";
            return nullptr;
        }

        for (const tinyxml2::XMLElement* item = findChildElement(data, kXmlSimpleItem); item;
            item = nextSiblingElement(item))
        {
            const char* name = getAttributeValue(item, kXmlName);
            const char* value = getAttributeValue(item, kXmlValue);
            if (!name || !value)
                continue;

            if (compareNodeName(name, kXmlState) == 0)
            {
                const int started = compareNodeName(value, kTrue) == 0 ? 0 : 1;
                const ThermalEventRecord& row =
                    thermalEventTable[static_cast<std::size_t>(alarmIndex * 2 + started)];
                event->setTypeId(std::string(row.typeId));
                event->setCaption(std::string(row.caption));
                event->setDescription(std::string(row.description));
                event->setIsActive(row.state == 0);
                event->setKey(std::string(row.extraText));
                hasState = true;
            }
            else if (const char* attributeName = temperatureItemName(name))
            {
                temperatures.emplace(attributeName, value);
            }
        }
    }

    if (!hasState)
        return nullptr;
    for (const auto& [name, value]: temperatures)
        event->addAttribute(makeRefCounted<Attribute>(name, value, 1.0F));
    return event;
}

} // namespace nx::vms_server_plugins::analytics::thermal
