/*
 * Builds the descriptor defaults shared by the advanced rules, and the collection that owns one
 * builder per rule. The builders are handed as a list to the SettingCollection base at
 * construction.
 */
#include "advanced_intelligent_setting_collection.h"

#include "fire_spot_setting_builder.h"
#include "smoke_flame_setting_builder.h"
#include "smoker_setting_builder.h"

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

rule_settings::RuleDescriptor advancedIntelligentRule(std::string_view sourceFile)
{
    rule_settings::RuleDescriptor d = rule_settings::collectionRule(
        sourceFile, kEventTypeAdvancedIntelligentPrefix, /*reportSwitchDefault*/ false);
    // Cleared after collectionRule returns, so every advanced rule accepts a notification whatever
    // its PropertyOperation.
    d.checkPropertyOperation = false;
    return d;
}

AdvancedIntelligentSettingCollection::AdvancedIntelligentSettingCollection():
    SettingCollection(makeBuilders())
{
}

AdvancedIntelligentSettingCollection::Builders AdvancedIntelligentSettingCollection::makeBuilders()
{
    Builders builders;
    builders.push_back(std::make_unique<smokerSettingsBuilder>());
    builders.push_back(std::make_unique<smokeFlameSettingsBuilder>());
    builders.push_back(std::make_unique<fireSpotSettingsBuilder>());
    return builders;
}

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
