#include "plugin.h"

#include <nx/vms_server_plugins/analytics/plugin_info.h>

#include "engine.h"

namespace nx::vms_server_plugins::analytics::thermal {

using namespace nx::sdk;

namespace {

constexpr PluginDescription kDescription{
    /*idSuffix*/ ".thermal",
    /*nameSuffix*/ " Thermal",
    /*description*/ "A plugin for Thermal Alarm.",
    /*blankBeforeDescription*/ false};

} // namespace

std::string Plugin::pluginId() const
{
    return makePluginId(kDescription);
}

Result<Ptr<nx::sdk::analytics::Engine>> Plugin::doObtainEngine()
{
    return Ptr<nx::sdk::analytics::Engine>(makeRefCounted<Engine>());
}

std::string Plugin::manifestString() const
{
    return makePluginManifest(kDescription);
}

} // namespace nx::vms_server_plugins::analytics::thermal
