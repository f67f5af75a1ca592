/*
 * Fills in the running rule's own names, camera types, topic and is-running state item, then hands
 * the descriptor to behaviourRule, which adds the shared tables, the purple figure color and
 * applied-value logging and finishes it.
 */
#include "running_setting_builder.h"

#include "rule_families.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

const char* const kStateItems[] = {kXmlIsRunning};

RuleDescriptor runningSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "runningSettingsBuilder";
    d.prefix = kRuleRunning;
    d.caption = "Running Detection";
    d.reportSwitch = kSettingReportRunning;
    d.eventTypeId = kEventTypeRunning;
    d.paramType = "runningDetectParam";
    d.abilityType = "runningDetectParamAbility";
    d.topic = kTopicRunning;
    d.stateItems = kStateItems;
    return behaviourRule(d);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
