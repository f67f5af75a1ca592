#include "plugin.h"

#include <nx/vms_server_plugins/analytics/plugin_info.h>

#include "engine.h"

namespace nx::vms_server_plugins::analytics::object_detection {

using namespace nx::sdk;

namespace {

constexpr PluginDescription kDescription{
    /*idSuffix*/ ".object_detection",
    /*nameSuffix*/ " Ai Multiobject",
    /*description*/ "A plugin for analyzing object metadata.",
    /*blankBeforeDescription*/ true};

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

} // namespace nx::vms_server_plugins::analytics::object_detection
