#include "quelen_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

const char* const kStateItems[] = {kXmlIsOverLimit};

RuleDescriptor makeDescriptor()
{
    RuleDescriptor d;
    d.logPrefix = "quelen_setting_builder";
    d.className = "quelenSettingsBuilder";
    d.prefix = kRuleQueLen;
    d.caption = "Area People Limit";
    d.reportSwitch = kSettingReportQueLen;
    d.eventTypeId = kEventTypeQueLen;
    d.sectionPrefix = kEventTypeIntelligentPrefix;

    d.paramType = "queLenDetectParam";
    d.abilityType = "queLenDetectParamAbility";
    d.setType = "queLenDetectParam";
    d.getLabel = "GetQueLenDetectParam:";
    d.abilityLabel = "GetQueLenDetectParamAbility:";
    d.setLabel = "SetQueLenDetectParam:";

    d.figureColor = kFigureColorPurple;
    d.topic = kTopicQueLen;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleAreaPeopleDetect;

    // No limit type, and no people number: the camera keeps its limit to itself.
    d.cameraKeys = composeTables<CameraKey>(
        {basicCameraKeys(), alarmCameraKeys(), snapshotCameraKey()});
    d.hostSettings = composeTables<HostSetting>(
        {basicConfigSettings(), actionHostSettings(), snapshotSetting()});

    d.setTransportFailure = ErrorUpdate::replace;
    d.logParamReadTransportFailure = true;
    d.logAppliedValues = true;
    d.dataWalk = DataWalk::allItems;
    d.notificationLogs.keyObjectId = false;
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& quelenSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

quelenSettingsBuilder::quelenSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
