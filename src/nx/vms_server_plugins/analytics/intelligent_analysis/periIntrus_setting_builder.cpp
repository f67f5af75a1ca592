#include "periIntrus_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

const CameraKey kOwnCameraKeys[] = {
    {kParamEnableFlag, flagValue(&RuleValues::enableFlag)},
    {kParamAlarmInterval, numberValue(&RuleValues::alarmInterval)},
    {kParamSensitivity, numberValue(&RuleValues::sensitivity)},
    {kParamTargetTypeEnable, flagValue(&RuleValues::targetTypeEnable)},
    {kParamTargetType, numberValue(&RuleValues::targetType)},
};

const CameraKey kSnapshotCameraKey[] = {
    {kParamAlarmSnap, flagValue(&RuleValues::alarmSnap)},
};

const HostSetting kOwnHostSettings[] = {
    {kSuffixEnable, SettingKind::flag, flagValue(&RuleValues::enableFlag),
        ModelGroup::config, "Enable"},
    {kSuffixAlarmInterval, SettingKind::number, numberValue(&RuleValues::alarmInterval),
        ModelGroup::config, "Alarm Interval(1-1800S)", 1, 1, 1800},
    {kSuffixSensitivity, SettingKind::number, numberValue(&RuleValues::sensitivity),
        ModelGroup::config, "Sensitivity", 1, 1, 5},
    {kSuffixLimitType, SettingKind::limitType, {}, ModelGroup::config, "LimitType"},
};

const HostSetting kSnapshotHostSetting[] = {
    {kSuffixSnapshot, SettingKind::flag, flagValue(&RuleValues::alarmSnap),
        ModelGroup::action, "Snapshot"},
};

const char* const kStateItems[] = {kXmlIsObjectsAccess};

RuleDescriptor makeDescriptor()
{
    RuleDescriptor d;
    d.logPrefix = "periIntrus_setting_builder";
    d.className = "periIntrusSettingsBuilder";
    d.prefix = kRulePerimeter;
    d.caption = "Perimeter Detect";
    d.reportSwitch = kSettingReportPerimeter;
    d.eventTypeId = kEventTypePerimeter;
    d.sectionPrefix = kEventTypeIntelligentPrefix;

    d.paramType = "periIntrusDetectParam";
    d.abilityType = "periIntrusDetectParamAbility";
    d.setType = "periIntrusDetectParam";
    d.getLabel = "GetPerimeterParam:";
    d.abilityLabel = "GetPerimeterAbility:";
    d.setLabel = "SetPerimeterParam:";

    d.figureColor = kFigureColorPurple;
    d.topic = kTopicPerimeter;
    d.stateItems = kStateItems;
    d.eventCaption = kRulePerimeter;

    d.cameraKeys =
        composeTables<CameraKey>({kOwnCameraKeys, alarmCameraKeys(), kSnapshotCameraKey});
    d.hostSettings = composeTables<HostSetting>(
        {kOwnHostSettings, actionHostSettings(), kSnapshotHostSetting});

    d.setTransportFailure = ErrorUpdate::replace;
    d.logAppliedValues = true;
    d.dataWalk = DataWalk::allItems;
    d.notificationLogs.keyObjectId = false;
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& periIntrusSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

periIntrusSettingsBuilder::periIntrusSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
