#pragma once

#include <string>

#include <nx/sdk/analytics/engine.h>

namespace nx::vms_server_plugins::analytics::object_detection {

/** Accepts cameras that run multi-object detection; one DeviceAgent per camera. */
class Engine: public nx::sdk::analytics::Engine
{
public:
    Engine();
    ~Engine() override;

    bool probeDevice(const nx::sdk::IDeviceInfo* deviceInfo) override;
    nx::sdk::Result<nx::sdk::Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> doObtainDeviceAgent(
        const nx::sdk::IDeviceInfo* deviceInfo) override;
    std::string manifestString() const override;

    /** The same for every camera: the three class switches. */
    std::string buildDeviceAgentSettingsModel() const;

private:
    bool probe(const nx::sdk::IDeviceInfo* deviceInfo) const;
};

} // namespace nx::vms_server_plugins::analytics::object_detection
