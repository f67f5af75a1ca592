#include "smoke_flame_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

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
        ModelGroup::config, "Sensitivity", 1, 1, 5},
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
    d.logPrefix = "smoke_flame_setting_builder";
    d.className = "smokeFlameSettingsBuilder";
    d.prefix = kRuleSmokeFlame;
    d.caption = "Smoke And Flame Detection";
    d.reportSwitch = kSettingReportSmokeFlame;
    d.reportSwitchDefault = false;
    d.eventTypeId = kEventTypeFlameSmoke;
    d.sectionPrefix = kEventTypeAdvancedIntelligentPrefix;

    d.paramType = "fireSmokeParam";
    d.abilityType = "fireSmokeParamAbility";
    d.setType = "fireSmokeParam";
    d.getLabel = "GetFireSmokeParam:";
    d.abilityLabel = "GetFireSmokeParamAbility:";
    d.setLabel = "SetFireSmokeParam:";

    d.figureColor = kFigureColorLightGreen;
    d.topic = kTopicSmokeFlame;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleSmokeFlame;

    d.cameraKeys = kCameraKeys;
    d.hostSettings = kHostSettings;

    d.logAppliedValues = false;
    d.checkPropertyOperation = false;
    d.readAllDataItems = true;
    d.decidingStateItem = DecidingStateItem::last;
    d.logKeyObjectId = false;
    d.logDataObjectId = false;
    d.logClassTypes = true;
    d.logStateValue = true;
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& smokeFlameSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

smokeFlameSettingsBuilder::smokeFlameSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
