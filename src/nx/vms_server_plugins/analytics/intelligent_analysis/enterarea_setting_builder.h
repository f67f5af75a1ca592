#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The enter-area rule: objects entering drawn polygons. */
class enterAreaSettingsBuilder: public rule_settings::DescribedRule<enterAreaSettingsBuilder>
{
public:
    static rule_settings::RuleDescriptor makeDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
