/*
 * Implements a small immutable JSON value. Each Json holds a type tag with a number, a bool, or a
 * shared pointer to a const string, array or object, so copies share storage. The accessors never
 * fail: a wrong type or a missing index or key yields zero, false or a shared empty value. Text is
 * parsed by the nlohmann SAX parser, which feeds a Builder that assembles values on its own stack.
 * dump writes values back with its own number and string formatting.
 */
#include <nx/kit/json.h>

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace nx::kit::detail::json11 {

namespace {

// These static empty values let the accessors below return references even on a type mismatch;
// each is built once, on first use, and lives until the program ends.
const std::string& emptyString()
{
    static const std::string value;
    return value;
}

const Json::array& emptyArray()
{
    static const Json::array value;
    return value;
}

const Json::object& emptyObject()
{
    static const Json::object value;
    return value;
}

const Json& nullJson()
{
    static const Json value;
    return value;
}

// NaN and the infinities have no JSON form, so they are written as null. Seventeen significant
// digits let a double read back to the same value; 0.1, for example, prints as
// 0.10000000000000001.
void dumpNumber(double value, std::string& out)
{
    if (!std::isfinite(value))
    {
        out += "null";
        return;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 17);
    out.append(buffer, result.ptr);
}

void dumpString(const std::string& value, std::string& out)
{
    out += '"';
    for (size_t i = 0; i < value.size(); ++i)
    {
        const char ch = value[i];
        if (ch == '\\')
            out += "\\\\";
        else if (ch == '"')
            out += "\\\"";
        else if (ch == '\b')
            out += "\\b";
        else if (ch == '\f')
            out += "\\f";
        else if (ch == '\n')
            out += "\\n";
        else if (ch == '\r')
            out += "\\r";
        else if (ch == '\t')
            out += "\\t";
        else if (static_cast<unsigned char>(ch) <= 0x1f)
        {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[(static_cast<unsigned char>(ch) >> 4) & 0x0F];
            out += kHex[static_cast<unsigned char>(ch) & 0x0F];
        }
        else
            out += ch;
    }
    out += '"';
}

/**
 * Builds our values straight from the parser's events, without recursion, so no text can run
 * the stack out: nesting deeper than kMaxDepth is refused like any other bad JSON.
 */
class Builder: public nlohmann::json_sax<nlohmann::json>
{
public:
    Json result;
    std::string error;

    bool null() override { return add(Json()); }
    bool boolean(bool value) override { return add(Json(value)); }
    // Every integer becomes a double, so values beyond 2^53 lose precision.
    bool number_integer(number_integer_t value) override { return add(Json(static_cast<double>(value))); }
    bool number_unsigned(number_unsigned_t value) override { return add(Json(static_cast<double>(value))); }
    bool number_float(number_float_t value, const string_t& /*text*/) override { return add(Json(value)); }
    bool string(string_t& value) override { return add(Json(std::move(value))); }
    // Binary values have no place in this type and become null.
    bool binary(binary_t& /*value*/) override { return add(Json()); }

    bool start_object(std::size_t /*count*/) override { return open(true); }
    bool key(string_t& value) override
    {
        // The key waits here until the next value event stores it in the open object.
        m_open.back().key = std::move(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t /*count*/) override { return open(false); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
        const nlohmann::detail::exception& e) override
    {
        error = e.what();
        return false;
    }

private:
    struct Container
    {
        bool isObject = false;
        Json::array items;
        Json::object members;
        std::string key;
    };

    bool open(bool isObject)
    {
        // The depth check runs before each array or object opens, so input with more levels stops
        // the parse with this message.
        if (m_open.size() >= Json::kMaxDepth)
        {
            error = "nesting deeper than " + std::to_string(Json::kMaxDepth) + " levels";
            return false;
        }
        m_open.emplace_back();
        m_open.back().isObject = isObject;
        return true;
    }

    bool close()
    {
        // The finished container is popped before add runs, so add places it into its parent, or
        // into result when it was the outermost one.
        Container done = std::move(m_open.back());
        m_open.pop_back();
        return add(done.isObject ? Json(std::move(done.members)) : Json(std::move(done.items)));
    }

    bool add(Json value)
    {
        if (m_open.empty())
        {
            result = std::move(value);
            return true;
        }
        auto& container = m_open.back();
        if (container.isObject)
            container.members[std::move(container.key)] = std::move(value); //< The last of equal keys wins.
        else
            container.items.push_back(std::move(value));
        return true;
    }

private:
    std::vector<Container> m_open;
};

} // namespace

Json::Json() noexcept = default;
Json::Json(std::nullptr_t) noexcept {}
Json::Json(double value): m_type(NUMBER), m_number(value) {}
Json::Json(int value): m_type(NUMBER), m_number(value) {}
Json::Json(bool value): m_type(BOOL), m_bool(value) {}
Json::Json(const std::string& value): m_type(STRING), m_string(std::make_shared<const std::string>(value)) {}
Json::Json(std::string&& value): m_type(STRING), m_string(std::make_shared<const std::string>(std::move(value))) {}
Json::Json(const char* value): Json(std::string(value ? value : "")) {}
Json::Json(const array& values): m_type(ARRAY), m_array(std::make_shared<const array>(values)) {}
Json::Json(array&& values): m_type(ARRAY), m_array(std::make_shared<const array>(std::move(values))) {}
Json::Json(const object& values): m_type(OBJECT), m_object(std::make_shared<const object>(values)) {}
Json::Json(object&& values): m_type(OBJECT), m_object(std::make_shared<const object>(std::move(values))) {}

double Json::number_value() const { return m_type == NUMBER ? m_number : 0; }

// Non-numbers, NaN, infinities and values outside the 32-bit signed range return 0. Values in
// range are truncated toward zero by the cast, so 2.9 gives 2 and -2.9 gives -2.
int Json::int_value() const
{
    if (m_type != NUMBER || !std::isfinite(m_number) || m_number < -2147483648.0 || m_number > 2147483647.0)
        return 0;
    return static_cast<int>(m_number);
}

// True only for a BOOL holding true; a number 1 or the string "true" gives false.
bool Json::bool_value() const { return m_type == BOOL && m_bool; }
const std::string& Json::string_value() const { return m_type == STRING ? *m_string : emptyString(); }
const Json::array& Json::array_items() const { return m_type == ARRAY ? *m_array : emptyArray(); }
const Json::object& Json::object_items() const { return m_type == OBJECT ? *m_object : emptyObject(); }

// An index out of range and a value that is not an array both give the shared null value, so
// lookups can chain: j["a"][0] on missing data is null, not an error.
const Json& Json::operator[](size_t index) const
{
    const auto& items = array_items();
    return index < items.size() ? items[index] : nullJson();
}

const Json& Json::operator[](const std::string& key) const
{
    const auto& items = object_items();
    const auto it = items.find(key);
    return it != items.end() ? it->second : nullJson();
}

void Json::dump(std::string& out) const
{
    switch (m_type)
    {
        case NUL: out += "null"; return;
        case NUMBER: dumpNumber(m_number, out); return;
        case BOOL: out += m_bool ? "true" : "false"; return;
        case STRING: dumpString(*m_string, out); return;
        // Arrays and objects call dump on each item in turn; parsed input is at most kMaxDepth
        // levels deep, which bounds this recursion for parsed values.
        case ARRAY:
        {
            out += '[';
            bool first = true;
            for (const auto& item: *m_array)
            {
                if (!first)
                    out += ", ";
                first = false;
                item.dump(out);
            }
            out += ']';
            return;
        }
        case OBJECT:
        {
            out += '{';
            bool first = true;
            for (const auto& [key, item]: *m_object)
            {
                if (!first)
                    out += ", ";
                first = false;
                dumpString(key, out);
                // Separators are ", " and ": ", so {"a":[1,2]} is dumped as {"a": [1, 2]}.
                out += ": ";
                item.dump(out);
            }
            out += '}';
            return;
        }
    }
}

std::string Json::dump() const
{
    std::string out;
    dump(out);
    return out;
}

Json Json::parse(const std::string& in, std::string& err)
{
    err.clear();
    // Empty or all-whitespace input gets its own message here rather than being passed to the
    // parser.
    if (in.find_first_not_of(" \t\r\n") == std::string::npos)
    {
        err = "unexpected end of input";
        return Json();
    }
    try
    {
        Builder builder;
        // Strict mode rejects any text left after the value, and comments are not allowed.
        if (nlohmann::json::sax_parse(in, &builder, nlohmann::json::input_format_t::json,
            /*strict*/ true, /*ignore_comments*/ false))
        {
            return std::move(builder.result);
        }
        err = builder.error;
    }
    catch (const std::exception& e)
    {
        err = e.what();
    }
    catch (...)
    {
        err = "unknown parse error";
    }
    // Every failure path ends with a nonempty err, so callers can test err rather than the
    // returned null.
    if (err.empty())
        err = "parse error";
    return Json();
}

bool Json::operator==(const Json& other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type)
    {
        case NUL: return true;
        // Numbers compare as doubles, so a NaN never equals itself; arrays and objects compare
        // item by item.
        case NUMBER: return m_number == other.m_number;
        case BOOL: return m_bool == other.m_bool;
        case STRING: return *m_string == *other.m_string;
        case ARRAY: return *m_array == *other.m_array;
        case OBJECT: return *m_object == *other.m_object;
    }
    return false;
}

} // namespace nx::kit::detail::json11
