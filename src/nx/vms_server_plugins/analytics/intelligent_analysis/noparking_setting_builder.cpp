#include "noparking_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/utils.h>

#include "intelligent_setting_collection.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

// draw and minLeftTime are the camera's own, and so is the alarm interval here: read and
// written back unchanged, never shown to the host.
const CameraKey kDrawKey[] = {{kParamDraw, ownFlag(kParamDraw)}};
const CameraKey kMinLeftTimeKey[] = {{kParamMinLeftTime, ownNumber(kParamMinLeftTime)}};

const OwnValue kOwnValues[] = {
    {kParamDraw, 0},
    {kParamMinLeftTime, 5},
};

// Whichever of the two comes first in Data decides.
const char* const kStateItems[] = {kXmlObjectId, kXmlTimeStamp};

RuleDescriptor noparkingSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "noparkingSettingsBuilder";
    d.prefix = kRuleNoParking;
    d.caption = "Illegal Parking";
    d.reportSwitch = kSettingReportNoParking;
    d.eventTypeId = kEventTypeNoParking;
    d.paramType = "noParkingParam";
    d.abilityType = "noParkingAbility";
    d.figureColor = kFigureColorIndigo;
    d.topic = kTopicNoParking;
    d.stateItems = kStateItems;

    d.cameraKeys = composeTables<CameraKey>({enableCameraKey(), kDrawKey,
        alarmIntervalCameraKey(), kMinLeftTimeKey, alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>({enableSetting(), actionHostSettings()});
    d.ownValues = kOwnValues;

    d.setTransportFailure = ErrorUpdate::append;
    d.dataWalk = DataWalk::untilStateItem;
    d.notificationLogs.classTypes = false;
    d.notificationLogs.topicMatched = "noparkingSettingsBuilder::parseNotifyMessagePacket";
    return finishDescriptor(d);
}

std::optional<bool> noparkingSettingsBuilder::readState(
    const std::string& name, const std::string& value) const
{
    // An object id is the state as a flag; a time stamp is a start unless it is "0".
    if (compareNodeName(name.c_str(), kXmlTimeStamp) == 0)
        return value != "0";
    log() << "parse objectId:" << value;
    return toBool(value);
}

void noparkingSettingsBuilder::onAbilityRefused()
{
    // A camera that refuses this rule's limits has no such rule.
    withdrawRule();
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
