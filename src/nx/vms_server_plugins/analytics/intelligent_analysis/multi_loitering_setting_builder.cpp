#include "multi_loitering_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

// The number limit: a switch and three numbers, each number with its range from the camera.
constexpr ValueRef kLimitOn = ownFlag(kParamForbiddenTypeEnable);
constexpr ValueRef kMinNum = ownNumber(kParamMinNum);
constexpr ValueRef kMaxNum = ownNumber(kParamMaxNum);
constexpr ValueRef kMinLoiterTime = ownNumber(kParamMinLoiterTime);

const OwnValue kOwnValues[] = {
    {kParamMinLoiterTime, 5},
    {kParamForbiddenTypeEnable, 0},
    {kParamMinNum, 1},
    {kParamMaxNum, 1},
    {kParamMinimumMin, 1},
    {kParamMinimumMax, 99999},
    {kParamMaximumMin, 1},
    {kParamMaximumMax, 99999},
    {kParamMinTimeMin, 5},
    {kParamMinTimeMax, 60},
};

const CameraKey kOwnCameraKeys[] = {
    {kParamEnableFlag, flagValue(&RuleValues::enableFlag)},
    {kParamAlarmInterval, numberValue(&RuleValues::alarmInterval)},
    {kParamMinLoiterTime, kMinLoiterTime},
    {kParamForbiddenTypeEnable, kLimitOn},
    {kParamMinNum, kMinNum},
    {kParamMaxNum, kMaxNum},
};

const CameraKey kLimitKeys[] = {
    {kParamMinTimeMin, ownNumber(kParamMinTimeMin)},
    {kParamMinTimeMax, ownNumber(kParamMinTimeMax)},
    {kParamMinimumMin, ownNumber(kParamMinimumMin)},
    {kParamMinimumMax, ownNumber(kParamMinimumMax)},
    {kParamMaximumMin, ownNumber(kParamMaximumMin)},
    {kParamMaximumMax, ownNumber(kParamMaximumMax)},
};

const HostSetting kOwnHostSettings[] = {
    {kSuffixEnable, SettingKind::flag, flagValue(&RuleValues::enableFlag),
        ModelGroup::config, "Enable"},
    {kSuffixAlarmInterval, SettingKind::number, numberValue(&RuleValues::alarmInterval),
        ModelGroup::config, "Alarm Interval(1-1800S)", 1, 1, 1800},
    activeSwitch(kSuffixLimitNumbers, kLimitOn, "Limit Numbers"),
    numberWhileOn(kSuffixMinLimitNumber, kMinNum, "Minimum Number", kLimitOn,
        ownNumber(kParamMinimumMin), ownNumber(kParamMinimumMax)),
    numberWhileOn(kSuffixMaxLimitNumber, kMaxNum, "Maximum Number", kLimitOn,
        ownNumber(kParamMaximumMin), ownNumber(kParamMaximumMax)),
    numberWhileOn(kSuffixShortestTime, kMinLoiterTime, "The Shortest Time(5-60s)", kLimitOn,
        ownNumber(kParamMinTimeMin), ownNumber(kParamMinTimeMax)),
};

const char* const kStateItems[] = {kXmlObjectId};
const LoggedItem kLoggedItems[] = {{kXmlSince, "parse Since:"}};

RuleDescriptor makeDescriptor()
{
    RuleDescriptor d;
    d.logPrefix = "multi_loitering_setting_builder";
    d.className = "multiLoiteringSettingsBuilder";
    d.prefix = kRuleMultiLoitering;
    d.caption = "Multi-Loitering";
    d.reportSwitch = kSettingReportMultiLoitering;
    d.eventTypeId = kEventTypeMultiLoitering;
    d.sectionPrefix = kEventTypeIntelligentPrefix;

    d.paramType = "multiLoiterParam";
    d.abilityType = "multiLoiterAbility";
    d.setType = "multiLoiterParam";
    d.getLabel = "GetMultiLoiterParam:";
    d.abilityLabel = "GetMultiLoiterAbility:";
    d.setLabel = "SetMultiLoiterParam:";

    d.figureColor = kFigureColorPurple;
    d.topic = kTopicMultiLoitering;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleMultiLoitering;

    d.cameraKeys = composeTables<CameraKey>({kOwnCameraKeys, alarmCameraKeys()});
    d.abilityKeys = kLimitKeys;
    d.hostSettings = composeTables<HostSetting>({kOwnHostSettings, actionHostSettings()});
    d.ownValues = kOwnValues;

    d.setTransportFailure = ErrorUpdate::append;
    d.dataWalk = DataWalk::allItems;
    d.notificationLogs.stateValue = true;
    d.notificationLogs.stateLabel = "parse objectId:";
    d.notificationLogs.items = kLoggedItems;
    d.classTypesToObjectParser = true;
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& multiLoiteringSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

multiLoiteringSettingsBuilder::multiLoiteringSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
