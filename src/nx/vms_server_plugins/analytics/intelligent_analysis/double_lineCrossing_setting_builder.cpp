/*
 * Describes the double line crossing rule for the shared line-crossing setup.
 */
#include "double_lineCrossing_setting_builder.h"

#include "rule_families.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

const char* const kStateItems[] = {kXmlObjectId};

RuleDescriptor doubleLineCrossingSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "doubleLineCrossingSettingsBuilder";
    d.prefix = kRuleDoubleLineCrossing;
    d.caption = "Double Line Crossing";
    d.reportSwitch = kSettingReportDoubleLineCrossing;
    d.eventTypeId = kEventTypeDoubleLineCrossing;
    d.paramType = "multiTripWireParam";
    d.abilityType = "multiTripWireAbility";
    d.topic = kTopicDoubleLineCrossing;
    d.stateItems = kStateItems;
    // Single line crossing appends on a transport failure; this rule instead replaces the error
    // text when the camera's reply to a write fails.
    d.setReplyFailure = ErrorUpdate::replace;
    return lineCrossingRule(d);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
