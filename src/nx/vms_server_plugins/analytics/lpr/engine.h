#pragma once

#include <string>

#include <nx/sdk/analytics/engine.h>

namespace nx::vms_server_plugins::analytics::lpr {

/** Accepts cameras whose plate recognition reports an open white list. Keeps no state. */
class Engine: public nx::sdk::analytics::Engine
{
public:
    Engine();
    ~Engine() override;

    bool probeDevice(const nx::sdk::IDeviceInfo* deviceInfo) override;
    nx::sdk::Result<nx::sdk::Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> doObtainDeviceAgent(
        const nx::sdk::IDeviceInfo* deviceInfo) override;
    std::string manifestString() const override;

    /** Every device agent of this plug-in has this one model. */
    std::string buildDeviceAgentSettingsModel() const;
};

} // namespace nx::vms_server_plugins::analytics::lpr
