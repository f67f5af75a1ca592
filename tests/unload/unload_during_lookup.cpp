// Loads the module as the host does, probes a camera by name with an engine whose call gives up
// before the lookup ends, releases everything, unloads the module while the lookup still waits,
// and lives on past the lookup's end. Exit code 0 when all went so.
//
//     kx_unload_during_lookup MODULE_PATH

#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <host/module_host.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Longer than the probe's own time-out (2 s), so that the call ends first.
constexpr auto kLookupTime = 4s;
constexpr int kObjectDetection = 1;

std::atomic<int> lookupsStarted{0};
std::atomic<int> lookupsEnded{0};

int failure(const char* what)
{
    std::fprintf(stderr, "kx_unload_during_lookup: %s\n", what);
    return 1;
}

/** The probe of a camera that is known by name; false when the module could not be driven. */
bool probeByName(void* module)
{
    using Create = nx::sdk::analytics::Plugin* (*)(int);
    const auto create = reinterpret_cast<Create>(dlsym(module, "createNxPluginByIndex"));
    if (!create)
        return false;
    const nx::sdk::Ptr<nx::sdk::analytics::Plugin> plugin(create(kObjectDetection));
    if (!plugin)
        return false;
    const auto engine = plugin->createEngine();
    if (!engine.isOk() || !engine.value())
        return false;
    kx::host::CameraDescription camera;
    camera.url = "http://camera.test/";
    camera.login = "admin";
    camera.password = "admin123";
    const auto result = engine.value()->isCompatible(kx::host::makeDeviceInfo(camera).get());
    return !result.value();
}

} // namespace

// The resolver as the module sees it: every name takes long and is not found.
extern "C" int getaddrinfo(const char*, const char*, const addrinfo* hints, addrinfo**)
{
    if (hints && (hints->ai_flags & AI_NUMERICHOST) != 0)
        return EAI_NONAME; //< No name here is an address text.
    ++lookupsStarted;
    std::this_thread::sleep_for(kLookupTime);
    ++lookupsEnded;
    return EAI_NONAME;
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return failure("usage: kx_unload_during_lookup MODULE_PATH");
    void* const module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return failure(dlerror());
    const auto start = Clock::now();
    if (!probeByName(module))
        return failure("the probe did not run, or found a camera");
    if (lookupsStarted != 1 || lookupsEnded != 0 || Clock::now() - start >= kLookupTime)
        return failure("the probe did not give up while its lookup waited");
    if (dlclose(module) != 0)
        return failure(dlerror());

    while (lookupsEnded == 0)
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(500ms); //< The lookup thread's way back out.
    std::puts("lived on past the lookup");
    return 0;
}
