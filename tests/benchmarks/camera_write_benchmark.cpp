// Sixteen intelligent-analysis agents, each writing its rule to its own simulated camera from its
// own thread, against sixteen threads sending bare GETs to the same cameras. The two phases
// alternate inside every iteration. Counters: writes and GETs per second, their ratio, and the
// requests each camera saw per set request (1 once every camera's Digest challenge is known).

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <nx/kit/debug.h>
#include <nx/sdk/device_info.h>
#include <nx/sdk/i_string_map.h>

#include <nx/vms_server_plugins/analytics/intelligent_analysis/engine.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/plugin.h>

#include "support/camera_simulator.h"

namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;
using namespace nx::vms_server_plugins::analytics;
using Clock = std::chrono::steady_clock;

// There is one simulator, one agent and one thread per camera. runPhase waits for this many ready
// threads, so the camera vector must hold exactly this many.
constexpr int kCameras = 16;
// Each thread makes this many calls per phase: 16 cameras × 10 calls gives 160 calls per phase,
// the unit of the per-second counters.
constexpr int kCallsPerThread = 10;
// This path is served before authentication, so the GET phase times plain HTTP round trips without
// any Digest exchange.
constexpr char kBarePath[] = "/bare";

struct Camera
{
    // Sets up ability and parameter texts for the perimeter rule plus the bare GET rule. The agent
    // and shownValues are filled in later by the benchmark.
    explicit Camera(int index)
    {
        test::CameraOptions options;
        // Each camera its own challenge, as real cameras have.
        options.digest.nonce = "a9c0d2b7e41a8" + std::to_string(1000 + index);
        simulator = std::make_unique<test::CameraSimulator>(options);
        simulator->setParams("perimeterAbility", "alarmOutCount=1\nmaxRegionNum=4\n");
        simulator->setParams("perimeterParam", "enableFlag=1\nsensitivity=3\n");
        test::Rule bare;
        bare.path = kBarePath;
        bare.reply = {200, "OK"};
        bare.beforeAuth = true;
        simulator->addRule(bare);
    }

    std::unique_ptr<test::CameraSimulator> simulator;
    Ptr<ConsumingDeviceAgent> agent;
    Ptr<StringMap> shownValues;
};

/** Runs call(camera) kCallsPerThread times on one thread per camera; the wall time in seconds. */
double runPhase(std::vector<Camera>& cameras, const std::function<void(Camera&)>& call)
{
    // ready counts the started threads and go releases them all at once, so thread creation stays
    // outside the timed span.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (auto& camera: cameras)
    {
        threads.emplace_back(
            [&ready, &go, &call, target = &camera]()
            {
                ++ready;
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < kCallsPerThread; ++i)
                    call(*target);
            });
    }
    while (ready < kCameras)
        std::this_thread::yield();
    const auto begin = Clock::now();
    go = true;
    for (auto& thread: threads)
        thread.join();
    // This is wall time, not summed thread time: 160 calls in 0.08 s later count as 2000 calls per
    // second.
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Each call sends back the values shown at setup, so it is a full settings write to the camera.
// Only isOk is kept from the result.
void write(Camera& camera)
{
    benchmark::DoNotOptimize(camera.agent->setSettings(camera.shownValues.get()).isOk());
}

/** The first settings call shows the camera's values; the host sends them back from then on. */
void showValues(Camera& camera)
{
    // If this call fails or shows no values, shownValues stays an empty map, and every later write
    // sends it as it is.
    const auto shown = camera.agent->setSettings(makeRefCounted<StringMap>().get());
    camera.shownValues = makeRefCounted<StringMap>();
    if (!shown.isOk() || !shown.value() || !shown.value()->values())
        return;
    const IStringMap* values = shown.value()->values();
    for (int i = 0; i < values->count(); ++i)
        camera.shownValues->addItem(values->key(i), values->value(i));
}

void bareGet(Camera& camera)
{
    // A new client is made per call, so each GET pays for its own connection.
    httplib::Client client(camera.simulator->host(), camera.simulator->port());
    const auto result = client.Get(kBarePath);
    benchmark::DoNotOptimize(result && result->status == 200);
}

void BM_SixteenCamerasWriting(benchmark::State& state)
{
    nx::kit::debug::disableOutput();
    // Plug-in, engine, agents and simulators live for the whole run and are built before the state
    // loop, so setup is not timed.
    auto plugin = makeRefCounted<intelligent_analysis::Plugin>();
    auto engine = makeRefCounted<intelligent_analysis::Engine>(plugin.get());
    std::vector<Camera> cameras;
    cameras.reserve(kCameras);
    for (int i = 0; i < kCameras; ++i)
    {
        cameras.emplace_back(i);
        auto info = makeRefCounted<DeviceInfo>();
        info->setUrl(cameras.back().simulator->deviceUrl(1));
        info->setLogin("admin");
        info->setPassword("admin123");
        cameras.back().agent = engine->obtainDeviceAgent(info.get()).value();
        showValues(cameras.back());
        write(cameras.back()); //< Warms the camera's challenge.
    }

    double writeSeconds = 0;
    double getSeconds = 0;
    std::size_t requests = 0;
    std::size_t sets = 0;
    // Flipped every iteration so that writes and GETs take turns going first. For example, true
    // runs writes in phase 0, and false runs them in phase 1.
    bool writeFirst = true;
    for (auto _: state)
    {
        for (int phase = 0; phase < 2; ++phase)
        {
            if ((phase == 0) == writeFirst)
            {
                std::vector<std::size_t> setsBefore;
                for (auto& camera: cameras)
                {
                    // The log is cleared so that requests counts only this phase. Set requests are
                    // taken as the difference from a snapshot made after the clear.
                    camera.simulator->clearLog();
                    setsBefore.push_back(camera.simulator->setRequests().size());
                }
                writeSeconds += runPhase(cameras, write);
                for (std::size_t i = 0; i < cameras.size(); ++i)
                {
                    requests += cameras[i].simulator->requests().size();
                    sets += cameras[i].simulator->setRequests().size() - setsBefore[i];
                }
            }
            else
            {
                getSeconds += runPhase(cameras, bareGet);
            }
        }
        writeFirst = !writeFirst;
    }

    // Both phases make the same number of calls per iteration, so one count serves both rates; for
    // example, 10 iterations give 1600 calls.
    const double calls = static_cast<double>(state.iterations()) * kCameras * kCallsPerThread;
    state.counters["writes_per_s"] = calls / writeSeconds;
    state.counters["gets_per_s"] = calls / getSeconds;
    // A value above 1 means the writes took less wall time than the GETs.
    state.counters["writes/gets"] = getSeconds / writeSeconds;
    state.counters["sets_per_write"] = static_cast<double>(sets) / calls;
    // The guard avoids dividing by zero. Since requests counts every logged request, 1 means each
    // set reached its camera with no extra challenge round trip.
    state.counters["requests_per_set"] = sets ? static_cast<double>(requests) / static_cast<double>(sets) : 0.0;
    if (sets == 0)
        state.SkipWithError("no set request reached a camera");
}

// Real time is used because the work runs on threads other than the benchmark's own, with at least
// two seconds of it.
BENCHMARK(BM_SixteenCamerasWriting)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
