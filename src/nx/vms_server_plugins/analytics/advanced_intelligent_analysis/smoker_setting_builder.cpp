#include "smoker_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

using namespace rule_settings;

namespace {

const CameraKey kCameraKeys[] = {
    {kParamEnableFlag, flagValue(&RuleValues::enableFlag)},
    {kParamAlarmInterval, numberValue(&RuleValues::alarmInterval)},
    {kParamAlarmOut, flagValue(&RuleValues::alarmOut)},
    {kParamAlarmOut2, flagValue(&RuleValues::alarmOut2), CameraWrite::whenDualOutput},
    {kParamAlarmRecord, flagValue(&RuleValues::alarmRecord)},
    {kParamAlarmSmtp, flagValue(&RuleValues::alarmSMTP)},
    {kParamAlarmFtp, flagValue(&RuleValues::alarmFTP)},
    {kParamAlarmSound, flagValue(&RuleValues::alarmSound)},
    {kParamAlarmLed, flagValue(&RuleValues::alarmLED)},
};

const HostSetting kHostSettings[] = {
    {kSuffixEnable, SettingKind::flag, flagValue(&RuleValues::enableFlag),
        ModelGroup::config, "Enable"},
    {kSuffixAlarmInterval, SettingKind::number, numberValue(&RuleValues::alarmInterval),
        ModelGroup::config, "Alarm Interval(1-1800S)", 1, 1, 1800},
    {kSuffixOutputChannel, SettingKind::outputChannel, {}, ModelGroup::action, "Output Channel"},
    // The sensitivity stays on the host side: the camera neither takes nor gives it.
    {kSuffixSensitivity, SettingKind::number, numberValue(&RuleValues::sensitivity),
        ModelGroup::config, "Sensitivity", 1, 1, 5},
    {kSuffixAudibleAlarm, SettingKind::flag, flagValue(&RuleValues::alarmSound),
        ModelGroup::action, "Audible Alarm"},
    {kSuffixFlashlightAlarm, SettingKind::flag, flagValue(&RuleValues::alarmLED),
        ModelGroup::action, "Flashlight Alarm"},
    {kSuffixAlarmRecord, SettingKind::flag, flagValue(&RuleValues::alarmRecord),
        ModelGroup::action, "Alarm Record"},
    {kSuffixSmtp, SettingKind::flag, flagValue(&RuleValues::alarmSMTP),
        ModelGroup::action, "SMTP"},
    {kSuffixFtpLoad, SettingKind::flag, flagValue(&RuleValues::alarmFTP),
        ModelGroup::action, "FTP Upload"},
};

const char* const kStateItems[] = {kXmlState};

RuleDescriptor makeDescriptor()
{
    RuleDescriptor d;
    d.logPrefix = "smoker_setting_builder";
    d.className = "smokerSettingsBuilder";
    d.prefix = kRuleSmoker;
    d.caption = "Smoker Detection";
    d.reportSwitch = kSettingReportSmoker;
    d.reportSwitchDefault = false;
    d.eventTypeId = kEventTypeSmoker;
    d.sectionPrefix = kEventTypeAdvancedIntelligentPrefix;

    d.paramType = "smokeParam";
    d.abilityType = "smokeParamAbility";
    d.setType = "smokeParam";
    d.getLabel = "GetSmokeParam:";
    d.abilityLabel = "GetSmokeParamAbility:";
    d.setLabel = "SetSmokeParam:";

    d.figureColor = kFigureColorDeepPurple;
    d.topic = kTopicSmoker;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleSmoker;

    d.cameraKeys = kCameraKeys;
    d.hostSettings = kHostSettings;

    d.logAppliedValues = true;
    d.checkPropertyOperation = false;
    d.readAllDataItems = false;
    d.decidingStateItem = DecidingStateItem::first;
    d.logKeyObjectId = false;
    d.logDataObjectId = false;
    d.logClassTypes = false;
    d.notificationOfferedLog = "Smoking parseNotifyMessagePacket";
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& smokerSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

smokerSettingsBuilder::smokerSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
