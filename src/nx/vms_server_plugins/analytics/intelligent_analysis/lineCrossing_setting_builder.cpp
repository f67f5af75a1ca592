#include "lineCrossing_setting_builder.h"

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
    d.logPrefix = "lineCrossing_setting_builder";
    d.className = "lineCrossingSettingsBuilder";
    d.prefix = kRuleLineCrossing;
    d.caption = "Single Line Crossing";
    d.reportSwitch = kSettingReportLineCrossing;
    d.reportSwitchDefault = true;
    d.eventTypeId = kEventTypeLineCrossing;
    d.sectionPrefix = kEventTypeIntelligentPrefix;

    d.paramType = "tripWireParam";
    d.abilityType = "tripWireAbility";
    d.setType = "tripWireParam";
    d.getLabel = "GetTripWireParam:";
    d.abilityLabel = "GetTripWireAbility:";
    d.setLabel = "SetTripWireParam:";

    d.figureColor = kFigureColorIndigo;
    d.topic = kTopicLineCrossing;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleLineCrossing;

    d.cameraKeys = composeTables<CameraKey>({kOwnCameraKeys, alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>({kOwnHostSettings, actionHostSettings()});

    d.setTransportFailure = ErrorUpdate::append;
    d.setReplyFailure = ErrorUpdate::append;
    d.notificationLogs.keyObjectId = false;
    d.classTypesToObjectParser = true;
    d.scheduleReply = ScheduleReply::firstEntryUncounted;
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& lineCrossingSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

lineCrossingSettingsBuilder::lineCrossingSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<LineFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
