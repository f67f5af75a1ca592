#pragma once

// Fall, fight and running: one rule three times over, with their own words. They share these
// tables and differ only in the words each rule file hands in.

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

struct BehaviourRuleWords
{
    const char* logPrefix;
    const char* className;
    const char* prefix; //< Also the event caption and the figure label.
    const char* caption;
    const char* reportSwitch;
    const char* eventTypeId;
    const char* cameraType; //< Read and written.
    const char* abilityType; //< The limits.
    const char* getLabel;
    const char* abilityLabel;
    const char* setLabel;
    const char* topic;
    rule_settings::Table<const char*> stateItems;
};

rule_settings::RuleDescriptor makeBehaviourRuleDescriptor(const BehaviourRuleWords& words);

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
