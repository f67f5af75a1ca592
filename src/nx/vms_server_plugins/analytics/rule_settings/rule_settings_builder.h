#pragma once

// The one implementation of a rule builder's behaviour. A rule is a descriptor (its texts,
// tables and differences), a figure kind, and, where it really differs, a few hook overrides.

#include <atomic>
#include <memory>
#include <string>

#include <nx/kit/debug.h>

#include "figure_set.h"
#include "intelligent_event_setting.h"
#include "rule_descriptor.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

class RuleSettingsBuilder: public intelligentEventSetting
{
public:
    /** The descriptor must outlive the builder (rules keep theirs in a function-local static). */
    RuleSettingsBuilder(const RuleDescriptor& descriptor, std::unique_ptr<FigureSet> figures);

    std::string getReportEventTypeItem() const override;
    std::string getSettingSection() const override;
    std::string getEventTypeId() const override;
    void setDeviceInfo(const DeviceConnectionInfo& info) override;
    int postGetReqCommand(std::string& errorText) override;
    int postGetAbilityReqCommand(std::string& errorText) override;
    int applyCurrentSetting(SettingsMap& values, std::string& errorText) override;
    int getCurrentSetting(SettingsMap& values) override;
    int onActiveSettingChanged(SettingsMap& values, const std::string& activeSettingName) override;
    void restoreActiveSettingState() override;
    nx::sdk::Ptr<nx::sdk::analytics::EventMetadata> parseNotifyMessagePacket(
        const tinyxml2::XMLElement* notification, MetadataPacketList& bestShots) override;

    const RuleDescriptor& descriptor() const { return m_d; }
    const RuleValues& values() const { return m_values; }
    const FigureSet& figures() const { return *m_figures; }
    const DeviceConnectionInfo& connection() const { return m_connection; }
    bool isRuleSupported() const { return m_ruleSupported.load(); }
    bool isReportEnabled() const { return m_reportEnabled.load(); }

protected:
    // The steps of the operations, by their usual names.
    virtual int parseGetReqCommand(const std::string& reply);
    virtual int parseGetAbilityReqCommand(const std::string& reply);
    virtual std::string buildSetReqUrl() const;
    virtual int postSetReqCommand(std::string& errorText);
    virtual int parseSetReqCommand(const std::string& reply);
    int parseFigureSetting(const std::string& text, std::string& errorText);
    std::string buildFigureSetting(int number) const;
    std::string getOutputChannelSetting() const;
    std::string getLimitTypeSetting() const;

    // Hooks for what a rule really has of its own; the defaults do nothing.
    /** A parameter-reply line of the rule's own; true when taken. */
    virtual bool readOwnReplyLine(const std::string& key, const std::string& value);
    /** A limits-reply line of the rule's own; true when taken. */
    virtual bool readOwnAbilityLine(const std::string& key, const std::string& value);
    /** Appended to the set request after the camera keys, before the figures. */
    virtual std::string buildOwnQuery() const;
    /** Called with each camera reply (path without credentials). */
    virtual void onCameraReply(const char* operation, const std::string& path,
        const std::string& reply) const;
    /** The state of a state item; by default toBool of its value. */
    virtual bool readState(const std::string& itemName, const std::string& value) const;
    /** A "ClassTypes" item of the notification's Data. */
    virtual void onClassTypes(const std::string& value, const tinyxml2::XMLElement* data,
        MetadataPacketList& bestShots) const;

    /** A log line opened by the rule's own file name. */
    nx::kit::debug::LogLine log() const { return nx::kit::debug::LogLine(m_d.logPrefix); }

    /** GET of path from the camera; the transport's result. */
    int sendRequest(const std::string& path, std::string& reply) const;
    std::string requestPath(const char* action, const char* type) const;
    std::string figureSettingName(int number) const;

    RuleValues& mutableValues() { return m_values; }
    FigureSet& mutableFigures() { return *m_figures; }
    void withdrawRule() { m_ruleSupported.store(false); }

private:
    void logRequest(const char* operation, const std::string& path, const std::string& reply) const;
    void readHostSetting(const HostSetting& setting, SettingsMap& values);
    void writeHostSetting(const HostSetting& setting, SettingsMap& values) const;
    bool isStateItem(const char* name) const;
    nx::sdk::Ptr<nx::sdk::analytics::EventMetadata> parseNotification(
        const tinyxml2::XMLElement* notification, MetadataPacketList& bestShots) const;

    const RuleDescriptor& m_d;
    std::atomic<bool> m_reportEnabled;
    std::atomic<bool> m_ruleSupported{true};
    DeviceConnectionInfo m_connection;
    RuleValues m_values;
    std::unique_ptr<FigureSet> m_figures;
};

/** Lines of a camera reply: key up to the first '=', value the first blank-delimited word. */
template<typename Visitor> //< bool visitor(const std::string& key, const std::string& value)
void forEachReplyLine(const std::string& reply, Visitor&& visitor);

/** Reads one line into key and value (see forEachReplyLine). */
void splitReplyLine(const std::string& line, std::string& key, std::string& value);

template<typename Visitor>
void forEachReplyLine(const std::string& reply, Visitor&& visitor)
{
    std::string key;
    std::string value;
    size_t start = 0;
    while (start < reply.size())
    {
        size_t end = reply.find('\n', start);
        if (end == std::string::npos)
            end = reply.size();
        splitReplyLine(reply.substr(start, end - start), key, value);
        if (!visitor(key, value))
            return;
        start = end + 1;
    }
}

} // namespace nx::vms_server_plugins::analytics::rule_settings
