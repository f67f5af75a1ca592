#pragma once

// A rule's drawn figures: how they are kept, read from the host and the camera, written into
// the set request and offered in the Section. One implementation per figure kind (polygons
// here; boxes, lines and line pairs beside their rules) plugs into the shared base.

#include <array>
#include <string>

#include <nx/vms_server_plugins/analytics/common/region_query.h>

#include "rule_descriptor.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

enum class ReplyLine
{
    notMine, //< Not a figure key.
    taken,
    stop, //< A cursor outside the arrays: the read ends (already logged).
};

class FigureSet
{
public:
    virtual ~FigureSet() = default;

    /** The word between prefix and number in the figure setting names (".polygon"). */
    virtual const char* settingWord() const = 0;

    /** How many figure settings the host has for the rule. */
    virtual int figureSettingCount() const { return kMaxRegions; }

    /** Figures in use (regionCount). */
    virtual int count() const = 0;

    // Host values, figure by figure in setting order.
    virtual void beginApply() = 0;
    /** -1 (error set): stop; 0: the figure is not taken; above 0: taken. */
    virtual int applyFigure(
        const std::string& text, const RuleDescriptor& descriptor, std::string& error) = 0;
    virtual void endApply() = 0;
    /** The host value of figure number n (from 1). */
    virtual std::string figureValue(int n, const RuleDescriptor& descriptor) const = 0;

    // Camera parameter reply.
    virtual void beginReply() = 0;
    /** False (logged) when a cursor has passed its count: the read stops. */
    virtual bool checkCursors(const RuleDescriptor& descriptor) const = 0;
    virtual ReplyLine readReplyLine(
        const std::string& key, const std::string& value, const RuleDescriptor& descriptor) = 0;

    /** The figure part of the set request. */
    virtual std::string buildQuery() const = 0;

    /** The Section's figure Repeater (count = the camera's maxRegionNum). */
    virtual std::string repeaterItem(const RuleDescriptor& descriptor, int maxRegionNum) const = 0;
};

/** Figures kept as regions: the host's values fill them one by one, in setting order. */
class RegionFigureSet: public FigureSet
{
public:
    int count() const override { return m_regionCount; }
    void beginApply() override { m_applied = 0; }
    void endApply() override { m_regionCount = m_applied; }

protected:
    int m_regionCount = 0;
    /** Figures taken so far in this apply. */
    int m_applied = 0;
};

/** Up to eight polygons of 3 to 8 points, written with buildRegionQuery. */
class PolygonFigures: public RegionFigureSet
{
public:
    const char* settingWord() const override;

    int applyFigure(
        const std::string& text, const RuleDescriptor& descriptor, std::string& error) override;
    std::string figureValue(int n, const RuleDescriptor& descriptor) const override;

    void beginReply() override;
    bool checkCursors(const RuleDescriptor& descriptor) const override;
    ReplyLine readReplyLine(
        const std::string& key, const std::string& value, const RuleDescriptor& descriptor) override;

    std::string buildQuery() const override;
    std::string repeaterItem(const RuleDescriptor& descriptor, int maxRegionNum) const override;

    const std::array<PolygonRegion, kMaxRegions>& regions() const { return m_regions; }

private:
    std::array<PolygonRegion, kMaxRegions> m_regions{};
    int m_regionCursor = -1;
    int m_pointCursor = -1;
};

} // namespace nx::vms_server_plugins::analytics::rule_settings
