#include "figure_set.h"

#include <algorithm>

#include <nx/kit/debug.h>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

#include "figure_codec.h"
#include "settings_model.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

namespace {

bool isOneOf(const std::string& key, const char* first, const char* second)
{
    return key == first || key == second;
}

} // namespace

const char* PolygonFigures::settingWord() const
{
    return kSuffixPolygon;
}

int PolygonFigures::applyFigure(
    const std::string& text, const RuleDescriptor& /*descriptor*/, std::string& error)
{
    if (m_applied >= kMaxRegions)
    {
        // Every entry is taken: the value is still checked, but has nowhere to go.
        PolygonRegion scratch;
        const int result = parseFigureSetting(text, scratch, error);
        return result < 0 ? result : 0;
    }
    const int result = parseFigureSetting(text, m_regions[static_cast<size_t>(m_applied)], error);
    if (result > 0)
        ++m_applied;
    return result;
}

std::string PolygonFigures::figureValue(int n, const RuleDescriptor& d) const
{
    std::string value;
    if (n < 1 || n > m_regionCount || n > kMaxRegions)
        buildFigureSetting(-1, value, PolygonRegion(), d.prefix, d.figureColor);
    else
        buildFigureSetting(n, value, m_regions[static_cast<size_t>(n - 1)], d.prefix, d.figureColor);
    return value;
}

void PolygonFigures::beginReply()
{
    m_regionCursor = -1;
    m_pointCursor = -1;
}

bool PolygonFigures::checkCursors(const RuleDescriptor& d) const
{
    if (m_regionCursor >= m_regionCount)
    {
        NX_PRINT_PREFIX(d.logPrefix) << d.className << "::parseGetReqCommand fail regionId:"
            << m_regionCursor << " count:" << m_regionCount;
        return false;
    }
    if (m_regionCursor >= 0 && m_pointCursor >= 0)
    {
        const int pointCount = m_regions[static_cast<size_t>(m_regionCursor)].pointCount;
        if (m_pointCursor >= pointCount)
        {
            NX_PRINT_PREFIX(d.logPrefix) << d.className << "::parseGetReqCommand fail regionId:"
                << m_regionCursor << " pointId:" << m_pointCursor << " count:" << pointCount;
            return false;
        }
    }
    return true;
}

ReplyLine PolygonFigures::readReplyLine(
    const std::string& key, const std::string& value, const RuleDescriptor& d)
{
    const bool isRegionCount = key == kParamRegionCount;
    const bool isRegionCursor = isOneOf(key, kParamRegionBegin, kParamNextRegionUrl);
    const bool isPointCount = key == kParamPointCount;
    const bool isPointCursor = isOneOf(key, kParamPointBegin, kParamNextPointUrl);
    const bool isX = key == kParamPointX;
    const bool isY = key == kParamPointY;
    if (!(isRegionCount || isRegionCursor || isPointCount || isPointCursor || isX || isY))
        return ReplyLine::notMine;

    if (isX || isY)
    {
        if (m_regionCursor < 0 || m_pointCursor < 0)
            return ReplyLine::taken;
        const auto coordinate = parseFloat(value);
        if (!coordinate || !isValidPercent(*coordinate))
            return ReplyLine::taken; //< Never stored: it would reach a query or the host.
        auto& point = m_regions[static_cast<size_t>(m_regionCursor)]
            .points[static_cast<size_t>(m_pointCursor)];
        (isX ? point.x : point.y) = *coordinate;
        return ReplyLine::taken;
    }

    const auto number = parseInt(value);
    if (!number)
        return ReplyLine::taken;

    if (isRegionCount)
    {
        m_regionCount = std::clamp(*number, 0, kMaxRegions);
    }
    else if (isRegionCursor)
    {
        const long long index = static_cast<long long>(*number) - 1;
        if (index < 0 || index >= kMaxRegions)
        {
            NX_PRINT_PREFIX(d.logPrefix) << d.className << "::parseGetReqCommand fail regionId:"
                << index << " count:" << m_regionCount;
            return ReplyLine::stop;
        }
        m_regionCursor = static_cast<int>(index);
        m_pointCursor = -1;
        m_regions[static_cast<size_t>(m_regionCursor)].pointCount = 0;
    }
    else if (isPointCount)
    {
        if (m_regionCursor >= 0)
        {
            m_regions[static_cast<size_t>(m_regionCursor)].pointCount =
                std::clamp(*number, 0, kMaxPoints);
        }
    }
    else // Point cursor.
    {
        const long long index = static_cast<long long>(*number) - 1;
        if (index < 0 || index >= kMaxPoints)
        {
            NX_PRINT_PREFIX(d.logPrefix) << d.className << "::parseGetReqCommand fail regionId:"
                << m_regionCursor << " pointId:" << index << " count:"
                << (m_regionCursor >= 0
                    ? m_regions[static_cast<size_t>(m_regionCursor)].pointCount : 0);
            return ReplyLine::stop;
        }
        m_pointCursor = static_cast<int>(index);
    }
    return ReplyLine::taken;
}

std::string PolygonFigures::buildQuery() const
{
    return buildRegionQuery(m_regions, m_regionCount);
}

std::string PolygonFigures::repeaterItem(const RuleDescriptor& d, int maxRegionNum) const
{
    return makePolygonRepeater(d.prefix, maxRegionNum);
}

} // namespace nx::vms_server_plugins::analytics::rule_settings
