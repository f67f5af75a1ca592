#include "module_host.h"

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
    return reinterpret_cast<void (*)()>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

} // namespace
#endif

using namespace nx::sdk;
using namespace nx::sdk::analytics;

Module::Module(const std::string& path)
{
#if defined(_WIN32)
    m_handle = LoadLibraryA(path.c_str());
    if (!m_handle)
    {
        m_error = "Cannot load " + path;
        return;
    }
    m_create = reinterpret_cast<CreateFunction>(procedure(m_handle, "createNxPluginByIndex"));
#else
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
    {
        const char* text = dlerror();
        m_error = text ? text : ("Cannot load " + path);
        return;
    }
    m_create = reinterpret_cast<CreateFunction>(dlsym(m_handle, "createNxPluginByIndex"));
#endif
    if (!m_create)
        m_error = "The module exports no createNxPluginByIndex";
}

Module::~Module()
{
    // The module stays loaded until the process ends, as in the host: its TLS library and
    // static objects must outlive every object it handed out.
}

Ptr<Plugin> Module::createPlugin(int index) const
{
    if (!m_create)
        return nullptr;
    return Ptr<Plugin>(m_create(index));
}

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

Ptr<StringMap> makeStringMap(const nlohmann::json& values)
{
    auto map = makeRefCounted<StringMap>();
    if (!values.is_object())
        return map;
    for (const auto& [key, value]: values.items())
        map->addItem(key, value.is_string() ? value.get<std::string>() : value.dump());
    return map;
}

void PacketRecorder::handleMetadata(IMetadataPacket* packet)
{
    if (!packet)
        return;
    nlohmann::json json = toJson(*packet);
    Listener listener;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_packets.push_back(json);
        listener = m_listener;
    }
    if (listener)
        listener(json);
}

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

nlohmann::json toJson(const Rect& box)
{
    return {{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}};
}

nlohmann::json attributesToJson(const AttributeList& list)
{
    nlohmann::json attributes = nlohmann::json::array();
    for (const auto& attribute: list.attributes())
    {
        attributes.push_back({{"name", attribute->name()}, {"value", attribute->value()},
            {"confidence", attribute->confidence()}});
    }
    return attributes;
}

} // namespace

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
            json["imageSize"] = bestShot.imageData().size();
            break;
        }
    }
    return json;
}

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
    return {{"code", static_cast<int>(error.errorCode)}, {"message", error.errorMessage}};
}

nlohmann::json parseOrText(const std::string& text)
{
    auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions*/ false);
    if (parsed.is_discarded())
        return text;
    return parsed;
}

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
    json["response"] = {{"values", toJson(response->values())}, {"model", parseOrText(response->model())}};
    return json;
}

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
        body["settings"] = {{"values", toJson(settings->values())}, {"model", parseOrText(settings->model())}};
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
