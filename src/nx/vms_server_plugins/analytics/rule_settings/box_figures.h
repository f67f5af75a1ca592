#pragma once

// The fire spot rule's figure kind: up to eight boxes in the camera's box grid, read from and
// written to the camera as a box list of their own.

#include <array>
#include <string>

#include "figure_set.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

class BoxFigures: public FigureSet
{
public:
    const char* settingWord() const override;
    int count() const override { return m_regionCount; }

    void beginApply() override { m_applied = 0; }
    int applyFigure(
        const std::string& text, const RuleDescriptor& descriptor, std::string& error) override;
    void endApply() override { m_regionCount = m_applied; }
    std::string figureValue(int n, const RuleDescriptor& descriptor) const override;

    void beginReply() override;
    bool checkCursors(const RuleDescriptor& descriptor) const override;
    ReplyLine readReplyLine(
        const std::string& key, const std::string& value, const RuleDescriptor& descriptor) override;

    std::string buildQuery() const override;
    std::string repeaterItem(const RuleDescriptor& descriptor, int maxRegionNum) const override;

    const std::array<PolygonRegion, kMaxRegions>& boxes() const { return m_boxes; }

private:
    int m_regionCount = 0;
    std::array<PolygonRegion, kMaxRegions> m_boxes{};
    int m_applied = 0;
    int m_boxCursor = -1;
    FigurePoint m_corner; //< The current box's first corner, to which width and height add.
};

} // namespace nx::vms_server_plugins::analytics::rule_settings
