// Each test reads the ini files from a folder of its own, as the first read of a process does.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/advanced_intelligent_analysis/ini.h>
#include <nx/vms_server_plugins/analytics/event/ini.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/ini.h>
#include <nx/vms_server_plugins/analytics/lpr/ini.h>
#include <nx/vms_server_plugins/analytics/object_detection/ini.h>
#include <nx/vms_server_plugins/analytics/thermal/ini.h>

#include "support/ini_folder.h"

namespace analytics = nx::vms_server_plugins::analytics;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder under the temp directory, and the IniFolder set on it is released
// before the folder is deleted. The switches read from that folder are then checked through the
// plugins' ini() accessors.
class IniTest: public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder name joins the run's random seed with the test name, so no two tests in one
        // run share a folder.
        m_dir = fs::temp_directory_path() / ("kx_ini_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
            + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder is cleared before it is created, so files left by an earlier run with the
        // same seed and test name cannot leak into this test.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_iniFolder.emplace(m_dir.string());
    }

    void TearDown() override
    {
        m_iniFolder.reset();
        fs::remove_all(m_dir);
    }

    void write(const std::string& name, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before readAgain runs.
        std::ofstream(m_dir / name) << text;
    }

    fs::path m_dir;
    std::optional<kx::test::IniFolder> m_iniFolder;
};

} // namespace

TEST_F(IniTest, WithoutFilesEverySwitchIsOff)
{
    const analytics::PluginIni* inis[] = {&analytics::intelligent_analysis::ini(),
        &analytics::advanced_intelligent_analysis::ini(), &analytics::event::ini(), &analytics::lpr::ini(),
        &analytics::object_detection::ini(), &analytics::thermal::ini()};
    for (const auto* ini: inis)
    {
        EXPECT_FALSE(ini->enableOutput) << ini->iniFile();
        EXPECT_FALSE(ini->deviceDependent) << ini->iniFile();
    }
}

TEST_F(IniTest, EachPluginReadsOnlyItsOwnFile)
{
    // The expected thermal file name is checked exactly as spelled.
    EXPECT_STREQ(analytics::thermal::ini().iniFile(), "analytics_plugin_instrusion.ini");
    write("analytics_plugin_intelligent.ini", "deviceDependent=true\n");
    // The write alone is not picked up: a value changes only after readAgain, as the last test
    // shows.
    kx::test::IniFolder::readAgain();
    EXPECT_TRUE(analytics::intelligent_analysis::ini().deviceDependent);
    EXPECT_FALSE(analytics::intelligent_analysis::ini().enableOutput);
    EXPECT_FALSE(analytics::advanced_intelligent_analysis::ini().deviceDependent);
}

TEST_F(IniTest, MalformedValuesKeepTheDefaults)
{
    // The text holds a value that is not a boolean, a key with no '=', an empty key, a commented
    // line and stray control and high bytes. None of them turns either switch on.
    write("analytics_plugin_event.ini", "deviceDependent=maybe\nenableOutput\n=1\n# enableOutput=1\n\x01\xff garbage");
    kx::test::IniFolder::readAgain();
    EXPECT_FALSE(analytics::event::ini().deviceDependent);
    EXPECT_FALSE(analytics::event::ini().enableOutput);
}

TEST_F(IniTest, AnEditAfterTheFirstReadChangesNothing)
{
    write("stub_analytics_plugin_lpr.ini", "enableOutput=1\n");
    kx::test::IniFolder::readAgain();
    EXPECT_TRUE(analytics::lpr::ini().enableOutput);
    write("stub_analytics_plugin_lpr.ini", "enableOutput=0\ndeviceDependent=1\n");
    // There is no readAgain after this edit, so the values from the earlier read remain.
    EXPECT_TRUE(analytics::lpr::ini().enableOutput);
    EXPECT_FALSE(analytics::lpr::ini().deviceDependent);
}
