#include "fire_spot_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/rule_settings/box_figures.h>

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

using namespace rule_settings;

namespace {

const CameraKey kOwnCameraKeys[] = {
    {kParamEnableFlag, flagValue(&RuleValues::enableFlag)},
    {kParamAlarmInterval, numberValue(&RuleValues::alarmInterval)},
    {kParamSensitivity, numberValue(&RuleValues::sensitivity)},
};

const HostSetting kOwnHostSettings[] = {
    {kSuffixEnable, SettingKind::flag, flagValue(&RuleValues::enableFlag),
        ModelGroup::config, "Enable"},
    {kSuffixAlarmInterval, SettingKind::number, numberValue(&RuleValues::alarmInterval),
        ModelGroup::config, "Alarm Interval(1-1800S)", 1, 1, 1800},
    {kSuffixSensitivity, SettingKind::number, numberValue(&RuleValues::sensitivity),
        ModelGroup::config, "Sensitivity", 1, 1, 100},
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

    d.cameraKeys = composeTables<CameraKey>({kOwnCameraKeys, alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>({kOwnHostSettings, actionHostSettings()});

    d.logAppliedValues = false;
    d.logRequests = true;
    d.checkPropertyOperation = false;
    d.dataWalk = DataWalk::firstItemOnly;
    d.notificationLogs.keyObjectId = false;
    d.notificationLogs.dataObjectId = false;
    d.notificationLogs.classTypes = false;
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
