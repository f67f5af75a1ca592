#include "smoke_flame_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

using namespace rule_settings;

namespace {

const char* const kStateItems[] = {kXmlState};

RuleDescriptor makeDescriptor()
{
    RuleDescriptor d;
    d.logPrefix = "smoke_flame_setting_builder";
    d.className = "smokeFlameSettingsBuilder";
    d.prefix = kRuleSmokeFlame;
    d.caption = "Smoke And Flame Detection";
    d.reportSwitch = kSettingReportSmokeFlame;
    d.reportSwitchDefault = false;
    d.eventTypeId = kEventTypeFlameSmoke;
    d.sectionPrefix = kEventTypeAdvancedIntelligentPrefix;

    d.paramType = "fireSmokeParam";
    d.abilityType = "fireSmokeParamAbility";
    d.setType = "fireSmokeParam";
    d.getLabel = "GetFireSmokeParam:";
    d.abilityLabel = "GetFireSmokeParamAbility:";
    d.setLabel = "SetFireSmokeParam:";

    d.figureColor = kFigureColorLightGreen;
    d.topic = kTopicSmokeFlame;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleSmokeFlame;

    d.cameraKeys = composeTables<CameraKey>({basicCameraKeys(), alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>({basicConfigSettings(), actionHostSettings()});

    d.logAppliedValues = false;
    d.checkPropertyOperation = false;
    d.dataWalk = DataWalk::allItems;
    d.notificationLogs.keyObjectId = false;
    d.notificationLogs.dataObjectId = false;
    d.notificationLogs.classTypes = true;
    d.notificationLogs.stateValue = true;
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& smokeFlameSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

smokeFlameSettingsBuilder::smokeFlameSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
