#include "fire_spot_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/rule_settings/box_figures.h>

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

using namespace rule_settings;

namespace {

const CameraKey kCameraKeys[] = {
    {kParamEnableFlag, flagValue(&RuleValues::enableFlag)},
    {kParamAlarmInterval, numberValue(&RuleValues::alarmInterval)},
    {kParamSensitivity, numberValue(&RuleValues::sensitivity)},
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
    {kSuffixSensitivity, SettingKind::number, numberValue(&RuleValues::sensitivity),
        ModelGroup::config, "Sensitivity", 1, 1, 100},
    {kSuffixOutputChannel, SettingKind::outputChannel, {}, ModelGroup::action, "Output Channel"},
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
    d.logPrefix = "fire_spot_setting_builder";
    d.className = "fireSpotSettingsBuilder";
    d.prefix = kRuleFireSpot;
    d.caption = "Fire Spot Detection";
    d.reportSwitch = kSettingReportFireSpot;
    d.reportSwitchDefault = false;
    d.eventTypeId = kEventTypeFireSpot;
    d.sectionPrefix = kEventTypeAdvancedIntelligentPrefix;

    d.paramType = "smallFireParam";
    d.abilityType = "smallFireParamAbility";
    d.setType = "smallFireParam";
    d.getLabel = "GetSmallFireParam:";
    d.abilityLabel = "GetSmallFireParamAbility:";
    d.setLabel = "SetSmallFireParam:";

    d.figureColor = kFigureColorPink;
    d.topic = kTopicFireSpot;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleFireSpot;

    d.cameraKeys = kCameraKeys;
    d.hostSettings = kHostSettings;

    d.logAppliedValues = false;
    d.logRequests = true;
    d.checkPropertyOperation = false;
    d.readAllDataItems = false;
    d.decidingStateItem = DecidingStateItem::first;
    d.logKeyObjectId = false;
    d.logDataObjectId = false;
    d.logClassTypes = false;
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& fireSpotSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

fireSpotSettingsBuilder::fireSpotSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<BoxFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
