#pragma once

// Box figures: the fire spot rule's rectangles, kept as two opposite corners in the camera's
// box grid (384 across, 240 down) instead of camera percent. Read and written as the host's
// figure values and as the set request's box list.

#include <cstddef>
#include <optional>
#include <string>

#include <nx/kit/json.h>

#include <nx/vms_server_plugins/analytics/common/region_query.h>

#include "figure_codec.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

inline constexpr double kBoxGridWidth = 384.0;
inline constexpr double kBoxGridHeight = 240.0;

/**
 * A grid coordinate from a value in double precision: nullopt when not finite, else limited to
 * -extent..extent and then narrowed to float. A corner may lie outside the image on the left or
 * top (the camera takes negative values), but never so far that the box list's integers could
 * overflow.
 */
std::optional<float> toGridCoordinate(double value, double extent);

/** The host's fraction 0..1 as a grid coordinate (a missing or non-numeric number reads as 0). */
std::optional<float> fractionToGrid(const nx::kit::Json& value, double extent);

/** A grid coordinate as the host's fraction, divided as a 32-bit float and widened. */
double gridToFraction(float grid, double extent);

/** A grid value as the box list writes it: truncated toward zero (0 when it cannot be). */
int gridToInt(float grid);

/**
 * Boxes: the grid, two to eight points (the first two are the corners). The grid reaches past
 * the picture on the left and top, as far as the box list's integers allow.
 */
const FigurePointCodec& gridPointCodec();

/**
 * "&regionCount=1&regionBegin=1&motionDetectionAreaCount=N..." for the first count boxes,
 * each as topX, topY, width and height from its first two points; count is clamped to the array.
 */
std::string buildBoxRegionQuery(const PolygonRegion* boxes, std::size_t boxesSize, int count);

} // namespace nx::vms_server_plugins::analytics::rule_settings
