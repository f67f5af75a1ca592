/*
 * Describes the fight rule, which behaviourRule finishes in the same way as the fall rule.
 */
#include "fight_setting_builder.h"

#include "rule_families.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

// The fighting flag is the rule's only state item.
const char* const kStateItems[] = {kXmlIsFighting};

RuleDescriptor fightSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "fightSettingsBuilder";
    d.prefix = kRuleFight;
    d.caption = "Fight Detection";
    d.reportSwitch = kSettingReportFight;
    d.eventTypeId = kEventTypeFight;
    // Parameters and limits are read under these two camera types.
    d.paramType = "fightDetectParam";
    d.abilityType = "fightDetectParamAbility";
    d.topic = kTopicFight;
    d.stateItems = kStateItems;
    return behaviourRule(d);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
