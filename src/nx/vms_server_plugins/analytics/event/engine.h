#pragma once

#include <string>

#include <nx/sdk/analytics/engine.h>

namespace nx::vms_server_plugins::analytics::event {

class GeneralEventManager;

/** Accepts cameras with at least one hand-switchable light and gives each a DeviceAgent. */
class Engine: public nx::sdk::analytics::Engine
{
public:
    Engine();
    ~Engine() override = default;

    bool probeDevice(const nx::sdk::IDeviceInfo* deviceInfo) override;
    nx::sdk::Result<nx::sdk::Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> doObtainDeviceAgent(
        const nx::sdk::IDeviceInfo* deviceInfo) override;
    std::string manifestString() const override;

    /** The device agent's settings model: the manager's "Manual Control" group, no sections. */
    std::string buildDeviceAgentSettingsModel(const GeneralEventManager& manager) const;

private:
    /** The LED, then the lamp: true when the camera offers one to switch by hand. */
    static bool probe(const nx::sdk::IDeviceInfo* deviceInfo);
};

} // namespace nx::vms_server_plugins::analytics::event
