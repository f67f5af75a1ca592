#include "smoker_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

using namespace rule_settings;

namespace {

// The sensitivity stays on the host side: the camera neither takes nor gives it.
const CameraKey kOwnCameraKeys[] = {
    {kParamEnableFlag, flagValue(&RuleValues::enableFlag)},
    {kParamAlarmInterval, numberValue(&RuleValues::alarmInterval)},
};

const char* const kStateItems[] = {kXmlState};

RuleDescriptor makeDescriptor()
{
    RuleDescriptor d;
    d.logPrefix = "smoker_setting_builder";
    d.className = "smokerSettingsBuilder";
    d.prefix = kRuleSmoker;
    d.caption = "Smoker Detection";
    d.reportSwitch = kSettingReportSmoker;
    d.reportSwitchDefault = false;
    d.eventTypeId = kEventTypeSmoker;
    d.sectionPrefix = kEventTypeAdvancedIntelligentPrefix;

    d.paramType = "smokeParam";
    d.abilityType = "smokeParamAbility";
    d.setType = "smokeParam";
    d.getLabel = "GetSmokeParam:";
    d.abilityLabel = "GetSmokeParamAbility:";
    d.setLabel = "SetSmokeParam:";

    d.figureColor = kFigureColorDeepPurple;
    d.topic = kTopicSmoker;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleSmoker;

    d.cameraKeys = composeTables<CameraKey>({kOwnCameraKeys, alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>({basicConfigSettings(), actionHostSettings()});

    d.logAppliedValues = true;
    d.checkPropertyOperation = false;
    d.dataWalk = DataWalk::firstItemOnly;
    d.notificationLogs.keyObjectId = false;
    d.notificationLogs.dataObjectId = false;
    d.notificationLogs.classTypes = false;
    d.notificationLogs.offered = "Smoking parseNotifyMessagePacket";
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& smokerSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

smokerSettingsBuilder::smokerSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
