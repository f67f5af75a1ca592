#pragma once

#include <string>
#include <vector>

namespace nx::kit {

/**
 * A small configuration file of "name=value" lines, found by its name in the directory named by
 * NX_INI_DIR, else in the per-user folder "nx_ini". Read once; a missing file or parameter keeps
 * the default silently. Never throws.
 */
class IniConfig
{
public:
    explicit IniConfig(const char* iniFile);
    virtual ~IniConfig();
    IniConfig(const IniConfig&) = delete;
    IniConfig& operator=(const IniConfig&) = delete;

    const char* iniFile() const { return m_iniFile.c_str(); }

    /** The directory where ini files are looked for. */
    static std::string iniFilesDir();

    /** Full path of this object's file. */
    std::string iniFilePath() const;

    /** Reads the file and sets every registered parameter (a missing one gets its default). */
    void reload();

protected:
    /** Sets the field to its default and remembers it for reload(). */
    bool regBoolParam(bool* field, bool defaultValue, const char* name, const char* description);

private:
    struct BoolParam
    {
        bool* field;
        bool defaultValue;
        std::string name;
        std::string description;
    };

    std::string m_iniFile;
    std::vector<BoolParam> m_boolParams;
};

} // namespace nx::kit
