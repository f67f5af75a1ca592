#pragma once

// The fire spot rule's figure kind: up to eight boxes in the camera's box grid, read from and
// written to the camera as a box list of their own.

#include <array>
#include <string>

#include "figure_set.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

class BoxFigures: public RegionFigureSet
{
public:
    BoxFigures();

    void beginReply() override;
    bool checkCursors() const override;
    ReplyLine readReplyLine(
        const std::string& key, const std::string& value) override;
    std::string buildQuery() const override;

    const std::array<PolygonRegion, kMaxRegions>& boxes() const { return regions(); }

private:
    /** topX, topY, width or height of the box at the cursor. */
    ReplyLine readCorner(const std::string& key, const std::string& value);

    int m_boxCursor = -1;
    FigurePoint m_corner; //< The current box's first corner, to which width and height add.
};

} // namespace nx::vms_server_plugins::analytics::rule_settings
