#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The intrusion rule: objects inside drawn polygons. */
class InstrusionSettingsBuilder: public rule_settings::RuleSettingsBuilder
{
public:
    InstrusionSettingsBuilder();

    static const rule_settings::RuleDescriptor& ruleDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
