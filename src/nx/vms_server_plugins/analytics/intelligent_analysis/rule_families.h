#pragma once

// Rules that are one rule several times over: each rule file fills in its own words (names,
// captions, camera types, topic, state items) and hands the descriptor to its family, which
// adds the tables and the ways that the family shares, and finishes it.

#include <nx/vms_server_plugins/analytics/rule_settings/line_figures.h>

#include "intelligent_setting_collection.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** Fall, fight and running: the basic rows and a snapshot; applied values logged. */
rule_settings::RuleDescriptor behaviourRule(rule_settings::RuleDescriptor d);

/** Enter and leave area: the basic rows and the limit type; the walk ends at the state item. */
rule_settings::RuleDescriptor areaRule(rule_settings::RuleDescriptor d);

/** Single and double line crossing: no sensitivity; the schedule read from its first entry. */
rule_settings::RuleDescriptor lineCrossingRule(rule_settings::RuleDescriptor d);

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
