#include "retrograde_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

const CameraKey kOwnCameraKeys[] = {
    {kParamEnableFlag, flagValue(&RuleValues::enableFlag)},
    {kParamAlarmInterval, numberValue(&RuleValues::alarmInterval)},
};

const HostSetting kOwnHostSettings[] = {
    {kSuffixEnable, SettingKind::flag, flagValue(&RuleValues::enableFlag),
        ModelGroup::config, "Enable"},
    {kSuffixAlarmInterval, SettingKind::number, numberValue(&RuleValues::alarmInterval),
        ModelGroup::config, "Alarm Interval(1-1800S)", 1, 1, 1800},
};

// The object id gives the state; the first one decides and ends the walk.
const char* const kStateItems[] = {kXmlObjectId};
const LoggedItem kLoggedItems[] = {{kXmlTimeStamp, "parse timestamp:"}};

RuleDescriptor makeDescriptor()
{
    RuleDescriptor d;
    d.logPrefix = "retrograde_setting_builder";
    d.className = "retrogradeSettingsBuilder";
    d.prefix = kRuleRetrograde;
    d.caption = "Retrograde";
    d.reportSwitch = kSettingReportRetrograde;
    d.eventTypeId = kEventTypeRetrograde;
    d.sectionPrefix = kEventTypeIntelligentPrefix;

    d.paramType = "converseParam";
    d.abilityType = "converseAbility";
    d.setType = "converseParam";
    d.getLabel = "GetConverseParam:";
    d.abilityLabel = "GetConverseAbility:";
    d.setLabel = "SetConverseParam:";

    d.figureColor = kFigureColorPurple;
    d.topic = kTopicRetrograde;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleRetrograde;

    d.cameraKeys = composeTables<CameraKey>(
        {kOwnCameraKeys, limitTypeCameraKeys(), alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>(
        {kOwnHostSettings, limitTypeSetting(), actionHostSettings()});

    d.setTransportFailure = ErrorUpdate::append;
    d.dataWalk = DataWalk::untilStateItem;
    d.notificationLogs.stateValue = true;
    d.notificationLogs.stateLabel = "parse objectId:";
    d.notificationLogs.items = kLoggedItems;
    d.classTypesToObjectParser = true;
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& retrogradeSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

retrogradeSettingsBuilder::retrogradeSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
