#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/box_figures.h>
#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

/** The fire spot rule: a small fire inside up to eight drawn boxes. */
class fireSpotSettingsBuilder:
    public rule_settings::DescribedRule<fireSpotSettingsBuilder, rule_settings::BoxFigures>
{
public:
    static rule_settings::RuleDescriptor makeDescriptor();

protected:
    void onRequestAnswered(
        const char* operation, const std::string& path, const std::string& reply) const override;
};

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
