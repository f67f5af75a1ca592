/*
 * Reads and writes the host's figure values, the JSON texts of drawn figures, for any point codec.
 * readFigureText parses the text and tells one that is not JSON from one that only holds a number
 * beyond a double's range, by parsing it again with such numbers written as 0. parseFigureValue
 * checks the point count against the codec's limits and converts every point into a copy of the
 * region, committing the copy only when all points are taken. buildFigureValue goes the other way
 * and falls back to the empty value when any point cannot be written. The percent codec is the
 * polygons' codec, behind parseFigureSetting and buildFigureSetting.
 */
#include "figure_codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

#include "rule_descriptor.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

using nx::kit::Json;

namespace {

/** Camera coordinates are percent of the picture. */
constexpr float kPercent = static_cast<float>(kPercentScale);

/** Beyond any double's exponent either way; caps what an exponent is read as. */
constexpr long long kHugeExponent = 1'000'000'000;

/** Where the number's leading digit stands: 0 for 1..9, 2 for 100, -1 for 0.1; exponent added. */
long long decimalMagnitude(std::string_view token)
{
    // Only the mantissa, before any 'e' or 'E', decides where the leading digit stands.
    const size_t exponentAt = token.find_first_of("eE");
    const std::string_view mantissa = token.substr(0, exponentAt);
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return 0; //< Zero.
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    // "123.4" has its leading digit at 0 and its point at 3, so magnitude 2; "0.05" has its digit
    // at 3 and its point at 1, so -2. With no point, the end of the mantissa counts as one, so
    // "1e400" gives 0 plus 400.
    const long long magnitude = first < point
        ? static_cast<long long>(point - first) - 1
        : -static_cast<long long>(first - point);
    if (exponentAt == std::string_view::npos)
        return magnitude;
    std::string_view exponentText = token.substr(exponentAt + 1);
    const bool negative = !exponentText.empty() && exponentText.front() == '-';
    if (!exponentText.empty() && (exponentText.front() == '-' || exponentText.front() == '+'))
        exponentText.remove_prefix(1);
    long long exponent = 0;
    const auto result =
        std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    // An exponent too long for long long, or simply huge, counts as kHugeExponent, so adding it to
    // the magnitude cannot overflow.
    if (result.ec == std::errc::result_out_of_range)
        exponent = kHugeExponent;
    exponent = std::min(exponent, kHugeExponent);
    return magnitude + (negative ? -exponent : exponent);
}

/** A JSON number beyond a double's range (rather than below its precision). */
bool isTooLarge(std::string_view token)
{
    double value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    // from_chars reports out of range for both overflow and underflow; the magnitude test keeps
    // "1e-400", which is only tiny, from counting as too large.
    return result.ec == std::errc::result_out_of_range && decimalMagnitude(token) > 0;
}

/**
 * The text with each number too large for a double written as 0, in out; whether there was one.
 * Built by appending, so a value of many such numbers costs time linear in its length.
 */
bool replaceTooLargeNumbers(std::string_view text, std::string& out)
{
    bool replaced = false;
    bool inString = false;
    size_t copied = 0; //< Where the text not yet in out begins.
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            // A backslash skips the escaped character, so an escaped quote does not end the
            // string; digits inside strings are never taken as numbers.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
        {
            inString = true;
            continue;
        }
        // Outside a string, a number starts with '-' or a digit.
        if (c != '-' && (c < '0' || c > '9'))
            continue;
        // The token runs to the first character that no JSON number holds, or to the end of the
        // text.
        const size_t end = std::min(text.find_first_not_of("0123456789+-.eE", i), text.size());
        if (isTooLarge(text.substr(i, end - i)))
        {
            if (!replaced)
                out.reserve(text.size()); //< Never longer than the text.
            out.append(text.substr(copied, i - copied));
            // The number is written as 0, so {"x":1e400} becomes {"x":0}.
            out += '0';
            copied = end;
            replaced = true;
        }
        // The loop's increment then lands on the first character after the token.
        i = end - 1;
    }
    if (replaced)
        out.append(text.substr(copied));
    return replaced;
}

} // namespace

FigureText readFigureText(const std::string& text, Json& value, std::string& error)
{
    std::string parseError;
    value = Json::parse(text, parseError);
    // The value from this first parse is what a successfully read text leaves in value.
    if (parseError.empty())
        return FigureText::read;
    std::string withoutTooLarge;
    // The text counts as a number fault only when it parses once its too-large numbers are 0;
    // otherwise the first reader's message is returned.
    if (replaceTooLargeNumbers(text, withoutTooLarge))
    {
        std::string otherError;
        Json::parse(withoutTooLarge, otherError);
        if (otherError.empty())
            return FigureText::numberTooLarge;
    }
    error = parseError;
    return FigureText::notJson;
}

bool isValidPercent(float percent)
{
    // Both exactly 0 and exactly 100 are valid.
    return std::isfinite(percent) && percent >= 0.0F && percent <= kPercent;
}

std::optional<float> cameraPercent(float value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const float percent = std::clamp(value, 0.0F, kPercent);
    // -0 compares equal to 0, so it comes back as plain 0.
    return percent == 0.0F ? 0.0F : percent; //< No -0.
}

bool fractionToPercent(const Json& value, float& percent, bool& clamped)
{
    // A missing or non-numeric entry reads as 0, as the host's dialog never sends one.
    const double fraction = value.is_number() ? value.number_value() : 0.0;
    if (!std::isfinite(fraction))
        return false;
    // An out-of-range fraction marks clamped. The flag is only set here, never cleared, so it
    // gathers over every coordinate of a figure: 1.0000001 becomes 1, then 100 percent, and marks
    // clamped.
    const double limited = std::clamp(fraction, 0.0, 1.0);
    if (limited != fraction)
        clamped = true;
    // The product is taken in float and clamped again, so float rounding cannot leave 0..100.
    percent = std::clamp(static_cast<float>(limited) * kPercent, 0.0F, kPercent);
    if (percent == 0.0F)
        percent = 0.0F; //< -0 is written as "-0.000000" otherwise.
    return true;
}

double percentToFraction(float percent)
{
    // 50 percent gives 0.5; the division is in float, so the result carries float precision.
    return static_cast<double>(percent / kPercent);
}

std::string emptyFigureValue()
{
    return Json(Json::object{
        {kFigureKeyFigure, Json(nullptr)},
        {kFigureKeyLabel, Json("")},
        {kFigureKeyShowOnCamera, Json(false)},
    }).dump();
}

int parseFigureValue(const std::string& text, PolygonRegion& region, std::string& error,
    const FigurePointCodec& codec, bool& clamped)
{
    Json value;
    switch (readFigureText(text, value, error))
    {
        case FigureText::notJson: return -1;
        case FigureText::numberTooLarge: return 0;
        case FigureText::read: break;
    }

    const Json& figure = value[kFigureKeyFigure];
    if (figure.is_null())
    {
        // A null figure empties the region's points, but the region still takes the showOnCamera
        // flag, and the call returns 0.
        region.pointCount = 0;
    }
    else
    {
        const Json::array& points = figure[kFigureKeyPoints].array_items();
        // Too many points, or fewer than the codec's minimum (two for boxes, none for polygons),
        // refuse the figure.
        if (points.size() > static_cast<size_t>(kMaxPoints)
            || points.size() < static_cast<size_t>(codec.minPoints))
        {
            return 0;
        }

        // The points go into a copy, so that a point refused partway leaves the region and its
        // flag as they were.
        PolygonRegion taken = region;
        taken.pointCount = static_cast<int>(points.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            if (!codec.fromHost(points[i][0], points[i][1], taken.points[i], clamped))
                return 0;
        }
        // The colour is taken as given; figureColor decides at write time whether it is used.
        taken.color = figure[kFigureKeyColor].string_value();
        region = taken;
    }

    region.showOnCamera = showOnCameraOf(value);
    // A polygon with an empty point list is taken, yet it answers 0, just as no figure does.
    return region.pointCount;
}

std::string buildFigureValue(int number, const PolygonRegion& region, const char* prefix,
    const char* defaultColor, const FigurePointCodec& codec)
{
    const int pointCount = region.pointCount;
    // A negative number, or a region with no points or too many, writes the empty value.
    if (number < 0 || pointCount <= 0 || pointCount > kMaxPoints)
        return emptyFigureValue();

    Json::array points;
    for (int i = 0; i < pointCount; ++i)
    {
        double x = 0;
        double y = 0;
        // A single point the codec cannot write empties the whole value.
        if (!codec.toHost(region.points[static_cast<size_t>(i)], x, y))
            return emptyFigureValue();
        points.push_back(Json(Json::array{Json(x), Json(y)}));
    }

    Json::object figure{
        {kFigureKeyColor, Json(figureColor(region.color, defaultColor))},
        {kFigureKeyPoints, Json(std::move(points))},
    };
    return figureValueText(std::move(figure), prefix, number, region.showOnCamera);
}

std::string figureColor(const std::string& color, const char* defaultColor)
{
    // A '#' anywhere in the colour makes it the figure's own; an empty colour gets defaultColor.
    return color.find('#') != std::string::npos ? color : std::string(defaultColor);
}

bool showOnCameraOf(const Json& value)
{
    const Json& show = value[kFigureKeyShowOnCamera];
    // A string "true" or a number counts as false.
    return show.is_bool() && show.bool_value();
}

std::string figureValueText(
    Json::object figure, const char* prefix, int number, bool showOnCamera)
{
    // Number 3 with prefix P gives the label "P#3#".
    return Json(Json::object{
        {kFigureKeyFigure, Json(std::move(figure))},
        {kFigureKeyLabel, Json(std::string(prefix) + "#" + toString(number) + "#")},
        {kFigureKeyShowOnCamera, Json(showOnCamera)},
    }).dump();
}

namespace {

// Polygons keep camera percent.
constexpr FigurePointCodec kPercentCodec{
    [](const Json& x, const Json& y, FigurePoint& point, bool& clamped)
    {
        // The y fraction is read only when x was taken.
        return fractionToPercent(x, point.x, clamped) && fractionToPercent(y, point.y, clamped);
    },
    [](const FigurePoint& point, double& x, double& y)
    {
        // A vertex outside 0..100 refuses the point, so buildFigureValue writes the whole figure
        // as empty.
        if (!isValidPercent(point.x) || !isValidPercent(point.y))
            return false;
        x = percentToFraction(point.x);
        y = percentToFraction(point.y);
        return true;
    },
    /*minPoints*/ 0};

} // namespace

const FigurePointCodec& percentPointCodec()
{
    return kPercentCodec;
}

int parseFigureSetting(const std::string& text, PolygonRegion& region, std::string& error)
{
    bool clamped = false;
    // This caller does not report whether a coordinate was clamped.
    return parseFigureValue(text, region, error, kPercentCodec, clamped);
}

int buildFigureSetting(int number, std::string& out, const PolygonRegion& region,
    const char* prefix, const char* defaultColor)
{
    out = buildFigureValue(number, region, prefix, defaultColor, kPercentCodec);
    return 0;
}

} // namespace nx::vms_server_plugins::analytics::rule_settings
