#include "enterarea_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

const char* const kStateItems[] = {kXmlIsInside};

RuleDescriptor makeDescriptor()
{
    RuleDescriptor d;
    d.logPrefix = "enterarea_setting_builder";
    d.className = "enterAreaSettingsBuilder";
    d.prefix = kRuleEnterArea;
    d.caption = "Enter Area";
    d.reportSwitch = kSettingReportEnterArea;
    d.eventTypeId = kEventTypeEnterArea;
    d.sectionPrefix = kEventTypeIntelligentPrefix;

    d.paramType = "enterAreaParam";
    d.abilityType = "enterAreaAbility";
    d.setType = "enterAreaParam";
    d.getLabel = "GetEnterAreaParam:";
    d.abilityLabel = "GetEnterAreaAbility:";
    d.setLabel = "SetEnterAreaParam:";

    d.figureColor = kFigureColorIndigo;
    d.topic = kTopicEnterArea;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleEnterArea;

    d.cameraKeys = composeTables<CameraKey>(
        {basicCameraKeys(), limitTypeCameraKeys(), alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>(
        {basicConfigSettings(), limitTypeSetting(), actionHostSettings()});

    d.setTransportFailure = ErrorUpdate::append;
    d.dataWalk = DataWalk::untilStateItem;
    d.notificationLogs.dataObjectId = false;
    d.notificationLogs.classTypes = false;
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& enterAreaSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

enterAreaSettingsBuilder::enterAreaSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
