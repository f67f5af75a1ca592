#pragma once

// Figure values: the JSON texts in which the host carries a drawn figure, read and written
// with the kit's JSON value type. Points are camera percent here and fractions for the host.

#include <optional>
#include <string>

#include <nx/kit/json.h>

#include <nx/vms_server_plugins/analytics/common/region_query.h>

namespace nx::vms_server_plugins::analytics::rule_settings {

/**
 * A host fraction as camera percent: false for a non-finite value; a finite one outside 0..1
 * (the host's editor rounds to 1.0000001) is taken as 0 or 1 and sets clamped.
 */
bool fractionToPercent(const nx::kit::Json& value, float& percent, bool& clamped);

/** Camera percent as the host's fraction, divided as a 32-bit float and widened. */
double percentToFraction(float percent);

/** Whether a camera percent may go into a query or the host's JSON. */
bool isValidPercent(float percent);

/** A camera coordinate as a percent 0..100: nullopt when not finite, else limited to 0..100. */
std::optional<float> cameraPercent(float value);

/** How the host's text of a figure value reads. */
enum class FigureText
{
    read,
    notJson,
    /** JSON but for a number too large for a double (1e400): the figure is refused as one with
     *  a non-finite coordinate is, and the rest of the rule is written. */
    numberTooLarge,
};

/** The host's figure text as JSON; notJson with the JSON reader's message in error. */
FigureText readFigureText(const std::string& text, nx::kit::Json& value, std::string& error);

/**
 * Reads a polygon figure value into the region. -1 with the JSON reader's message in error
 * when the text is not JSON (the region is unchanged); 0 when it holds no figure, or a figure
 * that cannot be taken (more than 8 points, or a coordinate that is not finite or too large for a
 * double: the region is
 * then unchanged, flag included); else the number of points taken. A finite coordinate outside
 * 0..1 is taken as 0 or 1.
 */
int parseFigureSetting(const std::string& text, PolygonRegion& region, std::string& error);

/**
 * Writes the figure value of a region into out (always 0): the empty value when number is negative or the region has no
 * points, else its points, its colour (or defaultColor when its own has no '#'), the label
 * prefix + "#" + number + "#" and its showOnCamera flag.
 */
int buildFigureSetting(int number, std::string& out, const PolygonRegion& region,
    const char* prefix, const char* defaultColor);

/** How a figure kind stores its points, and how many a figure needs at the least. */
struct FigurePointCodec
{
    /** The host's fractions as a stored point; false refuses the whole figure. clamped is
     *  set when a coordinate had to be brought into range. */
    bool (*fromHost)(
        const nx::kit::Json& x, const nx::kit::Json& y, FigurePoint& point, bool& clamped);
    /** A stored point as the host's fractions; false writes the empty value instead. */
    bool (*toHost)(const FigurePoint& point, double& x, double& y);
    int minPoints;
};

/** The reader behind parseFigureSetting, for any point codec; clamped as the codec says. */
int parseFigureValue(const std::string& text, PolygonRegion& region, std::string& error,
    const FigurePointCodec& codec, bool& clamped);

/** Polygons: camera percent, any number of points up to 8. */
const FigurePointCodec& percentPointCodec();

/** The writer behind buildFigureSetting, for any point codec. */
std::string buildFigureValue(int number, const PolygonRegion& region, const char* prefix,
    const char* defaultColor, const FigurePointCodec& codec);

// What every figure kind's value shares: colour, label and showOnCamera.

/** The figure's own colour when it has a '#', else defaultColor. */
std::string figureColor(const std::string& color, const char* defaultColor);

/** The value's "showOnCamera": false unless a boolean true. */
bool showOnCameraOf(const nx::kit::Json& value);

/** The whole figure value of a drawn figure: its "figure" object, its label and flag. */
std::string figureValueText(
    nx::kit::Json::object figure, const char* prefix, int number, bool showOnCamera);

/** {"figure": null, "label": "", "showOnCamera": false}, as the JSON writer writes it. */
std::string emptyFigureValue();

} // namespace nx::vms_server_plugins::analytics::rule_settings
