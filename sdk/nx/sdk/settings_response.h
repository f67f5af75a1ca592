/*
 * Reference-counted containers that carry settings and action outcomes between a plug-in and the
 * host. SettingsResponse holds values, per-setting errors and a model, and ActionResponse holds a
 * message, a URL and two flags. ActiveSettingChangedResponse bundles one of each, while
 * ActiveSettingChangedAction carries the name, model, values and params of the setting that
 * changed. Maps and nested responses are held through Ptr: setters take over a reference, and
 * getters hand back borrowed raw pointers that stay valid only while the owner keeps that Ptr.
 */
#pragma once

#include <string>

#include <nx/sdk/i_string_map.h>
#include <nx/sdk/ptr.h>

namespace nx::sdk {

/** Setting values and the settings model that the host's dialog shows. */
class SettingsResponse: public RefCountable
{
public:
    // Returns null until setValues has run, so callers check before reading; errors() behaves the
    // same way.
    const IStringMap* values() const { return m_values.get(); }
    const IStringMap* errors() const { return m_errors.get(); }
    const std::string& model() const { return m_model; }

    void setValues(Ptr<IStringMap> values) { m_values = std::move(values); }
    void setErrors(Ptr<IStringMap> errors) { m_errors = std::move(errors); }
    void setModel(std::string model) { m_model = std::move(model); }

private:
    Ptr<IStringMap> m_values;
    Ptr<IStringMap> m_errors;
    std::string m_model;
};

/** What the host shows or opens after an action or an active setting. */
class ActionResponse: public RefCountable
{
public:
    const std::string& messageToUser() const { return m_messageToUser; }
    const std::string& actionUrl() const { return m_actionUrl; }
    bool useProxy() const { return m_useProxy; }
    bool useDeviceCredentials() const { return m_useDeviceCredentials; }

    void setMessageToUser(std::string value) { m_messageToUser = std::move(value); }
    void setActionUrl(std::string value) { m_actionUrl = std::move(value); }
    void setUseProxy(bool value) { m_useProxy = value; }
    void setUseDeviceCredentials(bool value) { m_useDeviceCredentials = value; }

private:
    std::string m_messageToUser;
    std::string m_actionUrl;
    bool m_useProxy = false;
    bool m_useDeviceCredentials = false;
};

class ActiveSettingChangedResponse: public RefCountable
{
public:
    // Each part is null until its own setter runs, so either getter may return null independently
    // of the other.
    const SettingsResponse* settingsResponse() const { return m_settingsResponse.get(); }
    const ActionResponse* actionResponse() const { return m_actionResponse.get(); }

    void setSettingsResponse(Ptr<SettingsResponse> value) { m_settingsResponse = std::move(value); }
    void setActionResponse(Ptr<ActionResponse> value) { m_actionResponse = std::move(value); }

private:
    Ptr<SettingsResponse> m_settingsResponse;
    Ptr<ActionResponse> m_actionResponse;
};

/** The host's report that an active setting (a button, say) changed. */
class ActiveSettingChangedAction: public RefCountable
{
public:
    const std::string& activeSettingName() const { return m_activeSettingName; }
    const std::string& settingsModel() const { return m_settingsModel; }
    // Borrowed from the held Ptr; null until setSettingsValues or setParams has run.
    const IStringMap* settingsValues() const { return m_settingsValues.get(); }
    const IStringMap* params() const { return m_params.get(); }

    void setActiveSettingName(std::string value) { m_activeSettingName = std::move(value); }
    void setSettingsModel(std::string value) { m_settingsModel = std::move(value); }
    void setSettingsValues(Ptr<IStringMap> value) { m_settingsValues = std::move(value); }
    void setParams(Ptr<IStringMap> value) { m_params = std::move(value); }

private:
    std::string m_activeSettingName;
    std::string m_settingsModel;
    Ptr<IStringMap> m_settingsValues;
    Ptr<IStringMap> m_params;
};

} // namespace nx::sdk
