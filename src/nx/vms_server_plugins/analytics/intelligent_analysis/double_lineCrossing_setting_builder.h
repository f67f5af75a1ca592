#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/line_figures.h>
#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The double line crossing rule: one pair of lines, which the camera keeps as one region. */
class doubleLineCrossingSettingsBuilder:
    public rule_settings::DescribedRule<doubleLineCrossingSettingsBuilder, rule_settings::LinePairFigures>
{
public:
    static rule_settings::RuleDescriptor makeDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
