/*
 * Shared checks and fixtures for the fuzz targets, where every broken invariant goes through fail,
 * which prints the offending text escaped and aborts so the engine keeps the input. beginInput
 * must run first for each input, because the log-line and header checks excuse the password only
 * when that input itself contains it. CheckedLog routes every debug line through checkLogLine. The
 * host-facing checkers bound text size, require well-formed UTF-8 and finite numbers in metadata
 * packets. LoopbackCamera serves answers from a responder on its own thread, and the
 * never-destroyed tripwire instance counts any request that reaches it.
 */
#include "fuzz_support.h"

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <httplib.h>

#include <nx/kit/debug.h>
#include <nx/sdk/analytics/metadata_packets.h>

extern "C" nx::sdk::analytics::Plugin* createNxPluginByIndex(int instanceIndex);

namespace kx::fuzz {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

// Keeps printable ASCII as is and writes every other byte as \xNN; a backslash is escaped too, so
// each \x in the output stands for one escaped byte, and only the first 300 bytes are shown.
std::string printable(std::string_view text)
{
    constexpr size_t kShown = 300;
    std::string result;
    for (const char c: text.substr(0, kShown))
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\')
        {
            result += c;
        }
        else
        {
            char escaped[8];
            // "\xNN" takes 4 characters plus the terminator, which fits in 8.
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            result += escaped;
        }
    }
    if (text.size() > kShown)
        result += "...(" + std::to_string(text.size()) + " bytes)";
    return result;
}

} // namespace

// The stream is flushed before abort, which does not flush stdio streams itself.
void fail(std::string_view what, std::string_view detail)
{
    std::fprintf(stderr, "\n==FUZZ INVARIANT== %.*s\n  %s\n", static_cast<int>(what.size()), what.data(),
        printable(detail).c_str());
    std::fflush(stderr);
    std::abort();
}

EngineHandle obtainEngine(int pluginIndex)
{
    EngineHandle handle;
    // The host takes over the reference the entry point returns.
    handle.plugin = Ptr<Plugin>(createNxPluginByIndex(pluginIndex));
    // A null plug-in for the index fails at once rather than crashing later on a null dereference.
    if (!handle.plugin)
        fail("no plug-in for index", std::to_string(pluginIndex));
    auto engine = handle.plugin->createEngine();
    // Both a failed result and a successful result holding a null engine count as failure.
    if (!engine.isOk() || !engine.value())
        fail("no engine for plug-in", std::to_string(pluginIndex));
    handle.engine = engine.value();
    return handle;
}

// Id, name, vendor and model are fixed, so the inputs vary only the URL, login and password.
Ptr<DeviceInfo> makeDeviceInfo(const std::string& url, const std::string& login, const std::string& password)
{
    auto info = makeRefCounted<DeviceInfo>();
    info->setId("fuzz-camera");
    info->setName("camera");
    info->setUrl(url);
    info->setVendor("Kalmero Inc");
    info->setModel("KX-1000");
    info->setLogin(login);
    info->setPassword(password);
    return info;
}

Ptr<StringMap> makeStringMap(const std::vector<std::pair<std::string, std::string>>& items)
{
    auto map = makeRefCounted<StringMap>();
    for (const auto& [key, value]: items)
        map->addItem(key, value);
    return map;
}

namespace {

// Atomic so that log sinks and handlers running on other threads read the value set for the
// current input.
std::atomic<bool> holdsSecret{false};

} // namespace

// If the input itself contains the password, a password in output may only echo the input, so the
// password checks are off until the next call.
void beginInput(const uint8_t* data, size_t size)
{
    holdsSecret = std::string_view(reinterpret_cast<const char*>(data), size).find(kSecret())
        != std::string_view::npos;
}

bool inputHoldsSecret()
{
    return holdsSecret.load();
}

// A line must open with '[', a name of one or more letters, digits or underscores, then "] ". For
// example, "[device_agent] up" passes, but "[] up" fails because close < 2, and "[a.b] up" fails
// because of the '.'.
void checkLogLine(const std::string& line)
{
    // "[file_name] ": a line that does not open like this was started by outside text.
    const auto close = line.find("] ");
    if (line.empty() || line.front() != '[' || close == std::string::npos || close < 2)
        fail("log line not opened by its source file", line);
    for (size_t i = 1; i < close; ++i)
    {
        const char c = line[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            fail("log line not opened by its source file", line);
    }
    for (const char c: line)
    {
        const auto byte = static_cast<unsigned char>(c);
        // Tab and every other byte below 0x20 fail, as does 0x7F; bytes of 0x80 and above pass
        // here.
        if (byte < 0x20 || byte == 0x7F)
            fail("control byte or line break in a log line", line);
    }
    if (!inputHoldsSecret() && line.find(kSecret()) != std::string::npos)
        fail("password in a log line", line);
}

// Whether to echo is read from the environment once, on the first construction.
CheckedLog::CheckedLog()
{
    // KX_FUZZ_ECHO_LOG=1 also prints every line (to see what an input does).
    static const bool echo = std::getenv("KX_FUZZ_ECHO_LOG") != nullptr;
    nx::kit::debug::setLogSink(
        [](const std::string& line)
        {
            if (echo)
                std::fprintf(stderr, "%s\n", line.c_str());
            checkLogLine(line);
        });
}

// After destruction no further lines reach the checking sink.
CheckedLog::~CheckedLog()
{
    nx::kit::debug::disableOutput();
}

namespace {

/** Well-formed UTF-8 as the Unicode standard's table 3-7 gives it, read on its own here. */
bool isWellFormedUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size())
    {
        // Positions past the end read as 0, which is below every allowed continuation byte, so a
        // truncated sequence fails the range check.
        const auto byte = [&](size_t at) { return at < text.size() ? static_cast<unsigned char>(text[at]) : 0; };
        const unsigned lead = byte(i);
        size_t length = 1;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        // The lead byte fixes the length and the allowed range of the second byte only. E0 80 80
        // fails because after E0 the second byte must be at least A0, and ED A0 80 fails because
        // after ED it must be at most 9F. C0, C1 and F5 to FF fall to the final else.
        if (lead <= 0x7F)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead == 0xE0)
            length = 3, low = 0xA0;
        else if (lead == 0xED)
            length = 3, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF)
            length = 3;
        else if (lead == 0xF0)
            length = 4, low = 0x90;
        else if (lead == 0xF4)
            length = 4, high = 0x8F;
        else if (lead >= 0xF1 && lead <= 0xF3)
            length = 4;
        else
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            const unsigned next = byte(i + k);
            // Bytes after the second must lie in 80 to BF.
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

// Size is checked before encoding, and 'where' prefixes the message so a failure names the field.
void checkHostText(std::string_view text, size_t maxBytes, std::string_view where)
{
    if (text.size() > maxBytes)
        fail(std::string(where) + ": text handed to the host over its cap of " + std::to_string(maxBytes)
            + " bytes: " + std::to_string(text.size()), text);
    if (!isWellFormedUtf8(text))
        fail(std::string(where) + ": text handed to the host is not valid UTF-8", text);
}

void checkHostError(const Error& error, std::string_view where)
{
    // Error messages have their own cap, kMaxHostErrorBytes, not the general text cap.
    checkHostText(error.errorMessage, kMaxHostErrorBytes, std::string(where) + " error message");
}

void checkBox(const Rect& box, std::string_view where)
{
    // Only finiteness is checked: NaN or infinity fails, while negative or above-one coordinates
    // pass.
    for (const float value: {box.x, box.y, box.width, box.height})
    {
        if (!std::isfinite(value))
        {
            fail("box the host receives is not finite", std::string(where) + " x=" + std::to_string(box.x)
                + " y=" + std::to_string(box.y) + " w=" + std::to_string(box.width) + " h="
                + std::to_string(box.height));
        }
    }
}

namespace {

void checkAttributes(const AttributeList& list, const std::string& where)
{
    for (const auto& attribute: list.attributes())
    {
        checkHostText(attribute->name(), kMaxHostTextBytes, where + " attribute name");
        checkHostText(attribute->value(), kMaxHostTextBytes, where + " attribute " + attribute->name());
    }
}

} // namespace

void CheckingHandler::handleMetadata(IMetadataPacket* packet)
{
    // A null packet is counted before the check fails.
    ++m_count;
    if (!packet)
        fail("null packet handed to the host");
    switch (packet->kind())
    {
        case IMetadataPacket::Kind::objectMetadata:
        {
            const auto& objects = static_cast<const ObjectMetadataPacket&>(*packet);
            // A negative expected timestamp turns the stamp check off.
            if (m_objectTimestampUs >= 0 && objects.timestampUs() != m_objectTimestampUs)
                fail("object packet not stamped with the last video frame", std::to_string(objects.timestampUs()));
            for (int i = 0; i < objects.count(); ++i)
            {
                const auto* object = objects.at(i);
                if (!object)
                    fail("null object in an object packet");
                checkHostText(object->typeId(), kMaxHostTextBytes, "object type");
                checkBox(object->boundingBox(), "object " + object->typeId());
                checkAttributes(*object, "object");
                if (!std::isfinite(object->confidence()))
                    fail("object confidence not finite", object->typeId());
            }
            break;
        }
        // For a best shot, only the box is checked.
        case IMetadataPacket::Kind::bestShot:
            checkBox(static_cast<const ObjectTrackBestShotPacket&>(*packet).boundingBox(), "best shot");
            break;
        case IMetadataPacket::Kind::eventMetadata:
        {
            const auto& events = static_cast<const EventMetadataPacket&>(*packet);
            if (m_eventTimestampUs >= 0 && events.timestampUs() != m_eventTimestampUs)
                fail("event packet not stamped with its metadata packet", std::to_string(events.timestampUs()));
            for (int i = 0; i < events.count(); ++i)
            {
                if (!events.at(i))
                    fail("null event in an event packet");
                const EventMetadata& event = *events.at(i);
                // Type id, caption, description and key each face the same cap and UTF-8 check.
                for (const std::string* text: {&event.typeId(), &event.caption(), &event.description(), &event.key()})
                    checkHostText(*text, kMaxHostTextBytes, "event");
                checkAttributes(event, "event");
                if (!std::isfinite(events.at(i)->confidence()))
                    fail("event confidence not finite", events.at(i)->typeId());
            }
            break;
        }
    }
}

// ------------------------------------------------------------------------------------------------

struct LoopbackCamera::Impl
{
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Incremented on the server thread and read from the fuzzing thread, hence atomic.
    std::atomic<size_t> requests{0};
    // Guards the responder, so setResponder never replaces it while the server thread is calling
    // it.
    std::mutex mutex;
    Responder responder;
};

// Every GET path matches ".*". The request is counted before the responder runs, so a request
// counts even when no responder is set.
LoopbackCamera::LoopbackCamera(Responder responder): m_impl(std::make_unique<Impl>())
{
    m_impl->responder = std::move(responder);
    auto* impl = m_impl.get();
    impl->server.Get(".*",
        [impl](const httplib::Request& request, httplib::Response& response)
        {
            ++impl->requests;
            Request seen{request.target, request.get_header_value("Authorization")};
            Reply reply;
            {
                std::lock_guard<std::mutex> lock(impl->mutex);
                if (impl->responder)
                    reply = impl->responder(seen);
            }
            response.status = reply.status;
            for (const auto& [name, value]: reply.headers)
                response.headers.emplace(name, value);
            response.set_content(reply.body, "text/plain");
        });
    // Binds to a free loopback port; a port of 0 or below means binding failed.
    impl->port = impl->server.bind_to_any_port("127.0.0.1");
    if (impl->port <= 0)
        fail("loopback camera could not bind");
    impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    // Waits until the server is listening, so a caller of port() never connects before it.
    while (!impl->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackCamera::~LoopbackCamera()
{
    // stop makes listen_after_bind return; only then can join finish.
    m_impl->server.stop();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

int LoopbackCamera::port() const
{
    return m_impl->port;
}

size_t LoopbackCamera::requestCount() const
{
    return m_impl->requests.load();
}

void LoopbackCamera::setResponder(Responder responder)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->responder = std::move(responder);
}

std::string cameraLessUrl(int tripwirePort)
{
    return "http://admin@127.0.0.1:" + std::to_string(tripwirePort) + "/?channel=1";
}

LoopbackCamera& tripwire()
{
    // Never destroyed: its server thread must outlive every agent the targets keep.
    static auto* camera = new LoopbackCamera(
        [](const LoopbackCamera::Request&) { return LoopbackCamera::Reply{200, "enableFlag=1\n", {}}; });
    return *camera;
}

void checkTripwireUntouched(std::string_view afterWhat)
{
    // The request count is never reset, so any request since the tripwire was created fails here.
    if (tripwire().requestCount() != 0)
        fail("a request reached a camera from a camera-less agent", afterWhat);
}

// Always returns at least one part, so parts[0] is always valid. "a--b--" split at "--" gives "a",
// "b" and "". Empty data gives one empty part. An empty separator gives the whole data as one
// part.
std::vector<std::string> splitAt(std::string_view data, std::string_view separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const auto at = separator.empty() ? std::string_view::npos : data.find(separator, start);
        if (at == std::string_view::npos)
        {
            parts.emplace_back(data.substr(start));
            return parts;
        }
        parts.emplace_back(data.substr(start, at - start));
        start = at + separator.size();
    }
}

namespace {

void* runCall(void* argument)
{
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
}

} // namespace

void runOnSmallStack(const std::function<void()>& call, size_t stackBytes)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    // Passing the address of call works because pthread_join waits for the thread before call goes
    // out of scope.
    const int created = pthread_create(&thread, &attributes, &runCall,
        const_cast<void*>(static_cast<const void*>(&call)));
    pthread_attr_destroy(&attributes);
    // If the thread cannot be created, the call still runs, on the current thread's stack.
    if (created != 0)
    {
        call();
        return;
    }
    pthread_join(thread, nullptr);
}

} // namespace kx::fuzz
