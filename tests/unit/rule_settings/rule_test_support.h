#pragma once

// Shared helpers of the rule framework tests.

#include <memory>
#include <string>

#include <tinyxml2.h>

#include <nx/kit/json.h>

#include <nx/vms_server_plugins/analytics/intelligent_analysis/instrusion_setting_builder.h>

namespace nx::vms_server_plugins::analytics::test {

/** A rule with its steps opened up for tests, on a connection of that channel (no camera). */
template<typename Rule, int kChannel = 0>
class OpenRule: public Rule
{
public:
    OpenRule()
    {
        DeviceConnectionInfo info;
        info.channel = kChannel;
        this->setDeviceInfo(info);
    }

    using rule_settings::RuleSettingsBuilder::buildSetReqUrl;
    using rule_settings::RuleSettingsBuilder::getLimitTypeSetting;
    using rule_settings::RuleSettingsBuilder::getOutputChannelSetting;
    using rule_settings::RuleSettingsBuilder::parseGetAbilityReqCommand;
    using rule_settings::RuleSettingsBuilder::parseGetReqCommand;
    using rule_settings::RuleSettingsBuilder::parseSetReqCommand;
};

using OpenIntrusion = OpenRule<intelligent_analysis::InstrusionSettingsBuilder>;

/** A parsed notification document; element() is its NotificationMessage. */
struct Notification
{
    explicit Notification(const std::string& xml)
    {
        document.Parse(xml.c_str(), xml.size());
    }
    const tinyxml2::XMLElement* element() const { return document.FirstChildElement(); }

    tinyxml2::XMLDocument document;
};

inline std::string notificationXml(const std::string& topic, const std::string& operation,
    const std::string& source, const std::string& dataItems)
{
    return "<tt:NotificationMessage>"
        "<wsnt:Topic Dialect=\"urn:kx:dialect\">"
        + topic + "</wsnt:Topic>"
        "<wsnt:Message><tt:Message UtcTime=\"2024-01-01T00:00:00Z\""
        + (operation.empty() ? std::string() : " PropertyOperation=\"" + operation + "\"") + ">"
        + (source.empty() ? std::string()
            : "<tt:Source><tt:SimpleItem Name=\"VideoSource\" Value=\"" + source
                + "\"/></tt:Source>")
        + "<tt:Key><tt:SimpleItem Name=\"ObjectId\" Value=\"77\"/></tt:Key>"
        "<tt:Data>" + dataItems + "</tt:Data>"
        "</tt:Message></wsnt:Message>"
        "</tt:NotificationMessage>";
}

/** A metadata packet's text: the notification as the one event of a MetadataStream. */
inline std::string metadataStream(const std::string& notification)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<tt:MetadataStream xmlns:tt=\"urn:kx:schema\" xmlns:wsnt=\"urn:kx:notify\" "
        "xmlns:tns1=\"urn:kx:topics\"><tt:Event>"
        + notification + "</tt:Event></tt:MetadataStream>";
}

/**
 * A drawn figure value in other looks, the colour and "showOnCamera" that the host alone holds,
 * written as the rules write it.
 */
inline std::string withLooks(const std::string& figureValue, const std::string& color, bool shown)
{
    std::string error;
    const nx::kit::Json value = nx::kit::Json::parse(figureValue, error);
    nx::kit::Json::object whole = value.object_items();
    nx::kit::Json::object figure = value["figure"].object_items();
    figure["color"] = nx::kit::Json(color);
    whole["figure"] = nx::kit::Json(std::move(figure));
    whole["showOnCamera"] = nx::kit::Json(shown);
    return nx::kit::Json(std::move(whole)).dump();
}

inline std::string item(const std::string& name, const std::string& value)
{
    return "<tt:SimpleItem Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

} // namespace nx::vms_server_plugins::analytics::test
