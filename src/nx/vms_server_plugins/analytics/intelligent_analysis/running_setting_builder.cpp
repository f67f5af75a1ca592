#include "running_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

#include "behaviour_rule.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

const char* const kStateItems[] = {kXmlIsRunning};

} // namespace

const RuleDescriptor& runningSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeBehaviourRuleDescriptor({
        "running_setting_builder",
        "runningSettingsBuilder",
        kRuleRunning,
        "Running Detection",
        kSettingReportRunning,
        kEventTypeRunning,
        "runningDetectParam",
        "runningDetectParamAbility",
        "GetRunningDetectParam:",
        "GetRunningDetectParamAbility:",
        "SetRunningDetectParam:",
        kTopicRunning,
        kStateItems,
    });
    return descriptor;
}

runningSettingsBuilder::runningSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
