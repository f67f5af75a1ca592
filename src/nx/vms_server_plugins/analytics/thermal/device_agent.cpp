/*
 * Turns a thermal camera's XML notifications into host events. pushCustomMetadataPacket screens
 * each packet and parseMetadataPacket reads the XML envelope. parseNotifyMessagePacket then maps
 * the topic to an alarm index, reads the changed messages and fills the event from the
 * thermalEventTable row picked by that index and the reported state. The four report switches that
 * applyReceivedSettings takes from the host decide which topics are accepted; a disabled alarm's
 * topic is treated like an unknown one. Readings named in kTemperatureItems become event
 * attributes.
 */
#include "device_agent.h"

#include <exception>
#include <map>
#include <string_view>

#include <nx/kit/debug.h>
#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/host_boundary.h>
#include <nx/vms_server_plugins/analytics/common/host_text.h>
#include <nx/vms_server_plugins/analytics/common/notification_envelope.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>

#include "ini.h"
#include "thermal_event_table.h"

namespace nx::vms_server_plugins::analytics::thermal {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

// Pairs a topic with its alarm index; takeState uses that index to pick row 2*index or 2*index+1
// of thermalEventTable.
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

// Evaluated at compile time; it labels this file's log lines and hostBoundary calls.
constexpr std::string_view kLogPrefix = nx::kit::debug::fileBaseName(__FILE__);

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
    // The table's own pointer is returned, so the attribute name never points into the XML
    // document.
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
    // A null packet is logged and refused with false before any work; everything after it runs
    // inside hostBoundary.
    if (!packet)
    {
        NX_PRINT << "ERROR: Instrusion Received Metadata packet, contrary to streamTypeFilter in Manifest.";
        return false;
    }
    return hostBoundary({kLogPrefix, "pushCustomMetadataPacket"},
        [this, packet]
        {
            // The data need not end with a zero: it is only read within its size.
            const char* data = packet->data();
            const int size = packet->dataSize();
            // An empty payload, or one without the notification marker, is accepted with true and
            // yields no event; the marker check spares the XML parse.
            if (!data || size <= 0)
                return true;
            const std::string_view text(data, static_cast<std::size_t>(size));
            if (text.find(kXmlNotificationMessage) == std::string_view::npos)
                return true;

            if (auto eventPacket = parseMetadataPacket(data, size, packet->timestampUs()))
                deliverMetadataPacket(eventPacket.releasePtr());
            return true;
        },
        false);
}

SettingsResult DeviceAgent::applyReceivedSettings()
{
    return hostBoundary({kLogPrefix, "applyReceivedSettings", "settings"},
        [this]
        {
            // A switch missing from the host's values turns off.
            const SettingsMap settings = currentSettings();
            // Every call re-reads all four switches; isAlarmEnabled reads these flags each time a
            // topic arrives.
            m_diffAlarmEnabled = toBool(settingValue(settings, kSettingThermalTemperatureDiff));
            m_thresholdAlarmEnabled = toBool(settingValue(settings, kSettingThermalThresholdAlarm));
            m_sectionAlarmEnabled = toBool(settingValue(settings, kSettingThermalSectionAlarm));
            m_riseAlarmEnabled = toBool(settingValue(settings, kSettingThermalTemperatureRise));
            return SettingsResult();
        },
        [](const char*) { return SettingsResult(error(ErrorCode::internalError, "Cannot apply the settings")); });
}

Ptr<EventMetadataPacket> DeviceAgent::parseMetadataPacket(
    const char* text, int length, int64_t timestampUs) const
{
    if (!text)
        return nullptr;

    tinyxml2::XMLDocument document(/*processEntities*/ true, tinyxml2::PRESERVE_WHITESPACE);
    const EnvelopeLogs logs{kLogPrefix, 223, 230};
    // A negative length is refused here, before the cast below would turn it into a huge size.
    if (length < 0)
    {
        NX_PRINT << logs.parseErrorNumber << "zq parse xml doc error!";
        return nullptr;
    }
    const tinyxml2::XMLElement* event =
        readMetadataEvent(document, text, static_cast<std::size_t>(length), logs);
    if (!event)
        return nullptr;

    // document owns the parsed tree and is local, so the event element and whatever is read from
    // it are used only during this call.
    auto eventMetadata = parseNotifyMessagePacket(eventNotification(event));
    if (!eventMetadata)
        return nullptr;

    auto packet = makeRefCounted<EventMetadataPacket>();
    packet->setTimestampUs(timestampUs);
    // Zero duration: each notification becomes one instant packet holding a single event.
    packet->setDurationUs(0);
    packet->addItem(eventMetadata);
    return packet;
}

bool DeviceAgent::isAlarmEnabled(int alarmIndex) const
{
    switch (alarmIndex)
    {
        // Each pair of alarms shares one switch; index 4 and any other value fall to default and
        // are never enabled.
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
        // Each topic appears once in the table, so a matching topic whose switch is off ends in
        // -1.
        if (compareNodeName(topic, alarmTopic.topic) == 0 && isAlarmEnabled(alarmTopic.alarmIndex))
            return alarmTopic.alarmIndex;
    }
    return -1;
}

Ptr<EventMetadata> DeviceAgent::parseNotifyMessagePacket(const tinyxml2::XMLElement* notification) const
{
    const int alarmIndex = thermalAlarmIndexFromTopic(notificationTopic(notification, kLogPrefix));
    // This check guards takeState's table lookup, which uses the index unchecked.
    if (alarmIndex < 0 || alarmIndex >= kThermalAlarmKindCount)
        return nullptr;

    AlarmReading reading{alarmIndex, makeRefCounted<EventMetadata>(), false, {}};
    for (const tinyxml2::XMLElement* message = notificationMessage(notification); message;
        message = nextSiblingElement(message))
    {
        // One changed message without a key or data discards the whole notification; other
        // messages are skipped.
        if (isChangedMessage(message) && !readChangedMessage(message, reading))
            return nullptr;
    }

    if (!reading.hasState)
        return nullptr;
    // Attributes are added only after every message is read, each with confidence 1.0 and its
    // value passed through hostText.
    for (const auto& [name, value]: reading.temperatures)
        reading.event->addAttribute(makeRefCounted<Attribute>(name, hostText(value), 1.0F));
    return reading.event;
}

bool DeviceAgent::readChangedMessage(const tinyxml2::XMLElement* message, AlarmReading& reading)
{
    if (!findChildElement(message, kXmlKey))
    {
        NX_PRINT << "parse key fail";
        return false;
    }
    // Only an AreaId key sets the track id, made from the key's bytes.
    if (const ItemText key = keyItem(message); key.is(kAreaId))
    {
        NX_PRINT << "parse areaId:" << key.value;
        reading.event->setTrackId(uuidFromBytes(key.value));
    }

    const tinyxml2::XMLElement* data = messageData(message);
    if (!data)
    {
        NX_PRINT << "parse data fail";
        return false;
    }

    // Items lacking a name or value are skipped; State sets the event's type and texts,
    // temperature items are kept for attributes, and anything else is ignored.
    for (const tinyxml2::XMLElement* item = findChildElement(data, kXmlSimpleItem); item;
        item = nextSiblingElement(item))
    {
        const ItemText text = itemText(item);
        if (!text.isComplete())
            continue;
        if (compareNodeName(text.name, kXmlState) == 0)
            takeState(text.value, reading);
        else if (const char* attributeName = temperatureItemName(text.name))
            reading.temperatures.emplace(attributeName, text.value);
    }
    return true;
}

void DeviceAgent::takeState(const char* value, AlarmReading& reading)
{
    // A value matching "true" under compareNodeName gives offset 0; any other value, "false"
    // included, gives 1.
    const int started = compareNodeName(value, kTrue) == 0 ? 0 : 1;
    const ThermalEventRecord& row =
        thermalEventTable[static_cast<std::size_t>(reading.alarmIndex * 2 + started)];
    reading.event->setTypeId(std::string(row.typeId));
    reading.event->setCaption(std::string(row.caption));
    reading.event->setDescription(std::string(row.description));
    reading.event->setIsActive(row.state == 0);
    reading.event->setKey(std::string(row.extraText));
    reading.hasState = true;
}

} // namespace nx::vms_server_plugins::analytics::thermal
