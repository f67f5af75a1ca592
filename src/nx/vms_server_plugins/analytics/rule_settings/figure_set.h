#pragma once

// A rule's drawn figures: how they are kept, read from the host and the camera, written into
// the set request and offered in the Section. Region figures (polygons, boxes) share one
// implementation of everything but the camera's own list; a figure kind plugs into the base.

#include <array>
#include <string>
#include <vector>

#include <nx/kit/debug.h>

#include <nx/vms_server_plugins/analytics/common/region_query.h>

#include "figure_codec.h"
#include "reply_reader.h"
#include "rule_descriptor.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

/** What the host alone holds of a figure: the camera neither receives nor supplies it. */
struct FigureLooks
{
    std::string color;
    bool showOnCamera = false;
};

/** A host figure value read by a write's reader (its result), with the looks it holds. */
template<typename Figure, typename Reader>
int readFigureLooks(const std::string& text, FigureLooks& looks, Reader read)
{
    Figure figure;
    std::string error;
    bool clamped = false;
    const int result = read(text, figure, error, clamped);
    looks = {figure.color, figure.showOnCamera};
    return result;
}

template<typename Figure>
void giveLooks(Figure& figure, const FigureLooks& looks)
{
    figure.color = looks.color;
    figure.showOnCamera = looks.showOnCamera;
}

class FigureSet
{
public:
    virtual ~FigureSet() = default;

    /** Names the rule in the set's log lines; the builder gives them as it takes the set. */
    void setLogNames(std::string logPrefix, std::string className);

    /** The word between prefix and number in the figure setting names (".polygon"). */
    virtual const char* settingWord() const = 0;

    /** Figures in use (regionCount). */
    virtual int count() const = 0;

    /** How many figure settings the host has for the rule. */
    virtual int figureSettingCount() const { return kMaxRegions; }

    // Host values, figure by figure in setting order (figureSettingCount settings).
    virtual void beginApply() = 0;
    /** -1 (error set): stop; 0: the figure is not taken; above 0: taken. */
    virtual int applyFigure(const std::string& text, std::string& error) = 0;
    virtual void endApply() = 0;
    /** The host value of figure number n (from 1). */
    virtual std::string figureValue(int n, const RuleDescriptor& descriptor) const = 0;

    /**
     * Gives the figures the camera holds the looks of the host's figure values (in setting
     * order): each value that a write would take pairs with the figure it would be written as.
     * A value that is not JSON ends the pairing, as it ends a write.
     */
    void takeHostLooks(const std::vector<std::string>& texts);

    // Camera parameter reply.
    virtual void beginReply() = 0;
    /** False (logged) when a cursor has passed its count: the read stops. */
    virtual bool checkCursors() const = 0;
    virtual ReplyLine readReplyLine(const std::string& key, const std::string& value) = 0;

    /** The figure part of the set request. */
    virtual std::string buildQuery() const = 0;
    /** Whether an enabled rule without a camera schedule gets the whole week only once a
     *  figure is drawn (else whether drawn or not). */
    virtual bool weekNeedsFigure() const { return true; }

    /** The Section's figure Repeater (count = the camera's maxRegionNum). */
    virtual std::string repeaterItem(const RuleDescriptor& descriptor, int maxRegionNum) const = 0;

protected:
    /** Whether the camera's values hold a figure at index (from 0). */
    virtual bool holdsFigure(int index) const { return index < count(); }
    /** A host figure value read as a write reads it (its result), with its looks. */
    virtual int readHostLooks(const std::string& text, FigureLooks& looks) const = 0;
    virtual void setLooks(int index, const FigureLooks& looks) = 0;

    const std::string& logPrefix() const { return m_logPrefix; }
    const std::string& className() const { return m_className; }
    /** The region-cursor stop line of a parameter reply, for every region list. */
    void logRegionCursorStop(long long region, int count) const;
    void logPointCursorStop(long long region, long long point, int count) const;
    /** A host figure with a coordinate outside 0..1, taken at the nearest edge. */
    void logFigureClamped() const;

private:
    std::string m_logPrefix;
    std::string m_className;
};

/** What tells one kind of region figure from another, apart from its camera list. */
struct RegionFigureKind
{
    const char* settingWord; //< ".polygon"
    const char* modelType; //< The figure element of the Repeater's template ("PolygonFigure").
    const char* templateCaption; //< "Polygon #"
    bool modelPointLimits; //< The figure element carries "minPoints" 3 and "maxPoints" 8.
    FigurePointCodec codec;
};


/**
 * Figures kept as regions of up to eight points: the host's values fill them one by one, in
 * setting order, through the kind's point codec. The camera's list is the subclass's.
 */
class RegionFigureSet: public FigureSet
{
public:
    explicit RegionFigureSet(const RegionFigureKind& kind): m_kind(kind) {}

    const char* settingWord() const override { return m_kind.settingWord; }
    int count() const override { return m_regionCount; }
    void beginApply() override { m_applied = 0; }
    int applyFigure(const std::string& text, std::string& error) override;
    void endApply() override { m_regionCount = m_applied; }
    std::string figureValue(int n, const RuleDescriptor& descriptor) const override;
    std::string repeaterItem(const RuleDescriptor& descriptor, int maxRegionNum) const override;

    const std::array<PolygonRegion, kMaxRegions>& regions() const { return m_regions; }

protected:
    int readHostLooks(const std::string& text, FigureLooks& looks) const override;
    void setLooks(int index, const FigureLooks& looks) override;

    const RegionFigureKind& m_kind;
    std::array<PolygonRegion, kMaxRegions> m_regions{};
    int m_regionCount = 0;
    /** Figures taken so far in this apply. */
    int m_applied = 0;
};

/** Up to eight polygons of 3 to 8 points in camera percent, written with buildRegionQuery. */
class PolygonFigures: public RegionFigureSet
{
public:
    PolygonFigures();

    void beginReply() override;
    bool checkCursors() const override;
    ReplyLine readReplyLine(
        const std::string& key, const std::string& value) override;
    std::string buildQuery() const override;

private:
    ReplyLine readCoordinate(bool isX, const std::string& value);
    ReplyLine moveRegionCursor(int number);
    ReplyLine movePointCursor(int number);

    int m_regionCursor = -1;
    int m_pointCursor = -1;
};

} // namespace nx::vms_server_plugins::analytics::rule_settings
