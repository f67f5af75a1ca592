/*
 * Declares the event plug-in: a described plug-in whose own duty is making its analytics engine.
 */
#pragma once

#include <nx/vms_server_plugins/analytics/plugin_info.h>

namespace nx::vms_server_plugins::analytics::event {

class Plugin: public DescribedPlugin
{
public:
    Plugin();
    ~Plugin() override = default;

    nx::sdk::Result<nx::sdk::Ptr<nx::sdk::analytics::Engine>> doObtainEngine() override;
};

} // namespace nx::vms_server_plugins::analytics::event
