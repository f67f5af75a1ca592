#pragma once

#include <string_view>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>
#include <nx/vms_server_plugins/analytics/rule_settings/setting_collection.h>

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

/**
 * A rule of this collection: "advancedIntelligent." Sections, not reported by the model's
 * default, any PropertyOperation taken; pass __FILE__.
 */
rule_settings::RuleDescriptor advancedIntelligentRule(std::string_view sourceFile);

/** The advanced rules, one builder each: smoker, smoke and flame, fire spot. */
class AdvancedIntelligentSettingCollection: public rule_settings::SettingCollection
{
public:
    /** Every rule, fresh: report switches on, rules supported, no camera. */
    AdvancedIntelligentSettingCollection();

    /** The rule builders in collection order. */
    static Builders makeBuilders();
};

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
