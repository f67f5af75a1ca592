#pragma once

#include <nx/vms_server_plugins/analytics/plugin_ini.h>

namespace nx::vms_server_plugins::analytics::event {

class Ini: public PluginIni
{
public:
    Ini(): PluginIni("analytics_plugin_event.ini") {}
};

/** Constructed and read on first use; later edits of the file take effect after a restart. */
Ini& ini();

} // namespace nx::vms_server_plugins::analytics::event
