/*
 * Defines the packets a device agent builds and hands to the host. Every packet derives from
 * IMetadataPacket, which gives the receiver a kind and a timestamp. Event and object packets hold
 * reference-counted items in the order they were added, and each item carries its own attribute
 * list through AttributeList. A best-shot packet instead names one track and may carry an image.
 * All adders drop null pointers, and index accessors return null outside the range, so a receiver
 * can walk 0..count()-1 without further checks.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nx/sdk/attribute.h>
#include <nx/sdk/ptr.h>
#include <nx/sdk/uuid.h>
#include <nx/sdk/analytics/rect.h>

namespace nx::sdk::analytics {

/** A packet a device agent hands to the host. */
class IMetadataPacket: public RefCountable
{
public:
    // Each concrete packet returns a fixed kind, so a receiver can use it to choose which packet
    // class to cast to.
    enum class Kind { eventMetadata, objectMetadata, bestShot };

    virtual Kind kind() const = 0;
    virtual int64_t timestampUs() const = 0;
};

/** Attributes shared by events and objects. */
class AttributeList
{
public:
    void addAttribute(Ptr<Attribute> attribute)
    {
        // Dropping a null here means every stored attribute is non-null, so attribute() returns
        // null only for an index out of range.
        if (attribute)
            m_attributes.push_back(std::move(attribute));
    }
    // Each element goes through addAttribute, so nulls in the vector are skipped and the count can
    // grow by less than attributes.size().
    void addAttributes(const std::vector<Ptr<Attribute>>& attributes)
    {
        for (const auto& attribute: attributes)
            addAttribute(attribute);
    }
    int attributeCount() const { return static_cast<int>(m_attributes.size()); }
    const Attribute* attribute(int index) const
    {
        // Both ends are checked: with 2 attributes, indexes -1 and 2 give null, while 0 and 1 give
        // the stored items.
        return index >= 0 && index < attributeCount() ? m_attributes[static_cast<size_t>(index)].get() : nullptr;
    }
    const std::vector<Ptr<Attribute>>& attributes() const { return m_attributes; }

private:
    std::vector<Ptr<Attribute>> m_attributes;
};

// One event with its own attributes; a new event is inactive, has confidence 1.0 and holds a
// default-constructed track id.
class EventMetadata: public RefCountable, public AttributeList
{
public:
    const std::string& typeId() const { return m_typeId; }
    float confidence() const { return m_confidence; }
    const std::string& caption() const { return m_caption; }
    const std::string& description() const { return m_description; }
    bool isActive() const { return m_isActive; }
    const Uuid& trackId() const { return m_trackId; }
    const std::string& key() const { return m_key; }

    void setTypeId(std::string value) { m_typeId = std::move(value); }
    void setConfidence(float value) { m_confidence = value; }
    void setCaption(std::string value) { m_caption = std::move(value); }
    void setDescription(std::string value) { m_description = std::move(value); }
    void setIsActive(bool value) { m_isActive = value; }
    void setTrackId(const Uuid& value) { m_trackId = value; }
    void setKey(std::string value) { m_key = std::move(value); }

private:
    std::string m_typeId;
    // Stays at full confidence unless the agent sets another value.
    float m_confidence = 1.0F;
    std::string m_caption;
    std::string m_description;
    bool m_isActive = false;
    Uuid m_trackId;
    std::string m_key;
};

// Events that share one timestamp and one duration; at() returns them in the order addItem stored
// them.
class EventMetadataPacket: public IMetadataPacket
{
public:
    Kind kind() const override { return Kind::eventMetadata; }
    int64_t timestampUs() const override { return m_timestampUs; }
    int64_t durationUs() const { return m_durationUs; }
    int count() const { return static_cast<int>(m_items.size()); }
    const EventMetadata* at(int index) const
    {
        return index >= 0 && index < count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
    }

    void setTimestampUs(int64_t value) { m_timestampUs = value; }
    void setDurationUs(int64_t value) { m_durationUs = value; }
    void addItem(Ptr<EventMetadata> item)
    {
        // A null item is skipped, so count() only counts real events.
        if (item)
            m_items.push_back(std::move(item));
    }

private:
    int64_t m_timestampUs = 0;
    int64_t m_durationUs = 0;
    std::vector<Ptr<EventMetadata>> m_items;
};

// One detected object with its track id and bounding box; confidence is 1.0 until it is set.
class ObjectMetadata: public RefCountable, public AttributeList
{
public:
    const std::string& typeId() const { return m_typeId; }
    float confidence() const { return m_confidence; }
    const Uuid& trackId() const { return m_trackId; }
    const Rect& boundingBox() const { return m_boundingBox; }

    void setTypeId(std::string value) { m_typeId = std::move(value); }
    void setConfidence(float value) { m_confidence = value; }
    void setTrackId(const Uuid& value) { m_trackId = value; }
    void setBoundingBox(const Rect& value) { m_boundingBox = value; }

private:
    std::string m_typeId;
    float m_confidence = 1.0F;
    Uuid m_trackId;
    Rect m_boundingBox;
};

class ObjectMetadataPacket: public IMetadataPacket
{
public:
    Kind kind() const override { return Kind::objectMetadata; }
    int64_t timestampUs() const override { return m_timestampUs; }
    int64_t durationUs() const { return m_durationUs; }
    int count() const { return static_cast<int>(m_items.size()); }
    const ObjectMetadata* at(int index) const
    {
        return index >= 0 && index < count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
    }

    void setTimestampUs(int64_t value) { m_timestampUs = value; }
    void setDurationUs(int64_t value) { m_durationUs = value; }
    void addItem(Ptr<ObjectMetadata> item)
    {
        // A null item is skipped here too, so at() yields null only for a bad index.
        if (item)
            m_items.push_back(std::move(item));
    }

private:
    int64_t m_timestampUs = 0;
    int64_t m_durationUs = 0;
    std::vector<Ptr<ObjectMetadata>> m_items;
};

// The chosen frame of one object track; the image data and its format stay empty until they are
// set.
class ObjectTrackBestShotPacket: public IMetadataPacket
{
public:
    ObjectTrackBestShotPacket() = default;
    // The box defaults to a default-constructed Rect when the caller gives none.
    ObjectTrackBestShotPacket(const Uuid& trackId, int64_t timestampUs, const Rect& boundingBox = Rect()):
        m_trackId(trackId), m_timestampUs(timestampUs), m_boundingBox(boundingBox)
    {
    }

    Kind kind() const override { return Kind::bestShot; }
    int64_t timestampUs() const override { return m_timestampUs; }
    const Uuid& trackId() const { return m_trackId; }
    const Rect& boundingBox() const { return m_boundingBox; }
    const std::vector<char>& imageData() const { return m_imageData; }
    const std::string& imageDataFormat() const { return m_imageDataFormat; }

    void setTrackId(const Uuid& value) { m_trackId = value; }
    void setTimestampUs(int64_t value) { m_timestampUs = value; }
    void setBoundingBox(const Rect& value) { m_boundingBox = value; }
    // Takes the bytes by value and moves them in, so a caller passing std::move avoids any copy of
    // the image.
    void setImageData(std::vector<char> value) { m_imageData = std::move(value); }
    void setImageDataFormat(std::string value) { m_imageDataFormat = std::move(value); }

private:
    Uuid m_trackId;
    int64_t m_timestampUs = 0;
    Rect m_boundingBox;
    std::vector<char> m_imageData;
    std::string m_imageDataFormat;
};

} // namespace nx::sdk::analytics
