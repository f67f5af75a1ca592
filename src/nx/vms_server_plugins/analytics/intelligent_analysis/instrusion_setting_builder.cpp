/*
 * Describes the intrusion rule and builds its tables itself, without a family helper.
 */
#include "instrusion_setting_builder.h"

#include "intelligent_setting_collection.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

const char* const kStateItems[] = {kXmlIsInside};

RuleDescriptor InstrusionSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "InstrusionSettingsBuilder";
    d.prefix = kRuleIntrusion;
    d.caption = "Instrusion";
    d.reportSwitch = kSettingReportIntrusion;
    d.eventTypeId = kEventTypeIntrusion;
    d.paramType = "perimeterParam";
    d.abilityType = "perimeterAbility";
    // Purple figures, the same colour the behaviour rules use.
    d.figureColor = kFigureColorPurple;
    d.topic = kTopicIntrusion;
    d.stateItems = kStateItems;

    // Behaviour rules end with a snapshot key; these tables instead put the limit-type entries
    // between the basic and alarm ones.
    d.cameraKeys =
        composeTables<CameraKey>({basicCameraKeys(), limitTypeCameraKeys(), alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>(
        {basicConfigSettings(), limitTypeSetting(), actionHostSettings()});

    d.logAppliedValues = true;
    // Notifications log the key object id, which the behaviour rules switch off.
    d.notificationLogs.keyObjectId = true;
    return finishDescriptor(d);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
