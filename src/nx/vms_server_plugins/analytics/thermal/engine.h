#pragma once

#include <string>

#include <nx/sdk/analytics/engine.h>

namespace nx::vms_server_plugins::analytics::thermal {

/** Accepts thermal cameras and gives each a device agent that reports its temperature alarms. */
class Engine: public nx::sdk::analytics::Engine
{
public:
    Engine();
    ~Engine() override;

    bool probeDevice(const nx::sdk::IDeviceInfo* deviceInfo) override;
    nx::sdk::Result<nx::sdk::Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> doObtainDeviceAgent(
        const nx::sdk::IDeviceInfo* deviceInfo) override;
    std::string manifestString() const override;

    /** The same for every device agent: the four alarm switches. */
    std::string buildDeviceAgentSettingsModel() const;

private:
    std::string buildManifest() const;
};

} // namespace nx::vms_server_plugins::analytics::thermal
