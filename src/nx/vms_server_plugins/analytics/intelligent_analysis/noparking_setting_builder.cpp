#include "noparking_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

// draw, alarmInterval and minLeftTime are the camera's own: read and written back unchanged,
// never shown to the host.
const CameraKey kOwnCameraKeys[] = {
    {kParamEnableFlag, flagValue(&RuleValues::enableFlag)},
    {kParamDraw, ownFlag(kParamDraw)},
    {kParamAlarmInterval, numberValue(&RuleValues::alarmInterval)},
    {kParamMinLeftTime, ownNumber(kParamMinLeftTime)},
};

const OwnValue kOwnValues[] = {
    {kParamDraw, 0},
    {kParamMinLeftTime, 5},
};

const HostSetting kOwnHostSettings[] = {
    {kSuffixEnable, SettingKind::flag, flagValue(&RuleValues::enableFlag),
        ModelGroup::config, "Enable"},
};

// Whichever of the two comes first in Data decides.
const char* const kStateItems[] = {kXmlObjectId, kXmlTimeStamp};

RuleDescriptor makeDescriptor()
{
    RuleDescriptor d;
    d.logPrefix = "noparking_setting_builder";
    d.className = "noparkingSettingsBuilder";
    d.prefix = kRuleNoParking;
    d.caption = "Illegal Parking";
    d.reportSwitch = kSettingReportNoParking;
    d.eventTypeId = kEventTypeNoParking;
    d.sectionPrefix = kEventTypeIntelligentPrefix;

    d.paramType = "noParkingParam";
    d.abilityType = "noParkingAbility";
    d.setType = "noParkingParam";
    d.getLabel = "GetNoParkingParam:";
    d.abilityLabel = "GetNoParkingAbility:";
    d.setLabel = "SetNoParkingParam:";

    d.figureColor = kFigureColorIndigo;
    d.topic = kTopicNoParking;
    d.stateItems = kStateItems;
    d.eventCaption = kRuleNoParking;

    d.cameraKeys = composeTables<CameraKey>({kOwnCameraKeys, alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>({kOwnHostSettings, actionHostSettings()});
    d.ownValues = kOwnValues;

    d.setTransportFailure = ErrorUpdate::append;
    d.abilityErrorWithdrawsRule = true;
    d.dataWalk = DataWalk::untilStateItem;
    d.notificationLogs.keyObjectId = false;
    d.notificationLogs.classTypes = false;
    d.notificationLogs.topicMatched = "noparkingSettingsBuilder::parseNotifyMessagePacket";
    return finishDescriptor(d);
}

} // namespace

const RuleDescriptor& noparkingSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

noparkingSettingsBuilder::noparkingSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

bool noparkingSettingsBuilder::readState(const std::string& name, const std::string& value) const
{
    // An object id is the state as a flag; a time stamp is a start unless it is "0".
    if (compareNodeName(name.c_str(), kXmlTimeStamp) == 0)
        return value != "0";
    log() << "parse objectId:" << value;
    return toBool(value);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
