#pragma once

#include <nx/sdk/analytics/engine.h>

namespace nx::vms_server_plugins::analytics::object_detection {

// Scaffolding until this plug-in's engine is built: it refuses every device and its manifest
// is a valid, empty one.
class Engine: public nx::sdk::analytics::Engine
{
public:
    Engine();
    ~Engine() override = default;

    bool probeDevice(const nx::sdk::IDeviceInfo* deviceInfo) override;
    nx::sdk::Result<nx::sdk::Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> doObtainDeviceAgent(
        const nx::sdk::IDeviceInfo* deviceInfo) override;
    std::string manifestString() const override;
private:
};

} // namespace nx::vms_server_plugins::analytics::object_detection
