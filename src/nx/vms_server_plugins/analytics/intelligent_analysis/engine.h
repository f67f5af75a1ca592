/*
 * Declares the intelligent-analysis engine, which keeps its plug-in pointer and offers the
 * settings-model builder that its device agents share.
 */
#pragma once

#include <string>

#include <nx/sdk/analytics/engine.h>

#include <nx/vms_server_plugins/analytics/rule_settings/setting_collection.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

class Plugin;

class Engine: public nx::sdk::analytics::Engine
{
public:
    /** Not owned: the host releases an engine before its plug-in. */
    explicit Engine(Plugin* plugin);
    ~Engine() override;

    bool probeDevice(const nx::sdk::IDeviceInfo* deviceInfo) override;
    nx::sdk::Result<nx::sdk::Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> doObtainDeviceAgent(
        const nx::sdk::IDeviceInfo* deviceInfo) override;
    std::string manifestString() const override;

    std::string buildDeviceAgentSettingsModel(const rule_settings::SettingCollection& collection) const;

private:
    void logServerSdkVersion();
    void logPluginHomeDir();

private:
    // May be null; both logging methods check it before use.
    Plugin* const m_plugin;
    // Filled in the constructor; empty if the provider is missing or reports no home directory.
    std::string m_pluginHomeDir;
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
