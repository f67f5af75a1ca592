/*
 * Describes the enter-area rule, which reports objects inside its polygons.
 */
#include "enterarea_setting_builder.h"

#include "rule_families.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

// The inside flag is the only state item read; leave area reads kXmlIsOutsize or kXmlIsOutSide
// instead.
const char* const kStateItems[] = {kXmlIsInside};

RuleDescriptor enterAreaSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "enterAreaSettingsBuilder";
    d.prefix = kRuleEnterArea;
    d.caption = "Enter Area";
    d.reportSwitch = kSettingReportEnterArea;
    d.eventTypeId = kEventTypeEnterArea;
    d.paramType = "enterAreaParam";
    d.abilityType = "enterAreaAbility";
    d.topic = kTopicEnterArea;
    d.stateItems = kStateItems;
    return areaRule(d);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
