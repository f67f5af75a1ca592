#pragma once

// The JSON value type of the kit: reading wraps a full parser, writing is our own
// (keys in byte order, ", " between items, ": " after keys, numbers as "%.17g" in the C locale).

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nx::kit::detail::json11 {

class Json
{
public:
    enum Type { NUL, NUMBER, BOOL, STRING, ARRAY, OBJECT };

    using array = std::vector<Json>;
    using object = std::map<std::string, Json>;

    Json() noexcept;
    Json(std::nullptr_t) noexcept;
    Json(double value);
    Json(int value);
    Json(bool value);
    Json(const std::string& value);
    Json(std::string&& value);
    Json(const char* value);
    Json(const array& values);
    Json(array&& values);
    Json(const object& values);
    Json(object&& values);

    // No implicit conversion from pointers other than const char*.
    Json(void*) = delete;

    Type type() const { return m_type; }
    bool is_null() const { return m_type == NUL; }
    bool is_number() const { return m_type == NUMBER; }
    bool is_bool() const { return m_type == BOOL; }
    bool is_string() const { return m_type == STRING; }
    bool is_array() const { return m_type == ARRAY; }
    bool is_object() const { return m_type == OBJECT; }

    /** 0, false, "" or empty when of another type. */
    double number_value() const;
    int int_value() const;
    bool bool_value() const;
    const std::string& string_value() const;
    const array& array_items() const;
    const object& object_items() const;

    /** A null value when out of range or of another type. */
    const Json& operator[](size_t index) const;
    const Json& operator[](const std::string& key) const;

    std::string dump() const;
    void dump(std::string& out) const;

    /** Deepest nesting of arrays and objects that parse accepts. */
    static constexpr size_t kMaxDepth = 128;

    /**
     * A null value and an error message when the text is not one JSON value or nests deeper
     * than kMaxDepth. Never throws.
     */
    static Json parse(const std::string& in, std::string& err);

    bool operator==(const Json& other) const;
    bool operator!=(const Json& other) const { return !(*this == other); }

private:
    Type m_type = NUL;
    double m_number = 0;
    bool m_bool = false;
    std::shared_ptr<const std::string> m_string;
    std::shared_ptr<const array> m_array;
    std::shared_ptr<const object> m_object;
};

} // namespace nx::kit::detail::json11

namespace nx::kit {
using Json = detail::json11::Json;
} // namespace nx::kit
