/*
 * Declares the advanced intelligent engine, which probes cameras, hands out device agents and
 * writes the manifest. buildDeviceAgentSettingsModel is the one place where both the manifest and
 * the device agents get their settings model.
 */
#pragma once

#include <string>

#include <nx/sdk/analytics/engine.h>

#include <nx/vms_server_plugins/analytics/rule_settings/setting_collection.h>

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

class Engine: public nx::sdk::analytics::Engine
{
public:
    Engine();
    ~Engine() override;

    /** A camera whose analytics offer fire and smoke detection. */
    bool probeDevice(const nx::sdk::IDeviceInfo* deviceInfo) override;
    nx::sdk::Result<nx::sdk::Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> doObtainDeviceAgent(
        const nx::sdk::IDeviceInfo* deviceInfo) override;
    std::string manifestString() const override;

    std::string buildDeviceAgentSettingsModel(const rule_settings::SettingCollection& collection) const;
};

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
