/*
 * Describes the multi-loitering rule, which adds a number limit to the shared enable,
 * alarm-interval and alarm tables. The limit's switch and numbers live in the rule's own values
 * and are read and written under the same camera keys. Their ranges also sit in own values, filled
 * through the ability keys, and the host settings show each number with those bounds.
 */
#include "multi_loitering_setting_builder.h"

#include "intelligent_setting_collection.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

// The number limit: a switch and three numbers, each number with its range from the camera.
constexpr ValueRef kLimitOn = ownFlag(kParamForbiddenTypeEnable);
constexpr ValueRef kMinNum = ownNumber(kParamMinNum);
constexpr ValueRef kMaxNum = ownNumber(kParamMaxNum);
constexpr ValueRef kMinLoiterTime = ownNumber(kParamMinLoiterTime);

// Defaults before the camera answers: the limit is off, both counts are 1 within 1 to 99999, and
// the shortest time is 5 within 5 to 60 seconds.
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
    {kParamMinLoiterTime, kMinLoiterTime},
    {kParamForbiddenTypeEnable, kLimitOn},
    {kParamMinNum, kMinNum},
    {kParamMaxNum, kMaxNum},
};

// Ability keys: the camera's limits land in the six range values under these keys.
const CameraKey kLimitKeys[] = {
    {kParamMinTimeMin, ownNumber(kParamMinTimeMin)},
    {kParamMinTimeMax, ownNumber(kParamMinTimeMax)},
    {kParamMinimumMin, ownNumber(kParamMinimumMin)},
    {kParamMinimumMax, ownNumber(kParamMinimumMax)},
    {kParamMaximumMin, ownNumber(kParamMaximumMin)},
    {kParamMaximumMax, ownNumber(kParamMaximumMax)},
};

const HostSetting kOwnHostSettings[] = {
    activeSwitch(kSuffixLimitNumbers, kLimitOn, "Limit Numbers"),
    numberWhileOn(kSuffixMinLimitNumber, kMinNum, "Minimum Number", kLimitOn,
        ownNumber(kParamMinimumMin), ownNumber(kParamMinimumMax)),
    numberWhileOn(kSuffixMaxLimitNumber, kMaxNum, "Maximum Number", kLimitOn,
        ownNumber(kParamMaximumMin), ownNumber(kParamMaximumMax)),
    numberWhileOn(kSuffixShortestTime, kMinLoiterTime, "The Shortest Time(5-60s)", kLimitOn,
        ownNumber(kParamMinTimeMin), ownNumber(kParamMinTimeMax)),
};

const char* const kStateItems[] = {kXmlObjectId};
// The Since item is logged with this label when a notification is parsed.
const LoggedItem kLoggedItems[] = {{kXmlSince, "parse Since:"}};

RuleDescriptor multiLoiteringSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "multiLoiteringSettingsBuilder";
    d.prefix = kRuleMultiLoitering;
    d.caption = "Multi-Loitering";
    d.reportSwitch = kSettingReportMultiLoitering;
    d.eventTypeId = kEventTypeMultiLoitering;
    d.paramType = "multiLoiterParam";
    d.abilityType = "multiLoiterAbility";
    d.figureColor = kFigureColorPurple;
    d.topic = kTopicMultiLoitering;
    d.stateItems = kStateItems;

    // Camera keys and host settings follow the same order: enable, alarm interval, the limit
    // entries, then the alarm actions.
    d.cameraKeys = composeTables<CameraKey>(
        {enableCameraKey(), alarmIntervalCameraKey(), kOwnCameraKeys, alarmCameraKeys()});
    d.abilityKeys = kLimitKeys;
    d.hostSettings = composeTables<HostSetting>(
        {enableSetting(), alarmIntervalSetting(), kOwnHostSettings, actionHostSettings()});
    d.ownValues = kOwnValues;

    d.setTransportFailure = ErrorUpdate::append;
    d.notificationLogs.keyObjectId = true;
    d.notificationLogs.stateValue = true;
    d.notificationLogs.stateLabel = "parse objectId:";
    d.notificationLogs.items = kLoggedItems;
    d.classTypesToObjectParser = true;
    return finishDescriptor(d);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
