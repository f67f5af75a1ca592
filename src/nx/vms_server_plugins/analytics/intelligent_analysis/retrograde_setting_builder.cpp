/*
 * Builds the retrograde rule's descriptor: enable, alarm interval, limit type and alarm tables for
 * camera and host, a notification walk that stops at the first object id, and logging of that id,
 * the state value and the time stamp.
 */
#include "retrograde_setting_builder.h"

#include "intelligent_setting_collection.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

// The object id gives the state; the first one decides and ends the walk.
const char* const kStateItems[] = {kXmlObjectId};
// Time stamps are only logged under this label; the state comes from the object id alone.
const LoggedItem kLoggedItems[] = {{kXmlTimeStamp, "parse timestamp:"}};

RuleDescriptor retrogradeSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "retrogradeSettingsBuilder";
    d.prefix = kRuleRetrograde;
    d.caption = "Retrograde";
    d.reportSwitch = kSettingReportRetrograde;
    d.eventTypeId = kEventTypeRetrograde;
    d.paramType = "converseParam";
    d.abilityType = "converseAbility";
    d.figureColor = kFigureColorPurple;
    d.topic = kTopicRetrograde;
    d.stateItems = kStateItems;

    d.cameraKeys = composeTables<CameraKey>(
        {enableCameraKey(), alarmIntervalCameraKey(), limitTypeCameraKeys(), alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>(
        {enableSetting(), alarmIntervalSetting(), limitTypeSetting(), actionHostSettings()});

    d.setTransportFailure = ErrorUpdate::append;
    // With the object id as the only state item, the walk ends at the first object id in Data.
    d.dataWalk = DataWalk::untilStateItem;
    d.notificationLogs.keyObjectId = true;
    d.notificationLogs.stateValue = true;
    d.notificationLogs.stateLabel = "parse objectId:";
    d.notificationLogs.items = kLoggedItems;
    d.classTypesToObjectParser = true;
    return finishDescriptor(d);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
