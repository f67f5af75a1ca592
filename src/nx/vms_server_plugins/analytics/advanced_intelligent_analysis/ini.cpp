/*
 * Gives one process-wide Ini, built on first call and shared afterwards.
 */
#include "ini.h"

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

Ini& ini()
{
    static Ini instance;
    return instance;
}

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
