#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The running rule: people running inside drawn polygons. */
class runningSettingsBuilder: public rule_settings::RuleSettingsBuilder
{
public:
    runningSettingsBuilder();

    static const rule_settings::RuleDescriptor& ruleDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
