/*
 * Turns one behaviour rule's words into a full rule descriptor. It fills every part that the three
 * rules share, so only their words differ.
 */
#include "behaviour_rule.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

RuleDescriptor makeBehaviourRuleDescriptor(const BehaviourRuleWords& words)
{
    RuleDescriptor d;
    d.logPrefix = words.logPrefix;
    d.className = words.className;
    d.prefix = words.prefix;
    d.caption = words.caption;
    d.reportSwitch = words.reportSwitch;
    d.reportSwitchDefault = true;
    d.eventTypeId = words.eventTypeId;
    d.sectionPrefix = kEventTypeIntelligentPrefix;

    // The same camera type serves both reading and writing; only the limits come from a separate
    // ability type.
    d.paramType = words.cameraType;
    d.abilityType = words.abilityType;
    d.setType = words.cameraType;
    d.getLabel = words.getLabel;
    d.abilityLabel = words.abilityLabel;
    d.setLabel = words.setLabel;

    d.figureColor = kFigureColorPurple;
    d.topic = words.topic;
    d.stateItems = words.stateItems;
    d.eventCaption = words.prefix;

    // Basic, alarm and snapshot keys, in this order; the host settings follow the same three-part
    // order.
    d.cameraKeys =
        composeTables<CameraKey>({basicCameraKeys(), alarmCameraKeys(), snapshotCameraKey()});
    d.hostSettings = composeTables<HostSetting>(
        {basicConfigSettings(), actionHostSettings(), snapshotSetting()});

    // A failed write replaces the error text rather than adding to it.
    d.setTransportFailure = ErrorUpdate::replace;
    d.logAppliedValues = true;
    // These rules read no Key element.
    d.notificationLogs.keyObjectId = false;
    return finishDescriptor(d);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
