#pragma once

#include <nx/vms_server_plugins/analytics/plugin_ini.h>

namespace nx::vms_server_plugins::analytics::object_detection {

class Ini: public PluginIni
{
public:
    Ini(): PluginIni("stub_analytics_plugin_object_detection.ini") {}
};

/** Constructed and read on first use; later edits of the file take effect after a restart. */
Ini& ini();

} // namespace nx::vms_server_plugins::analytics::object_detection
