/*
 * Reads boolean switches from a key=value text file. Each regBoolParam call records a field
 * pointer with its default and writes that default at once. reload then reads the file named at
 * construction from iniFilesDir, keeps the last value seen for each key, and writes every
 * registered field from it. Fields change only through these two calls, so a field must be
 * registered before reload to take values from the file.
 */
#include <nx/kit/ini_config.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace nx::kit {

namespace {

std::string trim(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

/** Accepts the usual spellings; anything else is malformed and keeps the default. */
bool parseBool(const std::string& text, bool* outValue)
{
    if (text == "1" || text == "true" || text == "TRUE" || text == "True")
    {
        *outValue = true;
        return true;
    }
    if (text == "0" || text == "false" || text == "FALSE" || text == "False")
    {
        *outValue = false;
        return true;
    }
    return false;
}

std::string joinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    const char last = dir.back();
    if (last == '/' || last == '\\')
        return dir + name;
#if defined(_WIN32)
    return dir + "\\" + name;
#else
    return dir + "/" + name;
#endif
}

} // namespace

IniConfig::IniConfig(const char* iniFile): m_iniFile(iniFile ? iniFile : "")
{
}

IniConfig::~IniConfig() = default;

std::string IniConfig::iniFilesDir()
{
    // Lookup order is NX_INI_DIR, then the platform's per-user folder, then the relative folder
    // nx_ini under the working directory; an empty variable counts as unset.
    if (const char* dir = std::getenv("NX_INI_DIR"); dir && *dir)
        return dir;
#if defined(_WIN32)
    if (const char* localAppData = std::getenv("LOCALAPPDATA"); localAppData && *localAppData)
        return joinPath(localAppData, "nx_ini");
#else
    if (const char* home = std::getenv("HOME"); home && *home)
        return joinPath(joinPath(home, ".config"), "nx_ini");
#endif
    return "nx_ini";
}

std::string IniConfig::iniFilePath() const
{
    return joinPath(iniFilesDir(), m_iniFile);
}

bool IniConfig::regBoolParam(bool* field, bool defaultValue, const char* name, const char* description)
{
    // A null field or name leaves the parameter unregistered, so reload never writes it.
    if (!field || !name)
        return defaultValue;
    *field = defaultValue;
    m_boolParams.push_back({field, defaultValue, name, description ? description : ""});
    return defaultValue;
}

void IniConfig::reload()
{
    try
    {
        std::map<std::string, std::string> values;
        if (!m_iniFile.empty())
        {
            // A missing or unreadable file yields no lines, so every registered field falls back
            // to its default.
            std::ifstream file(iniFilePath());
            std::string line;
            while (file && std::getline(file, line))
            {
                const std::string trimmed = trim(line);
                if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';')
                    continue;
                const auto equals = trimmed.find('=');
                if (equals == std::string::npos)
                    continue;
                // A later line overrides an earlier one with the same key. Only the first equals
                // sign splits the line, so "a = b = c" sets key a to "b = c".
                values[trim(trimmed.substr(0, equals))] = trim(trimmed.substr(equals + 1));
            }
        }

        for (auto& param: m_boolParams)
        {
            bool value = param.defaultValue;
            // A value that parseBool rejects, such as "yes", leaves the field at its default, not
            // at its previous value.
            if (const auto it = values.find(param.name); it != values.end())
                parseBool(it->second, &value);
            *param.field = value;
        }
    }
    catch (...)
    {
        // An unreadable file keeps the defaults.
        for (auto& param: m_boolParams)
            *param.field = param.defaultValue;
    }
}

} // namespace nx::kit
