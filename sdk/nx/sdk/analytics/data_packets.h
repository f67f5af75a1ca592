#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nx/sdk/ptr.h>

namespace nx::sdk::analytics {

/** A packet the host pushes into a device agent. */
class IDataPacket: public RefCountable
{
public:
    enum class Kind { compressedVideo, customMetadata, other };

    virtual Kind kind() const = 0;
    virtual int64_t timestampUs() const = 0;
};

/** A compressed video frame; the plug-ins only read its timestamp. */
class CompressedVideoPacket: public IDataPacket
{
public:
    explicit CompressedVideoPacket(int64_t timestampUs = 0): m_timestampUs(timestampUs) {}

    Kind kind() const override { return Kind::compressedVideo; }
    int64_t timestampUs() const override { return m_timestampUs; }
    void setTimestampUs(int64_t value) { m_timestampUs = value; }

private:
    int64_t m_timestampUs = 0;
};

/** Metadata from the camera's stream; the data may be null and need not end with a zero. */
class CustomMetadataPacket: public IDataPacket
{
public:
    CustomMetadataPacket() = default;
    CustomMetadataPacket(std::string codec, std::vector<char> data, int64_t timestampUs):
        m_codec(std::move(codec)), m_data(std::move(data)), m_hasData(true), m_timestampUs(timestampUs)
    {
    }

    Kind kind() const override { return Kind::customMetadata; }
    int64_t timestampUs() const override { return m_timestampUs; }
    const std::string& codec() const { return m_codec; }

    /** Null when the packet carries no data. */
    const char* data() const { return m_hasData ? m_data.data() : nullptr; }
    int dataSize() const { return m_hasData ? static_cast<int>(m_data.size()) : 0; }

    void setData(std::vector<char> data)
    {
        m_data = std::move(data);
        m_hasData = true;
    }
    void setTimestampUs(int64_t value) { m_timestampUs = value; }

private:
    std::string m_codec;
    std::vector<char> m_data;
    bool m_hasData = false;
    int64_t m_timestampUs = 0;
};

} // namespace nx::sdk::analytics
