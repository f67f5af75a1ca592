/*
 * Describes the fall rule; behaviourRule completes the descriptor from these words.
 */
#include "fall_setting_builder.h"

#include "rule_families.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

// Only the falling flag is read as the rule's state.
const char* const kStateItems[] = {kXmlIsFalling};

RuleDescriptor fallSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "fallSettingsBuilder";
    d.prefix = kRuleFall;
    d.caption = "Fall Detection";
    d.reportSwitch = kSettingReportFall;
    d.eventTypeId = kEventTypeFall;
    // The camera's fall parameters and their limits come from these two types.
    d.paramType = "fallDetectParam";
    d.abilityType = "fallDetectParamAbility";
    d.topic = kTopicFall;
    d.stateItems = kStateItems;
    return behaviourRule(d);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
