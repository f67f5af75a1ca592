#pragma once

#include <nx/vms_server_plugins/analytics/rule_plugin/rule_device_agent.h>

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

class Engine;

/** One camera's fire spot, smoke and flame and smoker rules. */
class DeviceAgent: public rule_plugin::RuleDeviceAgent
{
public:
    /** Reads every rule from the camera: the call lasts as long as those requests. */
    DeviceAgent(Engine* engine, const nx::sdk::IDeviceInfo* deviceInfo);
    ~DeviceAgent() override;

protected:
    std::string buildSettingsModel(const rule_settings::SettingCollection& collection) const override;

private:
    /** Not owned: the host releases device agents before their engine. */
    Engine* const m_engine;
};

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
