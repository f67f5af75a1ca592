/*
 * Carries a failure as an error code plus a message, and Result pairs that error with a value so
 * that one return can report either. A default Result is a success holding a value-initialized
 * Value. A Result built from an Error reports isOk() false unless that error's code is noError.
 */
#pragma once

#include <string>
#include <utility>

namespace nx::sdk {

enum class ErrorCode: int
{
    noError = 0,
    networkError = -22,
    unauthorized = -1,
    notImplemented = -21,
    otherError = -100,
    internalError = -1000,
    invalidParams = -1001,
};

struct Error
{
    ErrorCode errorCode = ErrorCode::noError;
    std::string errorMessage;

    bool isOk() const { return errorCode == ErrorCode::noError; }
};

inline Error error(ErrorCode code, std::string message)
{
    return Error{code, std::move(message)};
}

/** Success is a value with no error; a failure carries an error and a default value. */
template<typename Value>
class Result
{
public:
    Result() = default;
    Result(Value value): m_value(std::move(value)) {}
    // An Error whose code is noError still gives isOk() true, since success is judged only by the
    // code and never by the message.
    Result(Error error): m_error(std::move(error)) {}

    bool isOk() const { return m_error.isOk(); }
    const Error& error() const { return m_error; }
    const Value& value() const { return m_value; }
    Value& value() { return m_value; }

private:
    Error m_error;
    Value m_value{};
};

template<>
class Result<void>
{
public:
    Result() = default;
    Result(Error error): m_error(std::move(error)) {}

    bool isOk() const { return m_error.isOk(); }
    const Error& error() const { return m_error; }

private:
    Error m_error;
};

} // namespace nx::sdk
