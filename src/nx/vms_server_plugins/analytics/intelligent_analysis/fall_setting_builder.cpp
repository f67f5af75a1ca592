#include "fall_setting_builder.h"

#include "rule_families.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

const char* const kStateItems[] = {kXmlIsFalling};

RuleDescriptor makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "fallSettingsBuilder";
    d.prefix = kRuleFall;
    d.caption = "Fall Detection";
    d.reportSwitch = kSettingReportFall;
    d.eventTypeId = kEventTypeFall;
    d.paramType = "fallDetectParam";
    d.abilityType = "fallDetectParamAbility";
    d.topic = kTopicFall;
    d.stateItems = kStateItems;
    return behaviourRule(d);
}

} // namespace

const RuleDescriptor& fallSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeDescriptor();
    return descriptor;
}

fallSettingsBuilder::fallSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
