#pragma once

// Camera CGI requests over HTTP (with our own Digest authentication) and HTTPS.

#include <string>

namespace httplib { class Client; }

namespace nx::vms_server_plugins::analytics {

/** Opens a camera's error reply, and our reply for a non-200 answer over plain HTTP. */
inline constexpr char kErrorReplyMarker[] = "Error,return=";

/**
 * The last Digest challenge received over plain HTTP. There is one record for the whole
 * process, shared by every camera; it is keyed by host and port, so two cameras behind one
 * address are two cameras. Only this file touches the live record, always under its lock.
 */
struct DigestAuthState
{
    /** The stored challenge may be used for requests to host:port without fetching a new one. */
    bool valid = false;
    std::string host;
    int port = 0;
    std::string realm;
    std::string nonce;
    std::string opaque;
    /** Only echoed in the header; the hash is always MD5. */
    std::string algorithm;
    /** The qop used in the header: "auth" when the challenge offers it, else the text as given. */
    std::string qop;
    /** Headers built with the stored nonce. */
    int nonceCount = 0;
};

/** A copy of the process-wide record, taken under its lock. */
DigestAuthState digestAuthStateSnapshot();

/** Forgets the stored challenge: the next plain-HTTP request fetches a new one. */
void resetDigestAuthState();

/**
 * Builds the Authorization header value for a GET of path at host:port, fetching a new
 * challenge with an unauthenticated GET on client unless the stored one is valid for this
 * camera. Results: 401 - text holds the header value; 200 - the camera needed no
 * authentication and text holds the body; another status - text holds "Error,return=" and
 * the status; -1 - no response, no usable challenge, or credentials that cannot be sent
 * (text unchanged).
 */
int getDigestAuthorization(
    httplib::Client& client,
    const std::string& host,
    int port,
    const std::string& path,
    const std::string& login,
    const std::string& password,
    std::string& text);

/**
 * The value of parameter name in a challenge header: the quoted value (name="...") or the
 * unquoted one up to the next ',' or the end of the header; empty when absent.
 */
std::string parseAuthParam(const std::string& header, const std::string& name);

/** MD5 of the text's bytes as 32 lower-case hexadecimal digits (empty if hashing failed). */
std::string md5Hex(const std::string& text);

/**
 * GET of path (CGI path with its query) from a camera over plain HTTP with Digest
 * authentication. timeoutSeconds bounds connecting and reading; 0 or less means 2 seconds.
 * Returns 0 with reply = the body (status 200) or "Error,return=<status>" (any other status
 * but 401); -1 on failure with reply untouched. Never throws.
 */
int http_post(
    const std::string& host,
    int port,
    const std::string& login,
    const std::string& password,
    const std::string& path,
    std::string& reply,
    int timeoutSeconds);

/**
 * The same over HTTPS; the HTTP library answers the Digest challenge. The camera's
 * certificate is not verified (cameras present self-signed ones). 0 or less means 10 seconds.
 * Returns 0 with reply = the body only for status 200; -1 otherwise with reply untouched.
 * Never throws.
 */
int https_post(
    const std::string& host,
    int port,
    const std::string& login,
    const std::string& password,
    const std::string& path,
    std::string& reply,
    int timeoutSeconds);

} // namespace nx::vms_server_plugins::analytics
