/*
 * Walks one notification document along the envelope path, each function taking the element the
 * previous one returned. A plug-in parses with readMetadataEvent, then takes eventNotification,
 * notificationTopic and notificationMessage, and reads each message's Source, Key and Data. Every
 * returned element and text points into the XMLDocument given to readMetadataEvent, so that
 * document must outlive them. Only the parse and MetadataStream failures and the topic checks
 * write log lines.
 */
#include "notification_envelope.h"

#include <nx/kit/debug.h>

#include "analytics_constants.h"
#include "device_connection.h"
#include "utils.h"

namespace nx::vms_server_plugins::analytics {

using tinyxml2::XMLElement;

const XMLElement* readMetadataEvent(
    tinyxml2::XMLDocument& document, const char* text, std::size_t length, const EnvelopeLogs& logs)
{
    // A null text is logged as a parse failure too.
    if (!text || document.Parse(text, length) != tinyxml2::XML_SUCCESS)
    {
        NX_PRINT_PREFIX(logs.prefix) << logs.parseErrorNumber << "zq parse xml doc error!";
        return nullptr;
    }
    const XMLElement* stream = firstChildElement(&document, kXmlMetadataStream);
    if (!stream)
    {
        NX_PRINT_PREFIX(logs.prefix) << logs.noMetadataStreamNumber << "parse xml, no find Parameters!";
        return nullptr;
    }
    // A stream without an Event gives null here, with no log line.
    return findChildElement(stream, kXmlEvent);
}

const XMLElement* eventNotification(const XMLElement* event)
{
    return findChildElement(event, kXmlNotificationMessage);
}

const char* notificationTopic(
    const XMLElement* notification, std::string_view logPrefix, const char* expectedTopic)
{
    const XMLElement* topic = findChildElement(notification, kXmlTopic);
    if (!topic)
    {
        NX_PRINT_PREFIX(logPrefix) << "parseNotifyMessagePacket fail:" << kXmlTopic;
        return nullptr;
    }
    const char* text = topic->GetText();
    // A null expectedTopic accepts any topic that has text.
    if (!text || (expectedTopic && compareNodeName(text, expectedTopic) != 0))
    {
        NX_PRINT_PREFIX(logPrefix) << "parse Topic fail";
        return nullptr;
    }
    return text;
}

const XMLElement* notificationMessage(const XMLElement* notification)
{
    // This is the Message nested inside a Message; the caller reaches later messages through the
    // returned element's siblings.
    return findChildElement(findChildElement(notification, kXmlMessage), kXmlMessage);
}

bool isChangedMessage(const XMLElement* message)
{
    return compareNodeName(getAttributeValue(message, kXmlPropertyOperation), kXmlChanged) == 0;
}

bool ItemText::is(const char* itemName) const
{
    return isComplete() && compareNodeName(name, itemName) == 0;
}

ItemText itemText(const XMLElement* item)
{
    static constexpr const char* kNames[] = {kXmlName, kXmlValue};
    const char* values[2] = {nullptr, nullptr};
    // values follows the order of kNames: the name first, the value second.
    getAttributeValues(item, kNames, values, 2);
    return {values[0], values[1]};
}

ItemText sourceItem(const XMLElement* message)
{
    return itemText(findChildElement(findChildElement(message, kXmlSource), kXmlSimpleItem));
}

ItemText keyItem(const XMLElement* message)
{
    return itemText(findChildElement(findChildElement(message, kXmlKey), kXmlSimpleItem));
}

std::optional<int> videoSourceChannel(const XMLElement* message)
{
    const ItemText source = sourceItem(message);
    // Only a Source named as a video source or its configuration token gives a value. A token that
    // parseVideoSourceChannel cannot read gives 0, not nothing.
    if (!source.is(kXmlVideoSource) && !source.is(kXmlVideoSourceConfigurationToken))
        return std::nullopt;
    return parseVideoSourceChannel(source.value);
}

const XMLElement* messageData(const XMLElement* message)
{
    return findChildElement(message, kXmlData);
}

} // namespace nx::vms_server_plugins::analytics
