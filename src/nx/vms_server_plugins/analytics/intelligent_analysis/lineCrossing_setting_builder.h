#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/line_figures.h>
#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The single line crossing rule: up to eight lines, each with its crossing direction. */
class lineCrossingSettingsBuilder:
    public rule_settings::DescribedRule<lineCrossingSettingsBuilder, rule_settings::LineFigures>
{
public:
    static rule_settings::RuleDescriptor makeDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
