#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The fight rule: people fighting inside drawn polygons. */
class fightSettingsBuilder: public rule_settings::RuleSettingsBuilder
{
public:
    fightSettingsBuilder();

    static const rule_settings::RuleDescriptor& ruleDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
