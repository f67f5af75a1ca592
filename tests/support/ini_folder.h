#pragma once

// The plug-ins' ini values are per-process state: read once, they would carry one test's files
// into every later test of the same process.

#include <optional>
#include <string>

namespace kx::test {

/**
 * Points NX_INI_DIR at a folder and reads every plug-in's ini file from it, as a fresh process's
 * first read would; on leaving, puts NX_INI_DIR back and reads the files again from there.
 */
class IniFolder
{
public:
    explicit IniFolder(const std::string& folder);
    ~IniFolder();
    IniFolder(const IniFolder&) = delete;
    IniFolder& operator=(const IniFolder&) = delete;

    /** Reads every plug-in's ini file again, as its first read in a process does. */
    static void readAgain();

private:
    std::optional<std::string> m_previous;
};

} // namespace kx::test
