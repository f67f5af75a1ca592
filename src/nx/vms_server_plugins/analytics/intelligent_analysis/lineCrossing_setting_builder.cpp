/*
 * Describes the single line crossing rule for the shared line-crossing setup.
 */
#include "lineCrossing_setting_builder.h"

#include "rule_families.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

// The object id is the only state item read.
const char* const kStateItems[] = {kXmlObjectId};

RuleDescriptor lineCrossingSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "lineCrossingSettingsBuilder";
    d.prefix = kRuleLineCrossing;
    d.caption = "Single Line Crossing";
    d.reportSwitch = kSettingReportLineCrossing;
    d.eventTypeId = kEventTypeLineCrossing;
    d.paramType = "tripWireParam";
    d.abilityType = "tripWireAbility";
    d.topic = kTopicLineCrossing;
    d.stateItems = kStateItems;
    // A transport failure on a write appends to the error text; the double rule instead replaces
    // it when the reply fails.
    d.setTransportFailure = ErrorUpdate::append;
    return lineCrossingRule(d);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
