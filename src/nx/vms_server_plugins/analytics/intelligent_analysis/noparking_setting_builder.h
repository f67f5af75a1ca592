/*
 * Declares the illegal-parking rule, which takes its setup from the descriptor that makeDescriptor
 * builds and overrides how a state item's value is read and what happens when the camera refuses
 * the rule's limits.
 */
#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** The illegal-parking rule: vehicles left standing in drawn polygons. */
class noparkingSettingsBuilder: public rule_settings::DescribedRule<noparkingSettingsBuilder>
{
public:
    static rule_settings::RuleDescriptor makeDescriptor();

protected:
    std::optional<bool> readState(
        const std::string& name, const std::string& value) const override;
    void onAbilityRefused() override;
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
