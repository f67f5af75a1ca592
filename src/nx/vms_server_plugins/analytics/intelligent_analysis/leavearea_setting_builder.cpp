#include "leavearea_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

// The camera knows the state item by either name; the first one found decides.
const char* const kStateItems[] = {kXmlIsOutsize, kXmlIsOutSide};

RuleDescriptor makeDescriptor()
{
    RuleDescriptor d;
    d.logPrefix = "leavearea_setting_builder";
    d.className = "leaveAreaSettingsBuilder";
    d.prefix = kRuleLeaveArea;
    d.caption = "Leave Area";
    d.reportSwitch = kSettingReportLeaveArea;
    d.eventTypeId = kEventTypeLeaveArea;
    d.sectionPrefix = kEventTypeIntelligentPrefix;

    d.paramType = "leaveAreaParam";
    d.abilityType = "leaveAreaAbility";
    d.setType = "leaveAreaParam";
    d.getLabel = "GetLeaveAreaParam:";
    d.abilityLabel = "GetLeaveAreaAbility:";
    d.setLabel = "SetLeaveAreaParam:";

    d.figureColor = kFigureColorIndigo;
    d.topic = kTopicLeaveArea;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleLeaveArea;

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

const RuleDescriptor& leaveAreaSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

leaveAreaSettingsBuilder::leaveAreaSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
