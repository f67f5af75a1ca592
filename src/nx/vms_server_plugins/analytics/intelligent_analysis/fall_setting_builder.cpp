#include "fall_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

#include "behaviour_rule.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

const char* const kStateItems[] = {kXmlIsFalling};

} // namespace

const RuleDescriptor& fallSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeBehaviourRuleDescriptor({
        "fall_setting_builder",
        "fallSettingsBuilder",
        kRuleFall,
        "Fall Detection",
        kSettingReportFall,
        kEventTypeFall,
        "fallDetectParam",
        "fallDetectParamAbility",
        "GetFallDetectParam:",
        "GetFallDetectParamAbility:",
        "SetFallDetectParam:",
        kTopicFall,
        kStateItems,
    });
    return descriptor;
}

fallSettingsBuilder::fallSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
