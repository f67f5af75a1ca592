#pragma once

// The line rules' figure kinds: up to eight single lines, each its own camera region, and one
// pair of lines that the camera keeps as a single region (the second line's keys end in "2").

#include <array>
#include <string>

#include "figure_set.h"
#include "line_codec.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

/** How the Section offers the lines. */
struct LineRepeaterShape
{
    /** 0: the camera's maxRegionNum; else this fixed count. */
    int fixedCount = 0;
    const char* allowedDirections = "any";
    /** The template's "description"; null for none. */
    const char* description = nullptr;
};

/** One coordinate key of the camera: which line (from the cursor), point and axis. */
struct LineCoordinateKey
{
    const char* key;
    int lineOffset;
    int point;
    bool isX;
};

/** The four coordinate keys of one line (lineCrossStartX, ..., lineCrossEndY). */
Table<LineCoordinateKey> lineCoordinateKeys();

/** What the two line kinds share: the slots, the host's figure values and the Repeater. */
class LineFigureSet: public FigureSet
{
public:
    const char* settingWord() const override;
    int figureSettingCount() const override { return m_capacity; }
    int count() const override { return m_regionCount; }
    void beginApply() override { m_applied = 0; }
    void endApply() override { m_regionCount = m_applied; }

    int applyFigure(
        const std::string& text, std::string& error) override;
    std::string figureValue(int n, const RuleDescriptor& descriptor) const override;

    void beginReply() override;
    bool checkCursors() const override;

    std::string repeaterItem(const RuleDescriptor& descriptor, int maxRegionNum) const override;

    const std::array<LineRegion, kMaxRegions>& lines() const { return m_lines; }

protected:
    int readHostLooks(const std::string& text, FigureLooks& looks) const override;
    void setLooks(int index, const FigureLooks& looks) override;

    LineFigureSet(int capacity, const LineDirections& directions, LineRepeaterShape shape,
        Table<LineCoordinateKey> coordinateKeys);

    /** A coordinate line of the reply (notMine: not a coordinate key). */
    ReplyLine readCoordinate(const std::string& key, const std::string& value);
    /** The coordinates of the keys at lineOffset, from the line at lineIndex, "%f" each. */
    std::string coordinateQuery(int lineOffset, int lineIndex) const;
    /** Logs a camera line count that the slots cannot hold, and the count kept. */
    void logCountClamped(long long count) const;

    const int m_capacity;
    const LineDirections& m_directions;
    const LineRepeaterShape m_shape;
    const Table<LineCoordinateKey> m_coordinateKeys;
    std::array<LineRegion, kMaxRegions> m_lines{};
    int m_regionCount = 0;
    /** Figures taken so far in this apply. */
    int m_applied = 0;
    int m_lineCursor = -1;
};

/** Up to eight lines, each crossed both ways, from the left or from the right. */
class LineFigures: public LineFigureSet
{
public:
    LineFigures();

    void beginReply() override;
    ReplyLine readReplyLine(
        const std::string& key, const std::string& value) override;
    std::string buildQuery() const override;

private:
    /** The last "isBidirection" read; it is not reset between lines. */
    bool m_bothWays = false;
};

/** One pair of lines, each crossed from the left or from the right. */
class LinePairFigures: public LineFigureSet
{
public:
    LinePairFigures();

    ReplyLine readReplyLine(
        const std::string& key, const std::string& value) override;
    std::string buildQuery() const override;
};

} // namespace nx::vms_server_plugins::analytics::rule_settings
