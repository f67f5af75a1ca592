/*
 * Finishes the descriptor of each rule family. Each function takes a descriptor by value that
 * already holds a rule's own words, sets the family's figure color, composes its camera and host
 * tables in matching order, sets the family-wide options and returns what finishDescriptor makes
 * of it.
 */
#include "rule_families.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

RuleDescriptor behaviourRule(RuleDescriptor d)
{
    d.figureColor = kFigureColorPurple;
    d.cameraKeys =
        composeTables<CameraKey>({basicCameraKeys(), alarmCameraKeys(), snapshotCameraKey()});
    d.hostSettings = composeTables<HostSetting>(
        {basicConfigSettings(), actionHostSettings(), snapshotSetting()});
    d.logAppliedValues = true;
    return finishDescriptor(d);
}

RuleDescriptor areaRule(RuleDescriptor d)
{
    d.figureColor = kFigureColorIndigo;
    d.cameraKeys =
        composeTables<CameraKey>({basicCameraKeys(), limitTypeCameraKeys(), alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>(
        {basicConfigSettings(), limitTypeSetting(), actionHostSettings()});
    // Area rules stop walking Data at the state item and log the key object id but neither the
    // data object id nor class types.
    d.setTransportFailure = ErrorUpdate::append;
    d.dataWalk = DataWalk::untilStateItem;
    d.notificationLogs.keyObjectId = true;
    d.notificationLogs.dataObjectId = false;
    d.notificationLogs.classTypes = false;
    return finishDescriptor(d);
}

RuleDescriptor lineCrossingRule(RuleDescriptor d)
{
    d.figureColor = kFigureColorIndigo;
    d.cameraKeys = composeTables<CameraKey>(
        {enableCameraKey(), alarmIntervalCameraKey(), limitTypeCameraKeys(), alarmCameraKeys()});
    d.hostSettings = composeTables<HostSetting>(
        {enableSetting(), alarmIntervalSetting(), limitTypeSetting(), actionHostSettings()});
    // Line crossing is the only family here that passes class types to the object parser.
    d.classTypesToObjectParser = true;
    d.scheduleReply = ScheduleReply::firstEntryUncounted;
    return finishDescriptor(d);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
