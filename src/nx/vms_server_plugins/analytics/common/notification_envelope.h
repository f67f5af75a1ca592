#pragma once

// The envelope of a camera notification, read the same way by every plug-in that takes one:
// MetadataStream / Event / NotificationMessage, then its Topic and Message / Message with the
// message's PropertyOperation, Source, Key and Data. What a plug-in makes of the Data items is
// its own. Lookups go by local name, ignoring case (utils.h).

#include <cstddef>
#include <optional>
#include <string_view>

#include <tinyxml2.h>

namespace nx::vms_server_plugins::analytics {

/** The texts that open an envelope reader's log lines. */
struct EnvelopeLogs
{
    /** The base name of the reading plug-in's file. */
    std::string_view prefix;
    /** Numbers that open the parse-failure and missing-MetadataStream lines. */
    int parseErrorNumber = 0;
    int noMetadataStreamNumber = 0;
};

/**
 * Parses length bytes of text into document and gives its MetadataStream's Event; null when
 * there is none. A text that does not parse and a document without MetadataStream are logged.
 */
const tinyxml2::XMLElement* readMetadataEvent(
    tinyxml2::XMLDocument& document, const char* text, std::size_t length, const EnvelopeLogs& logs);

/** The NotificationMessage of an Event; null when none. */
const tinyxml2::XMLElement* eventNotification(const tinyxml2::XMLElement* event);

/**
 * The notification's topic text. Null, with a line under logPrefix, when the Topic is missing
 * or has no text, or when expectedTopic is given and the topic (compared by local name,
 * ignoring case) is another.
 */
const char* notificationTopic(const tinyxml2::XMLElement* notification, std::string_view logPrefix,
    const char* expectedTopic = nullptr);

/** The first Message inside the notification's Message; its siblings are the later ones. */
const tinyxml2::XMLElement* notificationMessage(const tinyxml2::XMLElement* notification);

/** The message's PropertyOperation is "Changed". */
bool isChangedMessage(const tinyxml2::XMLElement* message);

/** Name and Value of an item; each null when missing. */
struct ItemText
{
    const char* name = nullptr;
    const char* value = nullptr;

    bool isComplete() const { return name && value; }
    /** Complete, and the name is the given local name (ignoring case). */
    bool is(const char* itemName) const;
};

ItemText itemText(const tinyxml2::XMLElement* item);

/** The first SimpleItem of the message's Source, and of its Key. */
ItemText sourceItem(const tinyxml2::XMLElement* message);
ItemText keyItem(const tinyxml2::XMLElement* message);

/** The channel named by the message's video source; nothing when the source names none. */
std::optional<int> videoSourceChannel(const tinyxml2::XMLElement* message);

/** The message's Data; null when none. */
const tinyxml2::XMLElement* messageData(const tinyxml2::XMLElement* message);

} // namespace nx::vms_server_plugins::analytics
