#pragma once

#include <nx/sdk/analytics/engine.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

class Plugin;
// Scaffolding until this plug-in's engine is built: it refuses every device and its manifest
// is a valid, empty one.
class Engine: public nx::sdk::analytics::Engine
{
public:
    explicit Engine(Plugin* plugin);
    ~Engine() override = default;

    bool probeDevice(const nx::sdk::IDeviceInfo* deviceInfo) override;
    nx::sdk::Result<nx::sdk::Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> doObtainDeviceAgent(
        const nx::sdk::IDeviceInfo* deviceInfo) override;
    std::string manifestString() const override;
private:
    Plugin* const m_plugin;
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
