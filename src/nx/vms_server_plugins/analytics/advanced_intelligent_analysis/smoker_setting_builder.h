#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

/** The smoker rule: a person smoking inside drawn polygons. */
class smokerSettingsBuilder: public rule_settings::RuleSettingsBuilder
{
public:
    smokerSettingsBuilder();

    static const rule_settings::RuleDescriptor& ruleDescriptor();

protected:
    void onNotificationOffered() const override;
};

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
