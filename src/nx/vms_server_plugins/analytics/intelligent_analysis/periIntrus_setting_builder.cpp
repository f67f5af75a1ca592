/*
 * Builds the perimeter rule's descriptor from the shared intelligent-rule base. It sets the rule's
 * names, camera types, topic and state item, then the basic, limit-type, alarm and snapshot tables
 * for camera and host, with applied values logged.
 */
#include "periIntrus_setting_builder.h"

#include "intelligent_setting_collection.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

// The state comes from the objects-access item alone.
const char* const kStateItems[] = {kXmlIsObjectsAccess};

RuleDescriptor periIntrusSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "periIntrusSettingsBuilder";
    d.prefix = kRulePerimeter;
    d.caption = "Perimeter Detect";
    d.reportSwitch = kSettingReportPerimeter;
    d.eventTypeId = kEventTypePerimeter;
    d.paramType = "periIntrusDetectParam";
    d.abilityType = "periIntrusDetectParamAbility";
    d.figureColor = kFigureColorPurple;
    d.topic = kTopicPerimeter;
    d.stateItems = kStateItems;
    // The labels name the intrusion rule's types.
    d.getLabel = "GetPerimeterParam:";
    d.abilityLabel = "GetPerimeterAbility:";
    d.setLabel = "SetPerimeterParam:";

    // Camera keys and host settings are listed group for group in the same order: basic, limit
    // type, alarms or actions, then snapshot.
    d.cameraKeys = composeTables<CameraKey>(
        {basicCameraKeys(), limitTypeCameraKeys(), alarmCameraKeys(), snapshotCameraKey()});
    d.hostSettings = composeTables<HostSetting>(
        {basicConfigSettings(), limitTypeSetting(), actionHostSettings(), snapshotSetting()});

    d.logAppliedValues = true;
    return finishDescriptor(d);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
