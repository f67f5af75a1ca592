#pragma once

#include <string>
#include <string_view>

#include <nx/sdk/analytics/consuming_device_agent.h>

#include "general_event_manager.h"

namespace nx::vms_server_plugins::analytics::event {

class Engine;

/** One camera's light buttons: probes the lights once, then switches them on presses. */
class DeviceAgent: public nx::sdk::analytics::ConsumingDeviceAgent
{
public:
    /** engine is not owned and must outlive the agent (the host releases agents first). */
    DeviceAgent(Engine* engine, const nx::sdk::IDeviceInfo* deviceInfo);
    ~DeviceAgent() override = default;

    std::string manifestString() const override;
    void reportCurrentSettings(nx::sdk::analytics::SettingsResult* outResult) override;
    nx::sdk::analytics::ActiveSettingResult handleActiveSettingChange(
        const nx::sdk::ActiveSettingChangedAction* action) override;
    void acceptNeededMetadataTypes(const nx::sdk::analytics::MetadataTypes& types) override;

    const GeneralEventManager& generalEventManager() const { return m_generalEventManager; }

private:
    nx::sdk::analytics::ActiveSettingResult switchLight(const nx::sdk::ActiveSettingChangedAction* action);

private:
    Engine* const m_engine;
    GeneralEventManager m_generalEventManager;
};

} // namespace nx::vms_server_plugins::analytics::event
