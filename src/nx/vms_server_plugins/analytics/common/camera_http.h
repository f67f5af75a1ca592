#pragma once

// One HTTP/1.1 GET exchange with a camera over a plain or TLS socket, bounded in time and size:
// every step (name lookup, connect, TLS handshake, send, each read) waits at most until the
// exchange's deadline, and a reply larger than the caps below is refused before it is kept.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nx::vms_server_plugins::analytics {

/** The largest reply body accepted; camera CGI replies are a few KiB at most. */
inline constexpr std::size_t kMaxCameraReplyBytes = 1024 * 1024;
/** The status line and all header lines of one reply together, line breaks included. */
inline constexpr std::size_t kMaxCameraReplyHeaderBytes = 64 * 1024;
/** One header line (or chunk-size line), without its line break. */
inline constexpr std::size_t kMaxCameraReplyHeaderLineBytes = 8 * 1024;

/** Why an exchange brought no usable reply. */
enum class ExchangeError
{
    none,
    timeOut,
    nameLookup,
    connect,
    tls,
    send,
    /** Closed before the first byte of a reply. */
    closed,
    /** Not an HTTP reply, or one cut off inside its header. */
    garbled,
    headerLineTooLong,
    headersTooLarge,
    bodyTooLarge,
    /** Closed before the body that the reply announced was whole. */
    bodyCutShort,
    /** A content or transfer coding other than chunked: never unpacked. */
    compressed,
};

/** Short fixed text for a log line; never holds camera text. */
const char* describe(ExchangeError error);

/** The text without the blanks and tabs around it (header values, auth parameters). */
std::string_view trimmed(std::string_view text);

/**
 * The camera gave no reply at all (nothing came, or nothing readable); the other errors are
 * replies that came and were refused.
 */
bool isNoAnswer(ExchangeError error);

struct CameraResponse
{
    int status = 0;
    /** Header names and values in order, values without surrounding blanks. */
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    /** Values of every header of this name (compared without regard to case), in order. */
    std::vector<std::string> headerValues(std::string_view name) const;
};

/**
 * The way to one camera for one call: host, port, plain or TLS, and the time-out of each
 * request. Each get() opens its own connection ("Connection: close") and has the whole time-out
 * for it, from the connection (and the name lookup, done once per client) to the last byte of
 * the answer: a trickling or endless answer is cut there, while a camera on a long link may
 * take nearly the time-out for every request of a call.
 * The camera's certificate is not verified (cameras present self-signed ones).
 */
class CameraClient
{
public:
    CameraClient(std::string host, int port, bool https, std::chrono::milliseconds requestTimeout);
    ~CameraClient();
    CameraClient(const CameraClient&) = delete;
    CameraClient& operator=(const CameraClient&) = delete;

    /** GET of target, with an Authorization header when authorization is not empty. */
    ExchangeError get(const std::string& target, const std::string& authorization,
        CameraResponse& response);

    const std::string& host() const { return m_host; }
    int port() const { return m_port; }
    bool isHttps() const { return m_https; }

private:
    struct Addresses;

    std::string m_host;
    int m_port;
    bool m_https;
    std::chrono::milliseconds m_requestTimeout;
    std::unique_ptr<Addresses> m_addresses;
};

} // namespace nx::vms_server_plugins::analytics
