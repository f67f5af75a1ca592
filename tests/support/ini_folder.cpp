/*
 * Points NX_INI_DIR at a folder for the life of an IniFolder and makes every plug-in reload its
 * ini values from there. The constructor saves any earlier value before setting the variable, and
 * the destructor restores it or removes it. Both then call readAgain, which reloads the six
 * plug-ins' ini objects, so each reload always follows the change to the environment.
 */
#include "ini_folder.h"

#include <cstdlib>

#include <nx/vms_server_plugins/analytics/advanced_intelligent_analysis/ini.h>
#include <nx/vms_server_plugins/analytics/event/ini.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/ini.h>
#include <nx/vms_server_plugins/analytics/lpr/ini.h>
#include <nx/vms_server_plugins/analytics/object_detection/ini.h>
#include <nx/vms_server_plugins/analytics/thermal/ini.h>

#include "process_runner.h"

namespace kx::test {

namespace {

constexpr char kVariable[] = "NX_INI_DIR";

void removeVariable()
{
#if defined(_WIN32)
    _putenv_s(kVariable, ""); //< An empty value removes it.
#else
    ::unsetenv(kVariable);
#endif
}

} // namespace

IniFolder::IniFolder(const std::string& folder)
{
    // A variable that was unset stays nullopt, so the destructor removes it rather than leaving an
    // empty value behind.
    if (const char* previous = std::getenv(kVariable))
        m_previous = previous;
    setEnvironmentVariable(kVariable, folder);
    readAgain();
}

IniFolder::~IniFolder()
{
    if (m_previous)
        setEnvironmentVariable(kVariable, *m_previous);
    else
        removeVariable();
    readAgain();
}

void IniFolder::readAgain()
{
    namespace analytics = nx::vms_server_plugins::analytics;
    analytics::intelligent_analysis::ini().reload();
    analytics::advanced_intelligent_analysis::ini().reload();
    analytics::event::ini().reload();
    analytics::lpr::ini().reload();
    analytics::object_detection::ini().reload();
    analytics::thermal::ini().reload();
}

} // namespace kx::test
