#pragma once

// The one implementation of a rule builder's behaviour. A rule is a descriptor (its texts,
// tables and differences), a figure kind, and, where a rule really differs, an override of
// readState in that rule's own file.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nx/kit/debug.h>

#include <nx/vms_server_plugins/analytics/common/host_boundary.h>

#include "figure_set.h"
#include "intelligent_event_setting.h"
#include "reply_reader.h"
#include "rule_descriptor.h"

namespace nx::vms_server_plugins::analytics { struct ItemText; }

namespace nx::vms_server_plugins::analytics::rule_settings {

/** One notification's walk over its Data items. */
struct NotificationWalk
{
    const tinyxml2::XMLElement* data = nullptr;
    MetadataPacketList& bestShots;
    /** The event so far: made by the first state item, changed by later ones. */
    nx::sdk::Ptr<nx::sdk::analytics::EventMetadata> event;
    /** Set to end the walk after the current item. */
    bool stop = false;
};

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
    void takeHostOnlySettings(const SettingsMap& values) override;
    int readCameraValuesIfMissing(std::string& errorText) override;
    std::string errorSettingName() const override;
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
    /**
     * What the rule's texts of the settings model are made of besides fixed data: its support,
     * the camera's limits, and the switches and camera values that its numbers follow.
     */
    void appendModelInputs(std::vector<int>& inputs) const;

protected:
    // The steps of the operations, by their usual names.
    int parseGetReqCommand(const std::string& reply);
    int parseGetAbilityReqCommand(const std::string& reply);
    std::string buildSetReqUrl() const;
    int postSetReqCommand(std::string& errorText);
    int parseSetReqCommand(const std::string& reply);
    int parseFigureSetting(const std::string& text, std::string& errorText);
    std::string buildFigureSetting(int number) const;
    std::string getOutputChannelSetting() const;
    std::string getLimitTypeSetting() const;

    // What single rules add, each in the rule's own file; the defaults do nothing.
    /** The state that a state item's value gives, none for no event; by default toBool of it. */
    virtual std::optional<bool> readState(const std::string& name, const std::string& value) const;
    /** The event a state item has just made or changed; value is the item's text. */
    virtual void describeEvent(
        nx::sdk::analytics::EventMetadata& /*event*/, const char* /*value*/) const
    {
    }
    /** The parameter read found no camera (the transport's result). */
    virtual void onParamReadFailed(int /*result*/) const {}
    /** The camera refused the limits read with an error reply that withdraws the rule. */
    virtual void onAbilityRefused() {}
    /** A parameter read or set request has its reply. */
    virtual void onRequestAnswered(const char* /*operation*/, const std::string& /*path*/,
        const std::string& /*reply*/) const
    {
    }
    /** A notification is offered to the rule while it reports. */
    virtual void onNotificationOffered() const {}

    /** The camera values, for a rule whose start differs from the usual one. */
    RuleValues& startValues() { return m_values; }

    /** A log line opened by the rule's own file name. */
    nx::kit::debug::LogLine log() const { return nx::kit::debug::LogLine(m_d.logPrefix); }

    /**
     * One operation of this rule within its own guard, so that one rule's failure leaves the
     * others' going: the failure is logged as "<class>::<operation> failed: <what>" and answers
     * fallback.
     */
    template<typename Body, typename Fallback>
    auto guarded(const char* operation, Body&& body, Fallback fallback) const
    {
        return hostBoundary({m_d.logPrefix, operation, /*cameraOperation*/ nullptr, m_d.className},
            std::forward<Body>(body), fallback);
    }

    /** GET of path from the camera; the transport's result. */
    int sendRequest(const std::string& path, std::string& reply) const;
    std::string requestPath(const char* action, const char* type) const;
    std::string figureSettingName(int number) const;

    void withdrawRule() { m_ruleSupported.store(false); }

private:
    /** GET of one of the rule's reads; the transport's result. */
    int sendRead(const std::string& path, std::string& reply) const;
    /** An error reply to one of the rule's reads says that the camera lacks the rule. */
    bool errorReplyWithdraws(const std::string& reply) const;
    // Parameter reply.
    enum class ParamReply
    {
        read,
        errorReply, //< Logged.
        /** No line of it gives a key of the rule a value it can hold (an empty body, a page of
         *  a camera still starting, its key layout before its configuration is loaded, with
         *  nothing or a placeholder such as "(null)" after each "="): it says nothing of the
         *  rule, and nothing is taken (logged). */
        noneOfItsValues,
    };
    ParamReply readParamReply(const std::string& reply);
    ReplyLine readCameraKey(RuleValues& values, const std::string& key, const std::string& value) const;
    bool readAbilityKey(const std::string& key, const std::string& value);
    // Host settings.
    void readHostSetting(const HostSetting& setting, SettingsMap& values);
    /** The host's text of a setting, read as a write reads it. */
    void readHostValue(
        const HostSetting& setting, const std::string& name, const std::string& text);
    /** A host number within the range that the model declares for it (logged when not). */
    void readHostNumber(
        const HostSetting& setting, const std::string& name, const std::string& text);
    int choiceCode(const HostSetting& setting, const std::string& text) const;
    void readLimitType(const std::string& text);
    void writeHostSetting(const HostSetting& setting, SettingsMap& values) const;
    int applyFigureSettings(SettingsMap& values, std::string& errorText);
    void applyDefaultSchedule();
    const HostSetting* activeSwitchSetting() const;
    // Notification.
    nx::sdk::Ptr<nx::sdk::analytics::EventMetadata> parseNotification(
        const tinyxml2::XMLElement* notification, MetadataPacketList& bestShots) const;
    const tinyxml2::XMLElement* matchingMessage(const tinyxml2::XMLElement* notification) const;
    bool isOwnVideoSource(const tinyxml2::XMLElement* message) const;
    void logKeyObjectId(const tinyxml2::XMLElement* message) const;
    void walkDataItems(NotificationWalk& walk) const;
    void takeDataItem(const ItemText& item, NotificationWalk& walk) const;
    void takeState(const char* name, const char* value, NotificationWalk& walk) const;
    /** A "ClassTypes" item of the notification's Data (after its log line). */
    void readClassTypes(const std::string& value, NotificationWalk& walk) const;
    bool isStateItem(const char* name) const;
    const LoggedItem* loggedItem(const char* name) const;

    const RuleDescriptor& m_d;
    std::atomic<bool> m_reportEnabled;
    std::atomic<bool> m_ruleSupported{true};
    DeviceConnectionInfo m_connection;
    /** Until a parameter read succeeds, m_values are starting values, never to be passed off as
     *  the camera's nor written over them; once one has, the camera has the rule. Settings side
     *  only. */
    bool m_holdsCameraValues = false;
    /** The host's figure values of a settings call that came while the camera could not be
     *  read: their looks go to the camera's figures at its first read. */
    std::optional<std::vector<std::string>> m_pendingHostLooks;
    RuleValues m_values;
    std::unique_ptr<FigureSet> m_figures;
    /** The active switch's value before this rule's own active-setting change, until the
     *  restore of that same change. */
    std::optional<int> m_savedActiveSwitch;
};

/**
 * The base of one rule's class: Rule::makeDescriptor() makes the descriptor once, and the rule
 * gets ruleDescriptor() and a constructor with figures of the given kind from here. A rule whose
 * figures are its own passes them to the protected constructor.
 */
template<typename Rule, typename Figures = PolygonFigures>
class DescribedRule: public RuleSettingsBuilder
{
public:
    DescribedRule(): DescribedRule(std::make_unique<Figures>()) {}

    static const RuleDescriptor& ruleDescriptor()
    {
        static const RuleDescriptor descriptor = Rule::makeDescriptor();
        return descriptor;
    }

protected:
    explicit DescribedRule(std::unique_ptr<FigureSet> figures):
        RuleSettingsBuilder(ruleDescriptor(), std::move(figures))
    {
    }
};

} // namespace nx::vms_server_plugins::analytics::rule_settings
