#pragma once

// Camera CGI requests over HTTP (with our own Digest authentication) and HTTPS.

#include <cstddef>
#include <string>

#include "camera_http.h"

namespace nx::vms_server_plugins::analytics {

/** Opens a camera's error reply, and our reply for a non-200 answer over plain HTTP. */
inline constexpr char kErrorReplyMarker[] = "Error,return=";

/** The camera's web server failed (500 to 599), which says nothing of what the camera has. */
inline bool isServerErrorStatus(int status)
{
    return status >= 500 && status <= 599;
}

/** The error reply that plain HTTP makes of a status other than 200 and 401. */
std::string statusErrorReply(int status);

/** Digest records kept; past this the least recently used one goes. */
inline constexpr std::size_t kMaxDigestRecords = 256;

/**
 * The last Digest challenge that one camera sent to one login, over HTTP or HTTPS. There is one
 * record per camera and login (host and port, so two cameras behind one address are two
 * cameras, and a camera's HTTP and HTTPS ports keep apart; one login's refused credentials leave
 * another's record valid), in one bounded table for the whole process. Only this file touches
 * the live records, always under the table's lock.
 */
struct DigestAuthState
{
    /** The stored challenge may be used for requests to host:port without fetching a new one. */
    bool valid = false;
    std::string host;
    int port = 0;
    std::string login;
    std::string realm;
    std::string nonce;
    std::string opaque;
    /** Only echoed in the header; the hash is always MD5. */
    std::string algorithm;
    /** "auth" when the challenge offers it; empty when it offers no qop at all. */
    std::string qop;
    /** Headers built with the stored nonce. */
    int nonceCount = 0;
};

/** A copy of the record of login at host:port (empty when none), taken under the lock. */
DigestAuthState digestAuthStateSnapshot(const std::string& host, int port, const std::string& login);

/** Records kept. */
std::size_t digestRecordCount();

/** Forgets every stored challenge: the next request to any camera fetches one. */
void resetDigestAuthState();

/**
 * Builds the Authorization header value for a GET of path at host:port, fetching a new
 * challenge with an unauthenticated GET on client unless the login's stored one is valid.
 * Results: 401 - text holds the header value; 200 - the camera needed no authentication and
 * text holds the body; another status - text holds "Error,return=" and the status; -1 - no
 * usable reply (logged), no usable challenge, or credentials that cannot be sent (text
 * unchanged).
 */
int getDigestAuthorization(
    CameraClient& client,
    const std::string& host,
    int port,
    const std::string& path,
    const std::string& login,
    const std::string& password,
    std::string& text);

/**
 * The value of parameter name in a challenge header: the scheme, blanks, then a comma-separated
 * list of auth-params name=value, each value a quoted-string (returned without its quotes and
 * backslash escapes) or an unquoted run up to a blank or comma. Names are compared without
 * regard to case, and the first occurrence wins; text inside a value never counts as a name.
 * Empty when the name is absent, or when the list cannot be read as far as it.
 */
std::string parseAuthParam(const std::string& header, const std::string& name);

/** MD5 of the text's bytes as 32 lower-case hexadecimal digits (empty if hashing failed). */
std::string md5Hex(const std::string& text);

/**
 * GET of path (CGI path with its query) from a camera over plain HTTP with Digest
 * authentication, signed with the challenge stored for the login at the camera when it is valid.
 * timeoutSeconds bounds each request of the call, from its connection (name lookup included) to
 * the last byte of its answer; 0 or less means 2 seconds. A call takes at most five requests:
 * the challenge, the signed request, once more after a stale 401, and one more challenge and
 * signed request after a signed request that got no answer. A signed request refused with 401
 * is signed again only when that 401 says the nonce was stale, once per call, with that 401's
 * challenge.
 * Within a CameraOperation, once two calls to host:port have failed at the camera (no answer,
 * or credentials refused), the operation's further calls to it fail at once without a request.
 * A server error (500 to 599) is an answer, but the operation counts the time it took: once
 * server errors and failed calls have taken as long as a call that gets no answer may take (two
 * time-outs), the operation's further calls fail at once too.
 * Returns 0 with reply = the body (status 200) or "Error,return=<status>" (any other status
 * but 401); -1 on failure with reply untouched. answerStatus, when given, receives the status
 * of the camera's last answer in the call (0 when none came). Never throws.
 */
int http_post(
    const std::string& host,
    int port,
    const std::string& login,
    const std::string& password,
    const std::string& path,
    std::string& reply,
    int timeoutSeconds,
    int* answerStatus = nullptr);

/**
 * The same over HTTPS, with the same stored record, retry rule and operation bound: a warm
 * camera costs one request per call. The camera's certificate is not verified (cameras
 * present self-signed ones). 0 or less means 10 seconds; a call that gets no answer takes one
 * time-out, and server errors count as long as that. Returns 0 with reply = the body only for
 * status 200; -1 otherwise with reply untouched (answerStatus tells the status). Never throws.
 */
int https_post(
    const std::string& host,
    int port,
    const std::string& login,
    const std::string& password,
    const std::string& path,
    std::string& reply,
    int timeoutSeconds,
    int* answerStatus = nullptr);

} // namespace nx::vms_server_plugins::analytics
