#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The enter-area rule: objects entering drawn polygons. */
class enterAreaSettingsBuilder: public rule_settings::RuleSettingsBuilder
{
public:
    enterAreaSettingsBuilder();

    static const rule_settings::RuleDescriptor& ruleDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
