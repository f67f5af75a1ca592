#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The area-people-limit rule: more people in the drawn area than its limit. */
class quelenSettingsBuilder: public rule_settings::DescribedRule<quelenSettingsBuilder>
{
public:
    static rule_settings::RuleDescriptor makeDescriptor();

protected:
    void onParamReadFailed(int result) const override;
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
