#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The retrograde rule: motion against the drawn polygons' direction, limited by target kind. */
class retrogradeSettingsBuilder: public rule_settings::DescribedRule<retrogradeSettingsBuilder>
{
public:
    static rule_settings::RuleDescriptor makeDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
