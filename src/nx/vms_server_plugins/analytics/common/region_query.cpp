/*
 * Builds the query-string tails of set requests from a rule's regions and its schedule. Each
 * parameter is appended as "&key=value", so the result starts with '&' and is meant to follow an
 * existing query. clampCount limits the counts to the array sizes before any element is read. Each
 * list opens with a begin parameter, names the next item's 1-based number after each item, and
 * ends with a closing count after the last item.
 */
#include "region_query.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

namespace nx::vms_server_plugins::analytics {

namespace {

void appendParam(std::string& query, const char* key, const std::string& value)
{
    query += '&';
    query += key;
    query += '=';
    query += value;
}

void appendInt(std::string& query, const char* key, long long value)
{
    appendParam(query, key, toString(value));
}

void appendCoordinate(std::string& query, const char* key, float value)
{
    appendParam(query, key, formatFixed(static_cast<double>(value), 6));
}

/** The count limited to what the array holds; a negative count stays as given. */
int clampCount(int count, std::size_t available)
{
    // Example: count 10 with 8 regions gives 8, while count -1 stays -1 and ends the query right
    // after its count.
    if (count > 0 && static_cast<std::size_t>(count) > available)
        return static_cast<int>(available);
    return count;
}

} // namespace

std::string buildRegionQuery(const PolygonRegion* regions, std::size_t regionsSize, int count)
{
    // Null regions count as an empty array, so a positive count clamps to 0 and nothing is read.
    if (!regions)
        regionsSize = 0;
    const int requested = count;
    count = clampCount(count, regionsSize);

    std::string query;
    // Tested on the count as given, so a positive count clamped to 0 writes a zero count but no
    // remove action.
    if (requested == 0)
        appendParam(query, kParamAreaParamAction, std::string("remove"));
    appendInt(query, kParamRegionCount, count);
    if (count < 1)
        return query;

    appendInt(query, kParamRegionBegin, 1LL);
    // Example with two regions of three points each: region 1 writes point count 3 and begin 1,
    // then each x and y followed by next-point 2, next-point 3 and point end 3, then next-region
    // 2. Region 2 ends with region end 2.
    for (int i = 0; i < count; ++i)
    {
        const PolygonRegion& region = regions[i];
        // A negative point count is written as given, and no points follow.
        const int pointCount = clampCount(region.pointCount, region.points.size());
        appendInt(query, kParamPointCount, pointCount);
        if (pointCount > 0)
        {
            appendInt(query, kParamPointBegin, 1LL);
            for (int j = 0; j < pointCount; ++j)
            {
                const FigurePoint& point = region.points[static_cast<std::size_t>(j)];
                // Six decimals through formatFixed: 12.5 becomes "12.500000" in any locale.
                appendCoordinate(query, kParamPointX, point.x);
                appendCoordinate(query, kParamPointY, point.y);
                if (j == pointCount - 1)
                    appendInt(query, kParamPointEnd, pointCount);
                else
                    appendInt(query, kParamNextPointUrl, j + 2LL);
            }
        }
        if (i == count - 1)
            appendInt(query, kParamRegionEnd, count);
        else
            appendInt(query, kParamNextRegionUrl, i + 2LL);
    }
    return query;
}

std::string buildScheduleQuery(const ScheduleEntry* entries, std::size_t entriesSize, int count)
{
    if (!entries)
        entriesSize = 0;
    count = clampCount(count, entriesSize);

    std::string query;
    // Unlike regions, count 0 adds no remove action here. Week days and times are written as
    // given, with no range check.
    appendInt(query, kParamWeekDayCount, count);
    if (count < 1)
        return query;

    appendInt(query, kParamWeekDayBegin, 1LL);
    for (int i = 0; i < count; ++i)
    {
        const ScheduleEntry& entry = entries[i];
        appendInt(query, kParamWeekDay, entry.weekDay);
        appendInt(query, kParamStartTime, entry.startTime);
        appendInt(query, kParamEndTime, entry.endTime);
        if (i == count - 1)
            appendInt(query, kParamWeekDayEnd, count);
        else
            appendInt(query, kParamNextWeekDayUrl, i + 2LL);
    }
    return query;
}

} // namespace nx::vms_server_plugins::analytics
