/*
 * Describes the smoker rule from the advanced defaults. It has one State item and camera keys
 * limited to enable, alarm interval and alarm keys. Host settings are basic configuration plus
 * actions, and it sets applied-value logging and a first-item data walk. When a notification is
 * offered, the builder writes one fixed log line.
 */
#include "smoker_setting_builder.h"

#include "advanced_intelligent_setting_collection.h"

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

using namespace rule_settings;

const char* const kStateItems[] = {kXmlState};

RuleDescriptor smokerSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = advancedIntelligentRule(__FILE__);
    d.className = "smokerSettingsBuilder";
    d.prefix = kRuleSmoker;
    d.caption = "Smoker Detection";
    d.reportSwitch = kSettingReportSmoker;
    d.eventTypeId = kEventTypeSmoker;
    d.paramType = "smokeParam";
    d.abilityType = "smokeParamAbility";
    d.figureColor = kFigureColorDeepPurple;
    d.topic = kTopicSmoker;
    d.stateItems = kStateItems;

    // The sensitivity stays on the host side: the camera neither takes nor gives it.
    d.cameraKeys =
        composeTables<CameraKey>({enableCameraKey(), alarmIntervalCameraKey(), alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>({basicConfigSettings(), actionHostSettings()});

    // Of the three advanced rules, only this one sets logAppliedValues.
    d.logAppliedValues = true;
    d.dataWalk = DataWalk::firstItemOnly;
    d.notificationLogs.dataObjectId = false;
    d.notificationLogs.classTypes = false;
    return finishDescriptor(d);
}

void smokerSettingsBuilder::onNotificationOffered() const
{
    log() << "Smoking parseNotifyMessagePacket";
}

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
