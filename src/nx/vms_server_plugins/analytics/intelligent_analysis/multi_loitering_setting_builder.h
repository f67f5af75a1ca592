#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The multi-loitering rule: several objects loitering in the drawn polygons. */
class multiLoiteringSettingsBuilder:
    public rule_settings::DescribedRule<multiLoiteringSettingsBuilder>
{
public:
    static rule_settings::RuleDescriptor makeDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
