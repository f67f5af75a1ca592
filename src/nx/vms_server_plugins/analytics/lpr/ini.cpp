/*
 * Gives every caller the one Ini object, built on the first call.
 */
#include "ini.h"

namespace nx::vms_server_plugins::analytics::lpr {

Ini& ini()
{
    static Ini instance;
    return instance;
}

} // namespace nx::vms_server_plugins::analytics::lpr
