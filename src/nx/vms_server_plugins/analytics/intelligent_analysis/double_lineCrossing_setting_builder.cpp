#include "double_lineCrossing_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/rule_settings/line_figures.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

const CameraKey kOwnCameraKeys[] = {
    {kParamEnableFlag, flagValue(&RuleValues::enableFlag)},
    {kParamAlarmInterval, numberValue(&RuleValues::alarmInterval)},
    {kParamTargetTypeEnable, flagValue(&RuleValues::targetTypeEnable)},
    {kParamTargetType, numberValue(&RuleValues::targetType)},
};

const HostSetting kOwnHostSettings[] = {
    {kSuffixEnable, SettingKind::flag, flagValue(&RuleValues::enableFlag),
        ModelGroup::config, "Enable"},
    {kSuffixAlarmInterval, SettingKind::number, numberValue(&RuleValues::alarmInterval),
        ModelGroup::config, "Alarm Interval(1-1800S)", 1, 1, 1800},
    {kSuffixLimitType, SettingKind::limitType, {}, ModelGroup::config, "LimitType"},
};

const char* const kStateItems[] = {kXmlObjectId};

RuleDescriptor makeDescriptor()
{
    RuleDescriptor d;
    d.logPrefix = "double_lineCrossing_setting_builder";
    d.className = "doubleLineCrossingSettingsBuilder";
    d.prefix = kRuleDoubleLineCrossing;
    d.caption = "Double Line Crossing";
    d.reportSwitch = kSettingReportDoubleLineCrossing;
    d.reportSwitchDefault = true;
    d.eventTypeId = kEventTypeDoubleLineCrossing;
    d.sectionPrefix = kEventTypeIntelligentPrefix;

    d.paramType = "multiTripWireParam";
    d.abilityType = "multiTripWireAbility";
    d.setType = "multiTripWireParam";
    d.getLabel = "GetMultiTripWireParam:";
    d.abilityLabel = "GetMultiTripWireAbility:";
    d.setLabel = "SetMultiTripWireParam:";

    d.figureColor = kFigureColorIndigo;
    d.topic = kTopicDoubleLineCrossing;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleDoubleLineCrossing;

    d.cameraKeys = composeTables<CameraKey>({kOwnCameraKeys, alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>({kOwnHostSettings, actionHostSettings()});

    d.setTransportFailure = ErrorUpdate::replace;
    d.setReplyFailure = ErrorUpdate::replace;
    d.notificationLogs.keyObjectId = false;
    d.classTypesToObjectParser = true;
    d.scheduleReply = ScheduleReply::firstEntryUncounted;
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& doubleLineCrossingSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

doubleLineCrossingSettingsBuilder::doubleLineCrossingSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<LinePairFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
