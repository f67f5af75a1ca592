/*
 * Loads the plug-in module as a shared library, resolves its createNxPluginByIndex entry point and
 * creates plug-ins from it, handing each one a utility provider when one is given. It also builds
 * the device info and string maps the CLI passes in. PacketRecorder is the handler a device agent
 * delivers metadata to: it converts each packet to JSON, stores it under a mutex and forwards it
 * to an optional listener. The remaining functions turn packets, string maps, errors and settings
 * results into JSON. They also guard parsing against deeply nested text and replace invalid UTF-8
 * before anything is printed.
 */
#include "module_host.h"

#include <cstdio>
#include <exception>

#if defined(_WIN32)
    #include <windows.h>
#else
    #include <dlfcn.h>
#endif

namespace kx::host {

#if defined(_WIN32)
namespace {

/** GetProcAddress's generic function pointer, made a plain generic one so casting it onward is clean. */
void (*procedure(void* handle, const char* name))()
{
    // GetProcAddress returns a FARPROC, and casting it to a plain function pointer lets both
    // symbol() and the entry-point lookup cast it on from one type.
    return reinterpret_cast<void (*)()>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

} // namespace
#endif

using namespace nx::sdk;
using namespace nx::sdk::analytics;

Module::Module(const std::string& path)
{
#if defined(_WIN32)
    // On failure, m_error names the path and m_create stays null, so isLoaded() is false.
    m_handle = LoadLibraryA(path.c_str());
    if (!m_handle)
    {
        m_error = "Cannot load " + path;
        return;
    }
    m_create = reinterpret_cast<CreateFunction>(procedure(m_handle, "createNxPluginByIndex"));
#else
    // RTLD_NOW resolves every undefined symbol at load time, so a module missing a dependency
    // fails here and not at a later call. RTLD_LOCAL keeps the module's symbols out of the global
    // lookup scope.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
    {
        // dlerror can return null, so the generic message is the fallback.
        const char* text = dlerror();
        m_error = text ? text : ("Cannot load " + path);
        return;
    }
    m_create = reinterpret_cast<CreateFunction>(dlsym(m_handle, "createNxPluginByIndex"));
#endif
    // The handle stays open even without the entry point. isLoaded() needs both the handle and the
    // entry point, so such a module still reports as not loaded.
    if (!m_create)
        m_error = "The module exports no createNxPluginByIndex";
}

Module::~Module()
{
    // The module stays loaded until the process ends, as in the host: its TLS library and
    // static objects must outlive every object it handed out.
}

// Returns null when there is no entry point, or when the entry point returns null for an index.
// listPlugins relies on that null to find the end of the plug-in list. The utility provider is set
// only when both it and the plug-in exist.
Ptr<Plugin> Module::createPlugin(int index, const Ptr<IUtilityProvider>& utilityProvider) const
{
    if (!m_create)
        return nullptr;
    Ptr<Plugin> plugin(m_create(index));
    if (plugin && utilityProvider)
        plugin->setUtilityProvider(utilityProvider);
    return plugin;
}

// Returns null when the module never loaded; otherwise it returns whatever the platform lookup
// gives, which is null for an absent name.
void* Module::symbol(const char* name) const
{
    if (!m_handle)
        return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void*>(procedure(m_handle, name));
#else
    return dlsym(m_handle, name);
#endif
}

// Every call gives the same fixed id and name; only the address, vendor, model and credentials
// come from the description.
Ptr<DeviceInfo> makeDeviceInfo(const CameraDescription& camera)
{
    auto info = makeRefCounted<DeviceInfo>();
    info->setId("camera-1");
    info->setName("camera");
    info->setUrl(camera.url);
    info->setVendor(camera.vendor);
    info->setModel(camera.model);
    info->setLogin(camera.login);
    info->setPassword(camera.password);
    return info;
}

// A non-object gives an empty map. String values go in without quotes, while any other value goes
// in as its JSON text: true becomes "true", 5 becomes "5" and {"a":1} becomes {"a":1}.
Ptr<StringMap> makeStringMap(const nlohmann::json& values)
{
    auto map = makeRefCounted<StringMap>();
    if (!values.is_object())
        return map;
    for (const auto& [key, value]: values.items())
        map->addItem(key, value.is_string() ? value.get<std::string>() : value.dump());
    return map;
}

// A null packet is ignored.
void PacketRecorder::handleMetadata(IMetadataPacket* packet)
{
    if (!packet)
        return;
    // Called from the module: nothing may be thrown back into it.
    try
    {
        // The conversion and the append happen inside the try block, so a throw from either one
        // loses only this packet.
        nlohmann::json json = toJson(*packet);
        Listener listener;
        {
            // The listener is copied under the lock and called after the lock is released. A
            // listener that calls packets() or clear() therefore does not block on this same
            // non-recursive mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_packets.push_back(json);
            listener = m_listener;
        }
        if (listener)
            listener(json);
    }
    catch (const std::exception& e)
    {
        // A lost packet is reported only on standard error; the recorder and the agent carry on.
        std::fprintf(stderr, "host: a packet was lost: %s\n", e.what());
    }
    catch (...)
    {
        std::fprintf(stderr, "host: a packet was lost\n");
    }
}

// Returns a copy taken under the lock, so the caller can read it while packets keep arriving.
std::vector<nlohmann::json> PacketRecorder::packets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packets;
}

void PacketRecorder::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_packets.clear();
}

namespace {

// Bounds how deeply nested text parseOrText will parse; anything deeper is kept as a string.
constexpr int kMaxJsonDepth = 512;

/** Counts brackets outside strings. */
bool nestsDeeperThan(std::string_view text, int limit)
{
    // Counts depth with a single forward scan. Brackets inside strings do not count, and a
    // backslash skips the next character, so an escaped quote does not end the string. For
    // example, "[[1]]" with a limit of 1 reaches depth 2 and returns true. Unmatched closing
    // brackets can drive depth below zero; the value is only ever compared against the limit.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > limit)
                return true;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

/** The byte range allowed after a UTF-8 lead byte, and the sequence's length (0: not a lead). */
struct Utf8Lead
{
    // The length of the whole sequence, lead byte included: 0 marks a byte that cannot start a
    // sequence.
    size_t bytes;
    // Only the second byte has a narrowed range; every later byte must lie in 0x80 to 0xBF.
    unsigned char secondMin;
    unsigned char secondMax;
};

// Follows the standard UTF-8 lead-byte table. The bytes 0x80 to 0xC1 (continuation bytes and
// overlong two-byte leads) and 0xF5 to 0xFF all return length 0.
Utf8Lead utf8Lead(unsigned char byte)
{
    if (byte < 0x80) return {1, 0, 0};
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF}; //< No overlong forms.
    if (byte == 0xED) return {3, 0x80, 0x9F}; //< No surrogates.
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F}; //< Nothing above U+10FFFF.
    return {0, 0, 0};
}

/** How many bytes at text[i] begin a sequence as valid UTF-8 (the whole length when it is complete). */
size_t validUtf8Prefix(std::string_view text, size_t i, const Utf8Lead& lead)
{
    // k starts at 1 to count the lead byte, and stops at the first out-of-range byte or at the end
    // of the text. For example, with "\xE2\x82" at the end of the text, 0x82 is in range, then the
    // text runs out, so the result is 2 rather than 3. For "\xC3(", the "(" is out of range, so
    // the result is 1.
    size_t k = 1;
    for (; k < lead.bytes && i + k < text.size(); ++k)
    {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        const unsigned char min = k == 1 ? lead.secondMin : 0x80;
        const unsigned char max = k == 1 ? lead.secondMax : 0xBF;
        if (byte < min || byte > max)
            break;
    }
    return k;
}

/** The length of the valid UTF-8 sequence at text[i], or 0. */
size_t utf8SequenceBytes(std::string_view text, size_t i)
{
    const Utf8Lead lead = utf8Lead(static_cast<unsigned char>(text[i]));
    if (lead.bytes == 0)
        return 0;
    // A sequence that is cut off or interrupted counts as invalid as a whole, even though part of
    // it was valid.
    return validUtf8Prefix(text, i, lead) == lead.bytes ? lead.bytes : 0;
}

/** The bytes one U+FFFD stands for at text[i]: a lead with its valid continuation, else one. */
size_t invalidUtf8Bytes(std::string_view text, size_t i)
{
    // Never returns 0, because validUtf8Prefix returns at least 1. This guarantees that validUtf8
    // always moves forward.
    const Utf8Lead lead = utf8Lead(static_cast<unsigned char>(text[i]));
    return lead.bytes == 0 ? 1 : validUtf8Prefix(text, i, lead);
}

nlohmann::json toJson(const Rect& box)
{
    // The four fields of the box, under fixed JSON names.
    return {{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}};
}

nlohmann::json attributesToJson(const AttributeList& list)
{
    // Starts as an empty array, so an event or object without attributes still prints [] rather
    // than null.
    nlohmann::json attributes = nlohmann::json::array();
    for (const auto& attribute: list.attributes())
    {
        attributes.push_back({{"name", attribute->name()}, {"value", attribute->value()},
            {"confidence", attribute->confidence()}});
    }
    return attributes;
}

} // namespace

// The timestamp is written for every packet. The kind decides which concrete type the packet is
// cast to and which fields follow; a kind outside the three cases below gets only its timestamp.
nlohmann::json toJson(const IMetadataPacket& packet)
{
    nlohmann::json json;
    json["timestampUs"] = packet.timestampUs();
    switch (packet.kind())
    {
        case IMetadataPacket::Kind::eventMetadata:
        {
            const auto& events = static_cast<const EventMetadataPacket&>(packet);
            json["packet"] = "event";
            json["durationUs"] = events.durationUs();
            json["events"] = nlohmann::json::array();
            for (int i = 0; i < events.count(); ++i)
            {
                const EventMetadata* event = events.at(i);
                // The track id is printed as its text form, so a packet's events can be matched by
                // track across lines.
                json["events"].push_back({{"typeId", event->typeId()}, {"caption", event->caption()},
                    {"description", event->description()}, {"isActive", event->isActive()},
                    {"confidence", event->confidence()}, {"trackId", event->trackId().toString()},
                    {"attributes", attributesToJson(*event)}});
            }
            break;
        }
        case IMetadataPacket::Kind::objectMetadata:
        {
            const auto& objects = static_cast<const ObjectMetadataPacket&>(packet);
            json["packet"] = "object";
            json["durationUs"] = objects.durationUs();
            json["objects"] = nlohmann::json::array();
            for (int i = 0; i < objects.count(); ++i)
            {
                const ObjectMetadata* object = objects.at(i);
                json["objects"].push_back({{"typeId", object->typeId()},
                    {"confidence", object->confidence()}, {"trackId", object->trackId().toString()},
                    {"box", toJson(object->boundingBox())}, {"attributes", attributesToJson(*object)}});
            }
            break;
        }
        case IMetadataPacket::Kind::bestShot:
        {
            const auto& bestShot = static_cast<const ObjectTrackBestShotPacket&>(packet);
            json["packet"] = "bestShot";
            json["trackId"] = bestShot.trackId().toString();
            json["box"] = toJson(bestShot.boundingBox());
            json["imageFormat"] = bestShot.imageDataFormat();
            // Only the image's byte count is printed; the image bytes themselves never enter the
            // JSON.
            json["imageSize"] = bestShot.imageData().size();
            break;
        }
    }
    return json;
}

// A null map gives {}, and a null key or value becomes an empty string. If a key repeats, its last
// value wins.
nlohmann::json toJson(const IStringMap* map)
{
    nlohmann::json json = nlohmann::json::object();
    if (!map)
        return json;
    for (int i = 0; i < map->count(); ++i)
    {
        const char* key = map->key(i);
        const char* value = map->value(i);
        json[key ? key : ""] = value ? value : "";
    }
    return json;
}

nlohmann::json toJson(const Error& error)
{
    // The error code is printed as its integer value.
    return {{"code", static_cast<int>(error.errorCode)}, {"message", error.errorMessage}};
}

nlohmann::json parseOrText(const std::string& text)
{
    // Writing JSON recurses once per level: text nested deeper stays text.
    if (nestsDeeperThan(text, kMaxJsonDepth))
        return text;
    // Parses without exceptions: text that is not JSON, such as "abc", comes back unchanged as a
    // JSON string, while "{\"a\":1}" comes back as an object.
    auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions*/ false);
    if (parsed.is_discarded())
        return text;
    return parsed;
}

// Copies each valid sequence unchanged and replaces each invalid stretch with one U+FFFD. For
// example, "a\xE2\x82" becomes "a" followed by a single U+FFFD, because the cut-off pair is one
// invalid stretch.
std::string validUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        const size_t bytes = utf8SequenceBytes(text, i);
        if (bytes > 0)
        {
            out.append(text.data() + i, bytes);
            i += bytes;
            continue;
        }
        // The three-byte UTF-8 encoding of U+FFFD.
        out += "\xEF\xBF\xBD";
        i += invalidUtf8Bytes(text, i);
    }
    return out;
}

std::string jsonText(const nlohmann::json& json)
{
    return json.dump(-1, ' ', /*ensure_ascii*/ false, nlohmann::json::error_handler_t::replace);
}

/** Values and model; errors only when the answer carries them, as a call with a failed rule does. */
static nlohmann::json settingsResponseToJson(const nx::sdk::SettingsResponse& response)
{
    // The model goes through parseOrText, so a JSON model prints as an object and any other text
    // prints as a string.
    nlohmann::json json = {{"values", toJson(response.values())}, {"model", parseOrText(response.model())}};
    if (response.errors())
        json["errors"] = toJson(response.errors());
    return json;
}

// "error" appears only on failure, but the response is read either way. A null response prints as
// "response": null, so the line always has that key.
nlohmann::json settingsResultToJson(const SettingsResult& result)
{
    nlohmann::json json;
    json["ok"] = result.isOk();
    if (!result.isOk())
        json["error"] = toJson(result.error());
    const auto& response = result.value();
    if (!response)
    {
        json["response"] = nullptr;
        return json;
    }
    json["response"] = settingsResponseToJson(*response);
    return json;
}

// "settings" and "action" are each either an object or null, so a reader can always find both
// keys.
nlohmann::json activeSettingResultToJson(const ActiveSettingResult& result)
{
    nlohmann::json json;
    json["ok"] = result.isOk();
    if (!result.isOk())
        json["error"] = toJson(result.error());
    const auto& response = result.value();
    if (!response)
    {
        json["response"] = nullptr;
        return json;
    }
    nlohmann::json body;
    if (const auto* settings = response->settingsResponse())
        body["settings"] = settingsResponseToJson(*settings);
    else
        body["settings"] = nullptr;
    if (const auto* action = response->actionResponse())
        body["action"] = {{"messageToUser", action->messageToUser()}, {"actionUrl", action->actionUrl()}};
    else
        body["action"] = nullptr;
    json["response"] = body;
    return json;
}

} // namespace kx::host
