#pragma once

#include <nx/kit/export.h>

namespace nx::kit {

/** Process-wide state of the kit that the host may inspect through nxLibContext(). */
struct LibContext
{
    const char* sdkVersion = nullptr;
    const char* unitTestOptions = nullptr;
};

LibContext& libContext();

} // namespace nx::kit

extern "C" {

/** The SDK version the module was built against. */
NX_PLUGIN_API const char* nxSdkVersion();

NX_PLUGIN_API nx::kit::LibContext* nxLibContext();

/** Options a unit-test host passes to the kit (kept as given; may be null). */
NX_PLUGIN_API void nxSetUnitTestOptions(const char* options);

} // extern "C"
