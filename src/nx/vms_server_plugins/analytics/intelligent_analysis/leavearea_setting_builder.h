#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The leave-area rule: objects leaving drawn polygons. */
class leaveAreaSettingsBuilder: public rule_settings::DescribedRule<leaveAreaSettingsBuilder>
{
public:
    static rule_settings::RuleDescriptor makeDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
