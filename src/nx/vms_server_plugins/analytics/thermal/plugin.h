/*
 * The thermal plug-in's entry type: it reports its id and manifest and gives the host its
 * analytics engine.
 */
#pragma once

#include <nx/sdk/analytics/plugin.h>

namespace nx::vms_server_plugins::analytics::thermal {

class Plugin: public nx::sdk::analytics::Plugin
{
public:
    ~Plugin() override = default;

    std::string pluginId() const override;
    nx::sdk::Result<nx::sdk::Ptr<nx::sdk::analytics::Engine>> doObtainEngine() override;
    std::string manifestString() const override;
};

} // namespace nx::vms_server_plugins::analytics::thermal
