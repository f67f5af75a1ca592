#include <nx/vms_server_plugins/analytics/common/camera_transport.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string_view>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <nx/kit/debug.h>

// These functions belong to the library's utils source file; their log lines say so.
#define UTILS_PRINT NX_PRINT_PREFIX("utils")

namespace nx::vms_server_plugins::analytics {

namespace {

constexpr int kHttpDefaultTimeoutSeconds = 2;
constexpr int kHttpsDefaultTimeoutSeconds = 10;

struct SharedDigest
{
    std::mutex mutex;
    DigestAuthState state;
    /** Changes with every stored challenge, so a request only ever marks its own challenge. */
    std::uint64_t generation = 0;
};

SharedDigest& sharedDigest()
{
    static SharedDigest shared;
    return shared;
}

struct Challenge
{
    std::string realm;
    std::string nonce;
    std::string opaque;
    std::string algorithm;
    std::string qop;
};

/** Which stored challenge a built header came from. */
struct ChallengeUse
{
    std::uint64_t generation = 0;
    bool reused = false;
};

std::string decimal(long long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string nonceCountText(int count)
{
    char buffer[8];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), static_cast<std::uint32_t>(count), 16);
    const std::string digits(buffer, result.ptr);
    return std::string(8 - digits.size(), '0') + digits;
}

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool hasControl(std::string_view text)
{
    for (const char c: text)
    {
        if (isControl(c))
            return true;
    }
    return false;
}

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool isValidEndpoint(const std::string& host, int port)
{
    if (host.empty() || port <= 0 || port > 65535)
        return false;
    for (const char c: host)
    {
        if (isControl(c) || c == ' ' || c == '/')
            return false;
    }
    return true;
}

/**
 * The request target exactly as it goes on the wire and into the Digest uri. The HTTP
 * library's own URL encoding is off, so the only encoding is this one: bytes that cannot
 * stand in a request line or a quoted header value are percent-encoded; all else (commas,
 * '%', ':' ...) is sent as the caller wrote it.
 */
bool makeRequestTarget(const std::string& path, std::string& target)
{
    if (path.empty() || path.front() != '/')
        return false;
    static constexpr char kHex[] = "0123456789ABCDEF";
    target.clear();
    target.reserve(path.size());
    for (const char c: path)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '\\')
        {
            target += '%';
            target += kHex[byte >> 4];
            target += kHex[byte & 0x0F];
        }
        else
        {
            target += c;
        }
    }
    return true;
}

/** Escapes a value for a quoted-string of the Authorization header. */
std::string quotedValue(std::string_view value)
{
    std::string result;
    result.reserve(value.size() + 2);
    result += '"';
    for (const char c: value)
    {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    result += '"';
    return result;
}

bool makeCnonce(std::string& cnonce)
{
    // Not clock-seeded: a cnonce must not be predictable or repeat within one clock tick.
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof(bytes)) != 1)
        return false;
    static constexpr char kHex[] = "0123456789ABCDEF";
    cnonce.clear();
    for (const unsigned char byte: bytes)
    {
        cnonce += kHex[byte >> 4];
        cnonce += kHex[byte & 0x0F];
    }
    return true;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

/** A qop list that offers "auth" is answered with "auth"; anything else is used as given. */
std::string chooseQop(const std::string& offered)
{
    std::string_view rest = offered;
    while (!rest.empty())
    {
        const auto comma = rest.find(',');
        if (trimmed(rest.substr(0, comma)) == "auth")
            return "auth";
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return offered;
}

bool isDigestChallenge(std::string_view header)
{
    header = trimmed(header);
    constexpr std::string_view kScheme = "digest";
    if (header.size() < kScheme.size())
        return false;
    for (size_t i = 0; i < kScheme.size(); ++i)
    {
        char c = header[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i])
            return false;
    }
    return header.size() == kScheme.size() || header[kScheme.size()] == ' '
        || header[kScheme.size()] == '\t';
}

bool buildAuthorization(
    const Challenge& challenge,
    int nonceCount,
    const std::string& login,
    const std::string& password,
    const std::string& path,
    std::string& header)
{
    const std::string ha1 = md5Hex(login + ":" + challenge.realm + ":" + password);
    const std::string ha2 = md5Hex("GET:" + path);
    if (ha1.empty() || ha2.empty())
        return false;

    std::string nc;
    std::string cnonce;
    std::string response;
    if (challenge.qop.empty())
    {
        response = md5Hex(ha1 + ":" + challenge.nonce + ":" + ha2);
    }
    else
    {
        if (!makeCnonce(cnonce))
            return false;
        nc = nonceCountText(nonceCount);
        response = md5Hex(
            ha1 + ":" + challenge.nonce + ":" + nc + ":" + cnonce + ":" + challenge.qop + ":" + ha2);
    }
    if (response.empty())
        return false;

    header = "Digest username=" + quotedValue(login) + ", realm=" + quotedValue(challenge.realm)
        + ", nonce=" + quotedValue(challenge.nonce) + ", uri=" + quotedValue(path)
        + ", response=" + quotedValue(response);
    if (!challenge.opaque.empty())
        header += ", opaque=" + quotedValue(challenge.opaque);
    if (!challenge.algorithm.empty())
        header += ", algorithm=" + quotedValue(challenge.algorithm);
    if (!challenge.qop.empty())
        header += ", qop=" + challenge.qop + ", nc=" + nc + ",  cnonce=" + quotedValue(cnonce);
    return true;
}

/** Clears or sets validity, but only while the record still holds the request's challenge. */
void markChallenge(const ChallengeUse& use, bool valid)
{
    auto& shared = sharedDigest();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.generation == use.generation)
        shared.state.valid = valid;
}

/**
 * getDigestAuthorization with the knobs http_post needs: forceFresh fetches a new challenge
 * even if the stored one is valid (a retry after a stale nonce), and use tells which
 * challenge the header was built from.
 */
int authorize(
    httplib::Client& client,
    const std::string& host,
    int port,
    const std::string& path,
    const std::string& login,
    const std::string& password,
    std::string& text,
    bool forceFresh,
    ChallengeUse& use)
{
    if (hasLineBreak(login) || hasLineBreak(password))
        return -1;

    auto& shared = sharedDigest();
    {
        // Checking the record against this camera and building the header from it are one
        // step: no other thread can swap the challenge in between.
        std::lock_guard<std::mutex> lock(shared.mutex);
        auto& state = shared.state;
        if (state.valid && (state.host != host || state.port != port))
            state.valid = false;
        if (state.valid && !forceFresh && state.nonceCount < std::numeric_limits<int>::max())
        {
            const Challenge challenge{
                state.realm, state.nonce, state.opaque, state.algorithm, state.qop};
            std::string header;
            if (!buildAuthorization(challenge, ++state.nonceCount, login, password, path, header))
                return -1;
            use = ChallengeUse{shared.generation, /*reused*/ true};
            text = std::move(header);
            return 401;
        }
    }

    const httplib::Result result = client.Get(path);
    if (!result)
        return -1;
    const int status = result->status;
    UTILS_PRINT << "374status :" << status;
    if (status == 200)
    {
        text = result->body;
        return 200;
    }
    if (status != 401)
    {
        text = kErrorReplyMarker + decimal(status);
        return status;
    }

    // Several challenges may come (Basic and Digest, say): only a Digest one can be answered.
    std::string challengeHeader;
    const size_t count = result->get_header_value_count("WWW-Authenticate");
    for (size_t i = 0; i < count; ++i)
    {
        std::string value = result->get_header_value("WWW-Authenticate", i);
        if (isDigestChallenge(value))
        {
            challengeHeader = std::move(value);
            break;
        }
    }
    UTILS_PRINT << "383www_authenticate:"
        << (challengeHeader.empty() && count > 0
            ? result->get_header_value("WWW-Authenticate") : challengeHeader);
    if (challengeHeader.empty())
        return -1;

    const std::string line = "WWW-Authenticate: " + challengeHeader + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);

    Challenge challenge{
        parseAuthParam(challengeHeader, "realm"),
        parseAuthParam(challengeHeader, "nonce"),
        parseAuthParam(challengeHeader, "opaque"),
        parseAuthParam(challengeHeader, "algorithm"),
        chooseQop(parseAuthParam(challengeHeader, "qop"))};
    if (hasControl(challenge.realm) || hasControl(challenge.nonce) || hasControl(challenge.opaque)
        || hasControl(challenge.algorithm) || hasControl(challenge.qop))
    {
        return -1;
    }

    std::string header;
    {
        // Store the fresh challenge and build this request's header from it in one step.
        std::lock_guard<std::mutex> lock(shared.mutex);
        auto& state = shared.state;
        state.host = host;
        state.port = port;
        state.realm = challenge.realm;
        state.nonce = challenge.nonce;
        state.opaque = challenge.opaque;
        state.algorithm = challenge.algorithm;
        state.qop = challenge.qop;
        state.nonceCount = 0;
        ++shared.generation;
        if (!buildAuthorization(challenge, ++state.nonceCount, login, password, path, header))
            return -1;
        use = ChallengeUse{shared.generation, /*reused*/ false};
    }
    UTILS_PRINT << "394realm:" << challenge.realm;
    UTILS_PRINT << "396nonce:" << challenge.nonce;
    UTILS_PRINT << "397opaque:" << challenge.opaque;
    UTILS_PRINT << "398algorithm:" << challenge.algorithm;
    UTILS_PRINT << "399qop:" << challenge.qop;

    text = std::move(header);
    return 401;
}

} // namespace

DigestAuthState digestAuthStateSnapshot()
{
    auto& shared = sharedDigest();
    std::lock_guard<std::mutex> lock(shared.mutex);
    return shared.state;
}

void resetDigestAuthState()
{
    auto& shared = sharedDigest();
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.state = DigestAuthState();
    ++shared.generation;
}

int getDigestAuthorization(
    httplib::Client& client,
    const std::string& host,
    int port,
    const std::string& path,
    const std::string& login,
    const std::string& password,
    std::string& text)
{
    try
    {
        std::string result;
        ChallengeUse use;
        const int status =
            authorize(client, host, port, path, login, password, result, /*forceFresh*/ false, use);
        if (status != -1)
            text = std::move(result);
        return status;
    }
    catch (...)
    {
        return -1;
    }
}

std::string parseAuthParam(const std::string& header, const std::string& name)
{
    const std::string quotedStart = name + "=\"";
    auto position = header.find(quotedStart);
    if (position != std::string::npos)
    {
        const auto begin = position + quotedStart.size();
        const auto end = header.find('"', begin);
        if (end == std::string::npos)
            return {};
        return header.substr(begin, end - begin);
    }

    const std::string plainStart = name + "=";
    position = header.find(plainStart);
    if (position == std::string::npos)
        return {};
    const auto begin = position + plainStart.size();
    const auto end = header.find(',', begin);
    // A last unquoted value (algorithm=MD5 at the end, say) runs to the end of the header.
    return header.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string result;
    result.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i)
    {
        result += kHex[digest[i] >> 4];
        result += kHex[digest[i] & 0x0F];
    }
    return result;
}

namespace {

/** The request target of a path, or false when the request must not be sent at all. */
bool prepareRequest(const std::string& host, int port, const std::string& login, const std::string& password,
    const std::string& path, std::string& target)
{
    return isValidEndpoint(host, port) && makeRequestTarget(path, target)
        && !hasLineBreak(login) && !hasLineBreak(password);
}

} // namespace

int http_post(
    const std::string& host,
    int port,
    const std::string& login,
    const std::string& password,
    const std::string& path,
    std::string& reply,
    int timeoutSeconds)
{
    try
    {
        std::string target;
        if (!prepareRequest(host, port, login, password, path, target))
            return -1;
        const int timeout = timeoutSeconds > 0 ? timeoutSeconds : kHttpDefaultTimeoutSeconds;

        bool staleNonceRetried = false;
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            httplib::Client client(host, port);
            client.set_connection_timeout(timeout, 0);
            client.set_read_timeout(timeout, 0);
            client.set_url_encode(false);

            bool forceFresh = false;
            for (;;)
            {
                std::string text;
                ChallengeUse use;
                const int status = authorize(
                    client, host, port, target, login, password, text, forceFresh, use);
                if (status == -1)
                    return -1;
                if (status != 401)
                {
                    reply = std::move(text);
                    return 0;
                }

                const httplib::Result result =
                    client.Get(target, httplib::Headers{{"Authorization", text}});
                if (!result)
                {
                    markChallenge(use, false);
                    UTILS_PRINT << "http_post fail, error:" << attempt;
                    break;
                }
                if (result->status == 401)
                {
                    markChallenge(use, false);
                    // A stored nonce the camera has since rotated: fetch a fresh challenge
                    // once rather than lose the request.
                    if (use.reused && !staleNonceRetried)
                    {
                        staleNonceRetried = true;
                        forceFresh = true;
                        continue;
                    }
                    UTILS_PRINT << "res->status:" << result->status
                        << " http_post err:" << httplib::to_string(result.error());
                    return -1;
                }

                std::string body = result->status == 200
                    ? result->body
                    : kErrorReplyMarker + decimal(result->status);
                markChallenge(use, true);
                reply = std::move(body);
                return 0;
            }
        }
        return -1;
    }
    catch (...)
    {
        return -1;
    }
}

int https_post(
    const std::string& host,
    int port,
    const std::string& login,
    const std::string& password,
    const std::string& path,
    std::string& reply,
    int timeoutSeconds)
{
    try
    {
        std::string target;
        if (!prepareRequest(host, port, login, password, path, target))
            return -1;
        const int timeout = timeoutSeconds > 0 ? timeoutSeconds : kHttpsDefaultTimeoutSeconds;

        httplib::SSLClient client(host, port);
        client.set_digest_auth(login, password);
        // Cameras present self-signed certificates: verification would refuse them all.
        client.enable_server_certificate_verification(false);
        client.set_connection_timeout(timeout, 0);
        client.set_read_timeout(timeout, 0);
        client.set_url_encode(false);

        const httplib::Result result = client.Get(target);
        if (!result)
            return -1;
        if (result->status != 200)
        {
            UTILS_PRINT << "res->status:" << result->status
                << " http_post err:" << httplib::to_string(result.error());
            return -1;
        }
        reply = result->body;
        return 0;
    }
    catch (...)
    {
        return -1;
    }
}

} // namespace nx::vms_server_plugins::analytics
