#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The perimeter rule: objects that access a field bounded by drawn polygons. */
class periIntrusSettingsBuilder: public rule_settings::DescribedRule<periIntrusSettingsBuilder>
{
public:
    static rule_settings::RuleDescriptor makeDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
