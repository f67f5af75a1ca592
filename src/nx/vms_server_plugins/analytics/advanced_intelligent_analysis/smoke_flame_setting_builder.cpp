/*
 * Describes the smoke and flame rule from the advanced defaults. It has one State item, basic and
 * alarm camera keys, and basic configuration plus action host settings. Unlike the other two
 * advanced rules, it keeps the default data walk and logs the state value of notifications.
 */
#include "smoke_flame_setting_builder.h"

#include "advanced_intelligent_setting_collection.h"

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

using namespace rule_settings;

// Internal linkage, being const at namespace scope, so there is no clash with the other builders'
// kStateItems.
const char* const kStateItems[] = {kXmlState};

RuleDescriptor smokeFlameSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = advancedIntelligentRule(__FILE__);
    d.className = "smokeFlameSettingsBuilder";
    d.prefix = kRuleSmokeFlame;
    d.caption = "Smoke And Flame Detection";
    d.reportSwitch = kSettingReportSmokeFlame;
    d.eventTypeId = kEventTypeFlameSmoke;
    d.paramType = "fireSmokeParam";
    d.abilityType = "fireSmokeParamAbility";
    d.figureColor = kFigureColorLightGreen;
    d.topic = kTopicSmokeFlame;
    d.stateItems = kStateItems;

    d.cameraKeys = composeTables<CameraKey>({basicCameraKeys(), alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>({basicConfigSettings(), actionHostSettings()});

    d.notificationLogs.dataObjectId = false;
    d.notificationLogs.stateValue = true;
    return finishDescriptor(d);
}

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
