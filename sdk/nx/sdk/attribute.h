/*
 * A reference-counted named value with a type tag and a confidence; it is set only through its
 * constructors and read through const getters, so it never changes after it is made.
 */
#pragma once

#include <string>

#include <nx/sdk/ptr.h>

namespace nx::sdk {

class Attribute: public RefCountable
{
public:
    enum class Type { undefined, number, boolean, string };

    Attribute() = default;
    Attribute(std::string name, std::string value, float confidence = 1.0F):
        m_name(std::move(name)), m_value(std::move(value)), m_confidence(confidence)
    {
    }
    // Only this overload sets the type; the other constructor leaves it undefined.
    Attribute(Type type, std::string name, std::string value, float confidence = 1.0F):
        m_type(type), m_name(std::move(name)), m_value(std::move(value)), m_confidence(confidence)
    {
    }

    Type type() const { return m_type; }
    const std::string& name() const { return m_name; }
    const std::string& value() const { return m_value; }
    float confidence() const { return m_confidence; }

private:
    Type m_type = Type::undefined;
    std::string m_name;
    std::string m_value;
    float m_confidence = 1.0F;
};

} // namespace nx::sdk
