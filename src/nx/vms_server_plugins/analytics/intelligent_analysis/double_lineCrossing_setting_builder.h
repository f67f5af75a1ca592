#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The double line crossing rule: one pair of lines, which the camera keeps as one region. */
class doubleLineCrossingSettingsBuilder: public rule_settings::RuleSettingsBuilder
{
public:
    doubleLineCrossingSettingsBuilder();

    static const rule_settings::RuleDescriptor& ruleDescriptor();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
