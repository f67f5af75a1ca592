/*
 * Gives intelligent analysis one settings object, built on first call.
 */
#include "ini.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

Ini& ini()
{
    static Ini instance;
    return instance;
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
