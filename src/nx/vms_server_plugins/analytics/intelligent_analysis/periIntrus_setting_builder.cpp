#include "periIntrus_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

const char* const kStateItems[] = {kXmlIsObjectsAccess};

RuleDescriptor makeDescriptor()
{
    RuleDescriptor d;
    d.logPrefix = "periIntrus_setting_builder";
    d.className = "periIntrusSettingsBuilder";
    d.prefix = kRulePerimeter;
    d.caption = "Perimeter Detect";
    d.reportSwitch = kSettingReportPerimeter;
    d.eventTypeId = kEventTypePerimeter;
    d.sectionPrefix = kEventTypeIntelligentPrefix;

    d.paramType = "periIntrusDetectParam";
    d.abilityType = "periIntrusDetectParamAbility";
    d.setType = "periIntrusDetectParam";
    d.getLabel = "GetPerimeterParam:";
    d.abilityLabel = "GetPerimeterAbility:";
    d.setLabel = "SetPerimeterParam:";

    d.figureColor = kFigureColorPurple;
    d.topic = kTopicPerimeter;
    d.stateItems = kStateItems;
    d.eventCaption = kRulePerimeter;

    d.cameraKeys = composeTables<CameraKey>(
        {basicCameraKeys(), limitTypeCameraKeys(), alarmCameraKeys(), snapshotCameraKey()});
    d.hostSettings = composeTables<HostSetting>(
        {basicConfigSettings(), limitTypeSetting(), actionHostSettings(), snapshotSetting()});

    d.setTransportFailure = ErrorUpdate::replace;
    d.logAppliedValues = true;
    d.dataWalk = DataWalk::allItems;
    d.notificationLogs.keyObjectId = false;
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& periIntrusSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

periIntrusSettingsBuilder::periIntrusSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
