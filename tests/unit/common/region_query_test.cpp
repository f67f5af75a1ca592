#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/common/region_query.h>

namespace nx::vms_server_plugins::analytics {
namespace {

PolygonRegion polygon(std::initializer_list<std::pair<float, float>> points)
{
    PolygonRegion region;
    for (const auto& [x, y]: points)
        region.points[static_cast<std::size_t>(region.pointCount++)] = {x, y};
    return region;
}

const std::string kTriangle =
    "&pointCount=3&pointBegin=1"
    "&pointX=10.000000&pointY=10.000000&next_pointURL=2"
    "&pointX=90.000000&pointY=10.000000&next_pointURL=3"
    "&pointX=50.000000&pointY=80.000000&pointEnd=3";

TEST(CommonRegionQuery, table)
{
    std::array<PolygonRegion, kMaxRegions> regions{};
    regions[0] = polygon({{10, 10}, {90, 10}, {50, 80}});
    regions[1] = polygon({{12.5f, -5.5f}});
    regions[2] = PolygonRegion{}; //< No points.
    regions[3] = polygon({{33.3f, 0.0f}, {100, 100}});

    const struct { int count; std::string expected; } cases[] = {
        {0, "&areaParamAction=remove&regionCount=0"},
        {-1, "&regionCount=-1"},
        {-2147483647 - 1, "&regionCount=-2147483648"},
        {1, "&regionCount=1&regionBegin=1" + kTriangle + "&regionEnd=1"},
        {2, "&regionCount=2&regionBegin=1" + kTriangle + "&next_regionURL=2"
            "&pointCount=1&pointBegin=1&pointX=12.500000&pointY=-5.500000&pointEnd=1&regionEnd=2"},
        {4, "&regionCount=4&regionBegin=1" + kTriangle + "&next_regionURL=2"
            "&pointCount=1&pointBegin=1&pointX=12.500000&pointY=-5.500000&pointEnd=1&next_regionURL=3"
            "&pointCount=0&next_regionURL=4"
            "&pointCount=2&pointBegin=1&pointX=33.299999&pointY=0.000000&next_pointURL=2"
            "&pointX=100.000000&pointY=100.000000&pointEnd=2&regionEnd=4"},
    };
    for (const auto& c: cases)
        EXPECT_EQ(buildRegionQuery(regions, c.count), c.expected) << "count " << c.count;
}

TEST(CommonRegionQuery, givenTriangle)
{
    const PolygonRegion regions[] = {polygon({{10, 20}, {30, 40}, {50, 60}})};
    EXPECT_EQ(buildRegionQuery(regions, 1),
        "&regionCount=1&regionBegin=1&pointCount=3&pointBegin=1&pointX=10.000000&pointY=20.000000"
        "&next_pointURL=2&pointX=30.000000&pointY=40.000000&next_pointURL=3&pointX=50.000000"
        "&pointY=60.000000&pointEnd=3&regionEnd=1");
}

TEST(CommonRegionQuery, countsAboveTheArraysAreClamped)
{
    // Two regions given, ten asked for.
    std::array<PolygonRegion, 2> regions{};
    regions[0] = polygon({{1, 2}});
    regions[1] = polygon({{3, 4}});
    EXPECT_EQ(buildRegionQuery(regions, 10),
        "&regionCount=2&regionBegin=1"
        "&pointCount=1&pointBegin=1&pointX=1.000000&pointY=2.000000&pointEnd=1&next_regionURL=2"
        "&pointCount=1&pointBegin=1&pointX=3.000000&pointY=4.000000&pointEnd=1&regionEnd=2");

    // A point count above the eight points held.
    PolygonRegion big;
    for (int j = 0; j < kMaxPolygonPoints; ++j)
        big.points[static_cast<std::size_t>(j)] = {static_cast<float>(j), 0};
    big.pointCount = 1000;
    const PolygonRegion bigRegions[] = {big};
    const std::string query = buildRegionQuery(bigRegions, 1);
    EXPECT_NE(query.find("&pointCount=8&"), std::string::npos) << query;
    EXPECT_NE(query.find("&pointX=7.000000&pointY=0.000000&pointEnd=8&regionEnd=1"),
        std::string::npos) << query;

    // A negative point count writes no points.
    PolygonRegion negative;
    negative.pointCount = -3;
    const PolygonRegion negativeRegions[] = {negative};
    EXPECT_EQ(buildRegionQuery(negativeRegions, 1),
        "&regionCount=1&regionBegin=1&pointCount=-3&regionEnd=1");

    EXPECT_EQ(buildRegionQuery(nullptr, 0, 3), "&regionCount=0");
}

ScheduleEntry entry(int weekDay, int startTime, int endTime)
{
    ScheduleEntry e;
    e.weekDay = weekDay;
    e.startTime = startTime;
    e.endTime = endTime;
    return e;
}

TEST(CommonScheduleQuery, table)
{
    std::array<ScheduleEntry, kMaxScheduleEntries> week{};
    for (int day = 0; day < kMaxScheduleEntries; ++day)
        week[static_cast<std::size_t>(day)] = entry(day, 0, 86400);

    std::string wholeWeek = "&weekDayCount=7&weekDayBegin=1";
    for (int day = 0; day < 7; ++day)
    {
        wholeWeek += "&weekDay=" + std::to_string(day) + "&startTime=0&endTime=86400";
        wholeWeek += day < 6 ? "&next_weekDayURL=" + std::to_string(day + 2) : std::string("&weekDayEnd=7");
    }

    const struct { int count; std::string expected; } cases[] = {
        {0, "&weekDayCount=0"},
        {-3, "&weekDayCount=-3"},
        {1, "&weekDayCount=1&weekDayBegin=1&weekDay=0&startTime=0&endTime=86400&weekDayEnd=1"},
        {7, wholeWeek},
        {8, wholeWeek},
        {2147483647, wholeWeek},
    };
    for (const auto& c: cases)
        EXPECT_EQ(buildScheduleQuery(week, c.count), c.expected) << "count " << c.count;

    const ScheduleEntry two[] = {entry(1, 0, 86400), entry(2, 0, 86400)};
    EXPECT_EQ(buildScheduleQuery(two, 2),
        "&weekDayCount=2&weekDayBegin=1&weekDay=1&startTime=0&endTime=86400&next_weekDayURL=2"
        "&weekDay=2&startTime=0&endTime=86400&weekDayEnd=2");
}

} // namespace
} // namespace nx::vms_server_plugins::analytics
