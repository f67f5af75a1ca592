#include <clocale>
#include <cstdio>
#include <locale>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#if defined(__SANITIZE_ADDRESS__)
    #include <sanitizer/lsan_interface.h>
#endif

#include <nx/vms_server_plugins/analytics/common/numbers.h>
#include <nx/vms_server_plugins/analytics/common/region_query.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>

namespace nx::vms_server_plugins::analytics {
namespace {

/**
 * Installs the named C++ global locale (null: the classic one). glibc keeps a block of a named
 * locale for the process's life, which the leak checker would report.
 */
void setGlobalLocale(const char* name)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler leakCheckOff;
#endif
    std::locale::global(name ? std::locale(name) : std::locale::classic());
}

/** Sets a decimal-comma locale for the process (C and C++) and restores "C" afterwards. */
class CommonDecimalCommaLocale: public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name: {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        {
            if (!std::setlocale(LC_ALL, name))
                continue;
            try
            {
                setGlobalLocale(name);
            }
            catch (const std::runtime_error&)
            {
                std::setlocale(LC_ALL, "C");
                continue;
            }
            char probe[32];
            std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
            if (std::string(probe) == "1,5")
            {
                m_active = true;
                return;
            }
            restore();
        }
        GTEST_SKIP() << "No decimal-comma locale is installed (de_DE.UTF-8)";
    }

    void TearDown() override
    {
        if (m_active)
            restore();
    }

private:
    static void restore()
    {
        std::setlocale(LC_ALL, "C");
        setGlobalLocale(nullptr);
    }

    bool m_active = false;
};

TEST_F(CommonDecimalCommaLocale, numbersIgnoreTheProcessLocale)
{
    PolygonRegion regions[1];
    regions[0].pointCount = 2;
    regions[0].points[0] = {33.3f, 12.5f};
    regions[0].points[1] = {-0.25f, 100.0f};
    EXPECT_EQ(buildRegionQuery(regions, 1),
        "&regionCount=1&regionBegin=1&pointCount=2&pointBegin=1&pointX=33.299999&pointY=12.500000"
        "&next_pointURL=2&pointX=-0.250000&pointY=100.000000&pointEnd=2&regionEnd=1");

    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse("<tt:Box left=\" 12.5\" top=\"-0.75e1\" right=\"1,5\"/>"), tinyxml2::XML_SUCCESS);
    float value = 0.0f;
    EXPECT_EQ(queryFloatAttribute(document.RootElement(), "left", value), 0);
    EXPECT_FLOAT_EQ(value, 12.5f);
    EXPECT_EQ(queryFloatAttribute(document.RootElement(), "top", value), 0);
    EXPECT_FLOAT_EQ(value, -7.5f);
    EXPECT_EQ(queryFloatAttribute(document.RootElement(), "right", value), 0);
    EXPECT_FLOAT_EQ(value, 1.0f); //< A comma ends the number.

    EXPECT_EQ(parseDouble("2.75"), 2.75);
    EXPECT_EQ(formatFixed(1234567.5), "1234567.500000");
    EXPECT_EQ(toString(1234567), "1234567");
}

} // namespace
} // namespace nx::vms_server_plugins::analytics
