/*
 * Converts line figures between the host's JSON figure value and LineRegion, and maps
 * crossing-direction words to numbers through per-kind tables. parseLineFigureSetting fills a copy
 * of the slot and stores it only after both points read, so a rejected value leaves the slot as it
 * was. buildLineFigureValue goes the other way and falls back to the empty value when the line
 * lacks its two valid points. The two LineDirections accessors bundle the tables with their
 * defaults, and both conversions look words up through directionFromHost and directionToHost.
 */
#include "line_codec.h"

#include <nx/kit/json.h>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

#include "figure_codec.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

using nx::kit::Json;

namespace {

// Single lines take only left and right from the host. Any other word, the absent word included,
// falls to the default 0, which kSingleToHost gives back as the absent word.
const DirectionName kSingleFromHost[] = {
    {kFigureDirectionLeft, 1},
    {kFigureDirectionRight, 2},
};
const DirectionName kSingleToHost[] = {
    {kFigureDirectionAbsent, 0},
    {kFigureDirectionLeft, 1},
    {kFigureDirectionRight, 2},
};
// A pair line takes 2 only for the right word, and every other word becomes the default 1. On the
// way back, any number but 2 becomes the left word.
const DirectionName kPairFromHost[] = {
    {kFigureDirectionRight, 2},
};
const DirectionName kPairToHost[] = {
    {kFigureDirectionRight, 2},
};

} // namespace

// The function-local static is built once, on the first call, so callers may keep the returned
// reference.
const LineDirections& singleLineDirections()
{
    static const LineDirections directions{kSingleFromHost, 0, kSingleToHost, ""};
    return directions;
}

const LineDirections& linePairDirections()
{
    static const LineDirections directions{
        kPairFromHost, 1, kPairToHost, kFigureDirectionLeft};
    return directions;
}

// Scans fromHost in order. A null word or one that matches no entry gives hostDefault; for
// example, an unknown word for a single line gives 0.
int directionFromHost(const LineDirections& directions, const char* word)
{
    if (word)
    {
        for (const DirectionName& name: directions.fromHost)
        {
            if (std::string(word) == name.word)
                return name.direction;
        }
    }
    return directions.hostDefault;
}

// The first toHost entry with the number wins. An unmatched number gives otherWord, which is the
// empty word for single lines.
const char* directionToHost(const LineDirections& directions, int direction)
{
    for (const DirectionName& name: directions.toHost)
    {
        if (name.direction == direction)
            return name.word;
    }
    return directions.otherWord;
}

int parseLineFigureSetting(const std::string& text, LineRegion& line, std::string& error,
    const LineDirections& directions, bool& clamped)
{
    Json value;
    switch (readFigureText(text, value, error))
    {
        // Text that is not JSON stops the caller with the reader's message. A number too large for
        // a double only leaves this figure untaken.
        case FigureText::notJson: return -1;
        case FigureText::numberTooLarge: return 0;
        case FigureText::read: break;
    }

    // No figure leaves the slot as it was: a later figure may take it.
    const Json& figure = value[kFigureKeyFigure];
    if (figure.is_null())
        return 0;
    const Json::array& points = figure[kFigureKeyPoints].array_items();
    if (points.size() != static_cast<size_t>(kLinePoints))
        return 0;

    // Works on a copy so that a bad second point cannot leave the first point half written into
    // the slot.
    LineRegion taken = line;
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (!fractionToPercent(points[i][0], taken.points[i].x, clamped)
            || !fractionToPercent(points[i][1], taken.points[i].y, clamped))
        {
            return 0;
        }
    }
    taken.pointCount = kLinePoints;
    taken.color = figure[kFigureKeyColor].string_value();
    const Json& direction = figure[kFigureKeyDirection];
    taken.direction = directionFromHost(
        directions, direction.is_string() ? direction.string_value().c_str() : nullptr);
    // The on-camera flag is read from the whole value, not from the figure object.
    taken.showOnCamera = showOnCameraOf(value);
    line = taken;
    return kLinePoints;
}

std::string buildLineFigureValue(int number, const LineRegion& line, const char* prefix,
    const char* defaultColor, const LineDirections& directions)
{
    // A line read back from the camera without both points, or with a coordinate that is not a
    // valid percent, is offered to the host as the empty value.
    if (number < 0 || line.pointCount != kLinePoints)
        return emptyFigureValue();

    Json::array points;
    for (const FigurePoint& point: line.points)
    {
        if (!isValidPercent(point.x) || !isValidPercent(point.y))
            return emptyFigureValue();
        points.push_back(
            Json(Json::array{Json(percentToFraction(point.x)), Json(percentToFraction(point.y))}));
    }
    Json::object figure{
        {kFigureKeyColor, Json(figureColor(line.color, defaultColor))},
        {kFigureKeyDirection, Json(directionToHost(directions, line.direction))},
        {kFigureKeyPoints, Json(std::move(points))},
    };
    return figureValueText(std::move(figure), prefix, number, line.showOnCamera);
}

} // namespace nx::vms_server_plugins::analytics::rule_settings
