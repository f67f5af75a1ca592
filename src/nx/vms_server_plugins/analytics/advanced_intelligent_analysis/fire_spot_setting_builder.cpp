/*
 * Describes the fire spot rule to the shared rule machinery. Its descriptor starts from the
 * advanced defaults and uses box figures, a single State item, and basic and alarm camera keys.
 * Its host settings add an alarm interval and a percent sensitivity to enable and actions. The
 * builder also logs the path and the reply of every camera request it answers.
 */
#include "fire_spot_setting_builder.h"

#include <nx/vms_server_plugins/analytics/rule_settings/box_figures.h>

#include "advanced_intelligent_setting_collection.h"

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

using namespace rule_settings;

// A const array at namespace scope has internal linkage, so it does not clash with the same-named
// arrays in the other builder files.
const char* const kStateItems[] = {kXmlState};

RuleDescriptor fireSpotSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = advancedIntelligentRule(__FILE__);
    d.className = "fireSpotSettingsBuilder";
    d.prefix = kRuleFireSpot;
    d.caption = "Fire Spot Detection";
    d.reportSwitch = kSettingReportFireSpot;
    d.eventTypeId = kEventTypeFireSpot;
    d.paramType = "smallFireParam";
    d.abilityType = "smallFireParamAbility";
    d.figureColor = kFigureColorPink;
    d.topic = kTopicFireSpot;
    d.stateItems = kStateItems;

    d.cameraKeys = composeTables<CameraKey>({basicCameraKeys(), alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>({enableSetting(), alarmIntervalSetting(),
        percentSensitivitySetting(), actionHostSettings()});

    d.dataWalk = DataWalk::firstItemOnly;
    d.notificationLogs.dataObjectId = false;
    d.notificationLogs.classTypes = false;
    return finishDescriptor(d);
}

void fireSpotSettingsBuilder::onRequestAnswered(
    const char* operation, const std::string& path, const std::string& reply) const
{
    // The path carries no credentials: they travel in the Authorization header only.
    log() << descriptor().className << "::" << operation << " urlRequest:" << path;
    // Both lines carry the class name and operation, so each request can be paired with its reply
    // in the log.
    log() << descriptor().className << "::" << operation << " urlResponse:" << reply;
}

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
