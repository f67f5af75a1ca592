/*
 * Builds the smart motion rule's descriptor: its own names, camera types and topic, the basic,
 * limit-type and alarm tables for camera and host, and notification logging of the state value and
 * of a matched topic under the given label.
 */
#include "smart_motion_setting_builder.h"

#include "intelligent_setting_collection.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

const char* const kStateItems[] = {kXmlState};

RuleDescriptor smartMotionSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "smartMotionSettingsBuilder";
    d.prefix = kRuleSmartMotion;
    d.caption = "Smart Motion";
    d.reportSwitch = kSettingReportSmartMotion;
    d.eventTypeId = kEventTypeSmartMotion;
    d.paramType = "smartMotionParam";
    d.abilityType = "smartMotionAbility";
    d.figureColor = kFigureColorIndigo;
    d.topic = kTopicSmartMotion;
    d.stateItems = kStateItems;

    // The same tables and indigo color as areaRule, but without its walk that ends at the state
    // item, so the descriptor is finished here rather than through that family.
    d.cameraKeys =
        composeTables<CameraKey>({basicCameraKeys(), limitTypeCameraKeys(), alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>(
        {basicConfigSettings(), limitTypeSetting(), actionHostSettings()});

    d.setTransportFailure = ErrorUpdate::append;
    d.notificationLogs.stateValue = true;
    d.notificationLogs.topicMatched = "smartMotionSettingsBuilder::parseNotifyMessagePacket";
    d.classTypesToObjectParser = true;
    return finishDescriptor(d);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
