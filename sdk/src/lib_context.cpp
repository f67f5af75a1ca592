/*
 * Keeps one process-wide library context that holds the SDK version text, and exposes it through
 * C-linkage functions.
 */
#include <nx/kit/lib_context.h>

namespace nx::kit {

namespace {
constexpr char kSdkVersion[] = "5.1.3 R1";
} // namespace

LibContext& libContext()
{
    // Function-local static: it is built on the first call and the same object is returned to
    // every caller after that.
    static LibContext context{kSdkVersion, nullptr};
    return context;
}

} // namespace nx::kit

extern "C" {

const char* nxSdkVersion()
{
    return nx::kit::kSdkVersion;
}

nx::kit::LibContext* nxLibContext()
{
    return &nx::kit::libContext();
}

void nxSetUnitTestOptions(const char* options)
{
    nx::kit::libContext().unitTestOptions = options;
}

} // extern "C"
