#pragma once

// A rule's drawn figures and weekly schedule, and their query-string form in set requests.

#include <array>
#include <cstddef>
#include <string>

namespace nx::vms_server_plugins::analytics {

inline constexpr int kMaxRegions = 8;
inline constexpr int kMaxPolygonPoints = 8;
inline constexpr int kLinePoints = 2;
inline constexpr int kMaxScheduleEntries = 7;

/** A figure vertex in camera percent (0 to 100 across and down the image). */
struct FigurePoint
{
    float x = 0.0f;
    float y = 0.0f;
};

/** One drawn polygon (the fire spot rule keeps its boxes here as two corners). */
struct PolygonRegion
{
    bool showOnCamera = false;
    std::string color;
    int pointCount = 0;
    std::array<FigurePoint, kMaxPolygonPoints> points{};
};

/** One drawn line, start point first. */
struct LineRegion
{
    bool showOnCamera = false;
    std::string color;
    /** 0 both directions ("absent"), 1 "left", 2 "right". */
    int direction = 0;
    int pointCount = 0;
    std::array<FigurePoint, kLinePoints> points{};
};

/** One entry of a weekly schedule; times in seconds from midnight, 86400 for the day's end. */
struct ScheduleEntry
{
    int weekDay = 0;
    int startTime = 0;
    int endTime = 0;
};

/**
 * "&regionCount=N&regionBegin=1&pointCount=..." for the first count regions; count 0 asks the
 * camera to remove its regions. Coordinates are written as "%f" in the C locale would, whatever
 * locale the process has. A count above the array's size, and a point count above the point
 * array's size, are clamped: nothing is read past the arrays.
 */
std::string buildRegionQuery(const PolygonRegion* regions, std::size_t regionsSize, int count);

template<std::size_t N>
std::string buildRegionQuery(const std::array<PolygonRegion, N>& regions, int count)
{
    return buildRegionQuery(regions.data(), N, count);
}

template<std::size_t N>
std::string buildRegionQuery(const PolygonRegion (&regions)[N], int count)
{
    return buildRegionQuery(regions, N, count);
}

/** "&weekDayCount=N&weekDayBegin=1&weekDay=..." for the first count entries (clamped). */
std::string buildScheduleQuery(const ScheduleEntry* entries, std::size_t entriesSize, int count);

template<std::size_t N>
std::string buildScheduleQuery(const std::array<ScheduleEntry, N>& entries, int count)
{
    return buildScheduleQuery(entries.data(), N, count);
}

template<std::size_t N>
std::string buildScheduleQuery(const ScheduleEntry (&entries)[N], int count)
{
    return buildScheduleQuery(entries, N, count);
}

} // namespace nx::vms_server_plugins::analytics
