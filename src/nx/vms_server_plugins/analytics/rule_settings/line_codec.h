#pragma once

// Line figure values: a drawn line with its crossing direction, as the host carries it in a
// figure value, and the direction words of each line kind as data.

#include <string>

#include <nx/vms_server_plugins/analytics/common/region_query.h>

#include "rule_descriptor.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

/** One crossing direction: its word in the figure value and its number in LineRegion. */
struct DirectionName
{
    const char* word;
    int direction;
};

/** How one line kind maps the figure value's "direction" to LineRegion::direction and back. */
struct LineDirections
{
    /** Words the host may send; any other word (or none) gives hostDefault. */
    Table<DirectionName> fromHost;
    int hostDefault;
    /** Words given back to the host; any other number gives otherWord. */
    Table<DirectionName> toHost;
    const char* otherWord;
};

/** Lines that may be crossed both ways ("absent"), from the left or from the right. */
const LineDirections& singleLineDirections();

/** Lines of a pair: "left" unless the host says "right"; no both-ways crossing. */
const LineDirections& linePairDirections();

/** The number for a host direction word (the word may be null). */
int directionFromHost(const LineDirections& directions, const char* word);

/** The host word for a stored direction number. */
const char* directionToHost(const LineDirections& directions, int direction);

/**
 * Reads a line figure value into the slot. -1 with the JSON reader's message in error when the
 * text is not JSON (the slot is unchanged); 0 when there is no figure, the figure does not hold
 * exactly two points, or a coordinate is not finite or too large for a double (the slot is
 * unchanged, flag included);
 * else 2, with the points, colour, direction and showOnCamera flag taken. A finite coordinate
 * outside 0..1 is taken as 0 or 1 and sets clamped.
 */
int parseLineFigureSetting(const std::string& text, LineRegion& line, std::string& error,
    const LineDirections& directions, bool& clamped);

/**
 * The figure value of a line: the empty value for a negative number or a line without its two
 * points, else its points, its colour (defaultColor unless its own has a '#'), its direction
 * word, the label prefix + "#" + number + "#" and its showOnCamera flag.
 */
std::string buildLineFigureValue(int number, const LineRegion& line, const char* prefix,
    const char* defaultColor, const LineDirections& directions);

} // namespace nx::vms_server_plugins::analytics::rule_settings
