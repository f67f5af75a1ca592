/*
 * Registers the "plugins" demo scenario, which shows the module's plug-ins through the CLI's list
 * command.
 */
#include "demo.h"

namespace {

const bool registered = kx::demo::registerScenario({0, "plugins", [](kx::demo::Demo& demo) {
    demo.section("The module's plug-ins, as the host sees them");
    demo.runCli({"list"});
}});

} // namespace
