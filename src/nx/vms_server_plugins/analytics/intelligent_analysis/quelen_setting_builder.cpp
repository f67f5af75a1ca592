/*
 * Builds the area-people-limit rule's descriptor: its own names, camera types, topic, state item
 * and event caption, then the basic, alarm and snapshot tables for camera and host with no limit
 * type, and a log line when reading its parameters fails.
 */
#include "quelen_setting_builder.h"

#include "intelligent_setting_collection.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

const char* const kStateItems[] = {kXmlIsOverLimit};

RuleDescriptor quelenSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "quelenSettingsBuilder";
    d.prefix = kRuleQueLen;
    d.caption = "Area People Limit";
    d.reportSwitch = kSettingReportQueLen;
    d.eventTypeId = kEventTypeQueLen;
    d.paramType = "queLenDetectParam";
    d.abilityType = "queLenDetectParamAbility";
    d.figureColor = kFigureColorPurple;
    d.topic = kTopicQueLen;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleAreaPeopleDetect;

    // No limit type, and no people number: the camera keeps its limit to itself.
    d.cameraKeys = composeTables<CameraKey>(
        {basicCameraKeys(), alarmCameraKeys(), snapshotCameraKey()});
    d.hostSettings = composeTables<HostSetting>(
        {basicConfigSettings(), actionHostSettings(), snapshotSetting()});

    d.logAppliedValues = true;
    return finishDescriptor(d);
}

// Only logs the result code of the failed parameter read.
void quelenSettingsBuilder::onParamReadFailed(int result) const
{
    log() << "postGetReqCommand Fail nRet:" << result;
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
