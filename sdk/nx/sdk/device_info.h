/*
 * Declares the host's camera record as an abstract interface of C-string getters, and a concrete
 * DeviceInfo that keeps each field as a std::string behind a setter. It also declares the
 * interface of host services given to a plug-in. The DeviceInfo getters return pointers into its
 * own strings, so a caller must not keep a pointer past the next setter call for that field, or
 * past the object's last reference.
 */
#pragma once

#include <string>

#include <nx/sdk/ptr.h>

namespace nx::sdk {

/** The host's record of one camera. */
class IDeviceInfo: public RefCountable
{
public:
    virtual const char* id() const = 0;
    virtual const char* url() const = 0;
    virtual const char* vendor() const = 0;
    virtual const char* model() const = 0;
    virtual const char* name() const = 0;
    virtual const char* login() const = 0;
    virtual const char* password() const = 0;
    virtual int channelNumber() const = 0;
};

class DeviceInfo: public IDeviceInfo
{
public:
    const char* id() const override { return m_id.c_str(); }
    const char* url() const override { return m_url.c_str(); }
    const char* vendor() const override { return m_vendor.c_str(); }
    const char* model() const override { return m_model.c_str(); }
    const char* name() const override { return m_name.c_str(); }
    const char* login() const override { return m_login.c_str(); }
    const char* password() const override { return m_password.c_str(); }
    int channelNumber() const override { return m_channelNumber; }

    void setId(std::string value) { m_id = std::move(value); }
    void setUrl(std::string value) { m_url = std::move(value); }
    void setVendor(std::string value) { m_vendor = std::move(value); }
    void setModel(std::string value) { m_model = std::move(value); }
    void setName(std::string value) { m_name = std::move(value); }
    void setLogin(std::string value) { m_login = std::move(value); }
    void setPassword(std::string value) { m_password = std::move(value); }
    void setChannelNumber(int value) { m_channelNumber = value; }

private:
    std::string m_id;
    std::string m_url;
    std::string m_vendor;
    std::string m_model;
    std::string m_name;
    std::string m_login;
    std::string m_password;
    // Stays zero when setChannelNumber is never called. String fields that were never set return
    // an empty C string, not null, since c_str of an empty std::string is "".
    int m_channelNumber = 0;
};

/** Services the host offers to a plug-in; it may be absent. */
class IUtilityProvider: public RefCountable
{
public:
    virtual std::string serverSdkVersion() const = 0;
    virtual std::string homeDir() const = 0;
};

} // namespace nx::sdk
