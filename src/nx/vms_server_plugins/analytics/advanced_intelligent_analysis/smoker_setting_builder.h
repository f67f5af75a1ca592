#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

/** The smoker rule: a person smoking inside drawn polygons. */
class smokerSettingsBuilder: public rule_settings::DescribedRule<smokerSettingsBuilder>
{
public:
    static rule_settings::RuleDescriptor makeDescriptor();

protected:
    void onNotificationOffered() const override;
};

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
