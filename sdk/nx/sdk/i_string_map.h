#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nx/sdk/ptr.h>

namespace nx::sdk {

/** Read-only view of a string map, read by index. A key or value may be null. */
class IStringMap: public RefCountable
{
public:
    virtual int count() const = 0;
    virtual const char* key(int index) const = 0;
    virtual const char* value(int index) const = 0;

    /** The value of the last item with this key, or null. */
    const char* value(const char* key) const
    {
        if (!key)
            return nullptr;
        for (int i = count() - 1; i >= 0; --i)
        {
            const char* k = this->key(i);
            if (k && std::string(k) == key)
                return value(i);
        }
        return nullptr;
    }
};

/** Keeps insertion order and may hold a repeated key. */
class StringMap: public IStringMap
{
public:
    int count() const override { return static_cast<int>(m_items.size()); }

    const char* key(int index) const override
    {
        return inRange(index) ? m_items[static_cast<size_t>(index)].first.c_str() : nullptr;
    }

    const char* value(int index) const override
    {
        return inRange(index) ? m_items[static_cast<size_t>(index)].second.c_str() : nullptr;
    }

    using IStringMap::value;

    /** Replaces the value of an existing key, else appends. */
    void setItem(const std::string& key, const std::string& value)
    {
        for (auto& item: m_items)
        {
            if (item.first == key)
            {
                item.second = value;
                return;
            }
        }
        m_items.emplace_back(key, value);
    }

    /** Appends, even when the key is already there. */
    void addItem(const std::string& key, const std::string& value) { m_items.emplace_back(key, value); }

    void clear() { m_items.clear(); }

private:
    bool inRange(int index) const { return index >= 0 && index < count(); }

    std::vector<std::pair<std::string, std::string>> m_items;
};

} // namespace nx::sdk
