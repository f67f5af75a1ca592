#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The single line crossing rule: up to eight lines, each with its crossing direction. */
class lineCrossingSettingsBuilder: public rule_settings::RuleSettingsBuilder
{
public:
    lineCrossingSettingsBuilder();

    static const rule_settings::RuleDescriptor& ruleDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
