#include <string>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <nx/vms_server_plugins/analytics/common/numbers.h>
#include <nx/vms_server_plugins/analytics/common/region_query.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>

#include "support/decimal_comma_locale.h"

namespace nx::vms_server_plugins::analytics {
namespace {

/** Sets a decimal-comma locale for the process (C and C++) and restores "C" afterwards. */
class CommonDecimalCommaLocale: public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_locale.active()) << "No decimal-comma locale could be set (tried "
            << kx::test::DecimalCommaLocale::candidates() << ")";
    }

private:
    kx::test::DecimalCommaLocale m_locale;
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
