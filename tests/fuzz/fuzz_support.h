#pragma once

// What the fuzz targets share: the host's side of the plug-in interface, a log sink that checks
// every line, and loopback cameras that count or script what they answer.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nx/sdk/analytics/consuming_device_agent.h>
#include <nx/sdk/analytics/plugin.h>
#include <nx/sdk/device_info.h>
#include <nx/sdk/i_string_map.h>

namespace kx::fuzz {

/** Reports a broken invariant with the offending text and stops the run (the input is kept). */
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});

/** Plug-in indexes of createNxPluginByIndex. */
enum PluginIndex: int
{
    kIntelligent = 0,
    kObjectDetection = 1,
    kThermal = 2,
    kAdvanced = 3,
    kLicencePlates = 4,
    kEvent = 5,
};

/** A plug-in's engine obtained as the host obtains it; the plug-in lives as long as the engine. */
struct EngineHandle
{
    nx::sdk::Ptr<nx::sdk::analytics::Plugin> plugin;
    nx::sdk::Ptr<nx::sdk::analytics::Engine> engine;
};
EngineHandle obtainEngine(int pluginIndex);

/** A password that must never show in a log line. */
inline const std::string& kSecret()
{
    static const std::string secret = "Fz-s3cret-Pw";
    return secret;
}

nx::sdk::Ptr<nx::sdk::DeviceInfo> makeDeviceInfo(const std::string& url,
    const std::string& login = "admin", const std::string& password = kSecret());

nx::sdk::Ptr<nx::sdk::StringMap> makeStringMap(const std::vector<std::pair<std::string, std::string>>& items);

/**
 * Collects every log line while it lives and checks each one as it is written: opened by a
 * "[prefix] " of a source file, no line break or other control byte from outside text inside it,
 * the secret password nowhere.
 */
class CheckedLog
{
public:
    CheckedLog();
    ~CheckedLog();
    CheckedLog(const CheckedLog&) = delete;
    CheckedLog& operator=(const CheckedLog&) = delete;
};

/**
 * Tells the log check about the input about to run: an input that holds the secret password
 * itself may show it in a log line as outside text.
 */
void beginInput(const uint8_t* data, size_t size);

/** The input that runs holds the secret password itself. */
bool inputHoldsSecret();

/** Checks one log line (see CheckedLog); public for the targets that log through other roads. */
void checkLogLine(const std::string& line);

/** The host's handler: checks every packet a device agent hands over and counts them. */
class CheckingHandler: public nx::sdk::analytics::IDeviceAgentHandler
{
public:
    void handleMetadata(nx::sdk::analytics::IMetadataPacket* packet) override;
    size_t packetCount() const { return m_count.load(); }

    /** Event packets must carry this timestamp (the incoming packet's); negative: not checked. */
    void expectEventTimestamp(int64_t timestampUs) { m_eventTimestampUs = timestampUs; }
    /** Object packets must carry this timestamp (the last video frame's); negative: not checked. */
    void expectObjectTimestamp(int64_t timestampUs) { m_objectTimestampUs = timestampUs; }

private:
    std::atomic<size_t> m_count{0};
    std::atomic<int64_t> m_eventTimestampUs{-1};
    std::atomic<int64_t> m_objectTimestampUs{-1};
};

/** Most bytes of one text in a host record (a camera piece is cut to this). */
inline constexpr size_t kMaxHostTextBytes = 4096;
/** Most bytes of an error message: a camera piece, quoted byte by byte, and our own words. */
inline constexpr size_t kMaxHostErrorBytes = 6 * kMaxHostTextBytes + 1024;

/** Checks a text the host receives: valid UTF-8 of at most maxBytes bytes. */
void checkHostText(std::string_view text, size_t maxBytes, std::string_view where);

/** Checks the message of an error the host receives (see kMaxHostErrorBytes). */
void checkHostError(const nx::sdk::Error& error, std::string_view where);

/** Checks a box the host receives: four finite numbers. */
void checkBox(const nx::sdk::analytics::Rect& box, std::string_view where);

/**
 * A camera on loopback that answers every request with what the target's responder says, and
 * counts the requests it has seen.
 */
class LoopbackCamera
{
public:
    struct Request
    {
        std::string target;
        std::string authorization;
    };
    struct Reply
    {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    using Responder = std::function<Reply(const Request&)>;

    explicit LoopbackCamera(Responder responder);
    ~LoopbackCamera();
    LoopbackCamera(const LoopbackCamera&) = delete;
    LoopbackCamera& operator=(const LoopbackCamera&) = delete;

    int port() const;
    size_t requestCount() const;
    void setResponder(Responder responder);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/**
 * A device URL that names the camera's loopback address but that the device-URL reader must
 * refuse (a user part in the authority): an agent made from it has no camera, and nothing it
 * does may reach the tripwire camera at that address.
 */
std::string cameraLessUrl(int tripwirePort);

/** The tripwire: a loopback camera that answers nothing useful and must never be asked. */
LoopbackCamera& tripwire();

/** Fails when the tripwire has seen a request. */
void checkTripwireUntouched(std::string_view afterWhat);

/** Splits data at every occurrence of the separator. */
std::vector<std::string> splitAt(std::string_view data, std::string_view separator);

/** Runs a call on a thread with a small stack, as a host's worker thread may have. */
void runOnSmallStack(const std::function<void()>& call, size_t stackBytes = 1024 * 1024);

} // namespace kx::fuzz
