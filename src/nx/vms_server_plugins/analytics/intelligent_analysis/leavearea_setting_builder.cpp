#include "leavearea_setting_builder.h"

#include "rule_families.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

// The camera knows the state item by either name; the first one found decides.
const char* const kStateItems[] = {kXmlIsOutsize, kXmlIsOutSide};

RuleDescriptor leaveAreaSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "leaveAreaSettingsBuilder";
    d.prefix = kRuleLeaveArea;
    d.caption = "Leave Area";
    d.reportSwitch = kSettingReportLeaveArea;
    d.eventTypeId = kEventTypeLeaveArea;
    d.paramType = "leaveAreaParam";
    d.abilityType = "leaveAreaAbility";
    d.topic = kTopicLeaveArea;
    d.stateItems = kStateItems;
    return areaRule(d);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
