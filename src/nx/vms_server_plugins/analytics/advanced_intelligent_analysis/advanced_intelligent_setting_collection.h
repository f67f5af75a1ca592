#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/setting_collection.h>

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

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
