#include "instrusion_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

const char* const kStateItems[] = {kXmlIsInside};

RuleDescriptor makeDescriptor()
{
    RuleDescriptor d;
    d.logPrefix = "instrusion_setting_builder";
    d.className = "InstrusionSettingsBuilder";
    d.prefix = kRuleIntrusion;
    d.caption = "Instrusion";
    d.reportSwitch = kSettingReportIntrusion;
    d.reportSwitchDefault = true;
    d.eventTypeId = kEventTypeIntrusion;
    d.sectionPrefix = kEventTypeIntelligentPrefix;

    d.paramType = "perimeterParam";
    d.abilityType = "perimeterAbility";
    d.setType = "perimeterParam";
    d.getLabel = "GetPerimeterParam:";
    d.abilityLabel = "GetPerimeterAbility:";
    d.setLabel = "SetPerimeterParam:";

    d.figureColor = kFigureColorPurple;
    d.topic = kTopicIntrusion;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleIntrusion;

    d.cameraKeys =
        composeTables<CameraKey>({basicCameraKeys(), limitTypeCameraKeys(), alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>(
        {basicConfigSettings(), limitTypeSetting(), actionHostSettings()});

    d.setTransportFailure = ErrorUpdate::replace;
    d.logAppliedValues = true;
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& InstrusionSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

InstrusionSettingsBuilder::InstrusionSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
