#include <nx/vms_server_plugins/analytics/common/camera_transport.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <nx/kit/debug.h>

#include "camera_operation.h"
#include "thread_annotations.h"

// These functions belong to the library's utils source file; their log lines say so.
#define UTILS_PRINT NX_PRINT_PREFIX("utils")

namespace nx::vms_server_plugins::analytics {

namespace {

constexpr int kHttpDefaultTimeoutSeconds = 2;
constexpr int kHttpsDefaultTimeoutSeconds = 10;

/** What the camera's Digest challenge gives us to sign with. */
struct Challenge
{
    std::string realm;
    std::string nonce;
    std::string opaque;
    std::string algorithm;
    std::string qop;
};

struct DigestRecord
{
    DigestAuthState state;
    /** Changes with every stored challenge, so a request only ever marks its own challenge. */
    std::uint64_t generation = 0;
    std::uint64_t lastUse = 0;
};

/** A record belongs to one login at one camera: a login's failure leaves the others' records. */
using RecordKey = std::tuple<std::string, int, std::string>;

/** Every record, under one lock: checking a record and signing with it are one step. */
struct DigestTable
{
    Mutex mutex;
    std::map<RecordKey, DigestRecord> records KX_GUARDED_BY(mutex);
    std::uint64_t generations KX_GUARDED_BY(mutex) = 0;
    std::uint64_t uses KX_GUARDED_BY(mutex) = 0;
};

DigestTable& digestTable()
{
    static DigestTable table;
    return table;
}

/** Which stored challenge a built header came from. */
struct ChallengeUse
{
    std::uint64_t generation = 0;
    bool stored = false;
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

/**
 * The qop to answer with: "auth" when the challenge offers it, empty when it offers none.
 * False when it offers only others: we compute auth alone, and an offered text must never
 * stand unquoted in our header, where it could add parameters of its own.
 */
bool chooseQop(const std::string& offered, std::string& qop)
{
    qop.clear();
    std::string_view rest = offered;
    if (trimmed(rest).empty())
        return true;
    while (!rest.empty())
    {
        const auto comma = rest.find(',');
        if (trimmed(rest.substr(0, comma)) == "auth")
        {
            qop = "auth";
            return true;
        }
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return false;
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

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto lower = [](char c)
            { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

void skipBlanks(std::string_view& text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
}

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

/** The token at the front of text (empty when none), taken off it. */
std::string_view takeToken(std::string_view& text)
{
    size_t size = 0;
    while (size < text.size() && isTokenChar(text[size]))
        ++size;
    const std::string_view token = text.substr(0, size);
    text.remove_prefix(size);
    return token;
}

/**
 * An auth-param value at the front of text, taken off it: a quoted-string, unescaped, or an
 * unquoted run up to a blank or comma (cameras put base64 there, so not only token bytes).
 */
bool takeValue(std::string_view& text, std::string& value)
{
    value.clear();
    if (!text.empty() && text.front() == '"')
    {
        for (size_t i = 1; i < text.size(); ++i)
        {
            if (text[i] == '"')
            {
                text.remove_prefix(i + 1);
                return true;
            }
            if (text[i] == '\\' && ++i == text.size())
                break;
            value += text[i];
        }
        return false;
    }
    size_t size = 0;
    while (size < text.size() && !isBlank(text[size]) && !isControl(text[size])
        && std::string_view(",\"\\").find(text[size]) == std::string_view::npos)
    {
        ++size;
    }
    value.assign(text.substr(0, size));
    text.remove_prefix(size);
    return size > 0;
}

/**
 * The next name=value of a challenge's auth-param list, taken off text; false at the end of
 * the list or where it cannot be read further (a value must be followed by a comma or the end).
 */
bool nextAuthParam(std::string_view& text, std::string_view& name, std::string& value)
{
    skipBlanks(text);
    while (!text.empty() && text.front() == ',') //< Empty list items are allowed.
    {
        text.remove_prefix(1);
        skipBlanks(text);
    }
    name = takeToken(text);
    skipBlanks(text);
    if (name.empty() || text.empty() || text.front() != '=')
        return false;
    text.remove_prefix(1);
    skipBlanks(text);
    if (!takeValue(text, value))
        return false;
    skipBlanks(text);
    return text.empty() || text.front() == ',';
}

/** The record of login at the camera, or null when there is none. */
DigestRecord* findRecord(DigestTable& table, const std::string& host, int port, const std::string& login)
    KX_REQUIRES(table.mutex)
{
    const auto it = table.records.find(RecordKey{host, port, login});
    return it == table.records.end() ? nullptr : &it->second;
}

/** The record of login at the camera, made (and the least recently used one dropped) when there
 *  is none. */
DigestRecord& recordFor(DigestTable& table, const std::string& host, int port, const std::string& login)
    KX_REQUIRES(table.mutex)
{
    const RecordKey key{host, port, login};
    auto it = table.records.find(key);
    if (it == table.records.end())
    {
        if (table.records.size() >= kMaxDigestRecords)
        {
            const auto oldest = std::min_element(table.records.begin(), table.records.end(),
                [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
            table.records.erase(oldest);
        }
        it = table.records.emplace(key, DigestRecord()).first;
        it->second.state.host = host;
        it->second.state.port = port;
        it->second.state.login = login;
    }
    it->second.lastUse = ++table.uses;
    return it->second;
}

/** One call to a camera: where, as whom, what, and how it logs. */
struct Call
{
    const std::string& host;
    int port;
    const std::string& login;
    const std::string& password;
    const std::string& target;
    /** Opens the call's own failure lines: "http_post" or "https_post". */
    const char* name;
    /** Plain HTTP logs each challenge and its parts as they come. */
    bool logsChallenge;
    /** How the call's latest exchange ended: the call had no answer when that one brought none. */
    mutable ExchangeError lastExchange = ExchangeError::none;
    /** The camera refused the credentials of a signed request. */
    mutable bool credentialsRefused = false;
    /** The status of the latest exchange's answer; 0 when it brought none. */
    mutable int lastStatus = 0;
};

/** Clears or sets validity, but only while the record still holds the request's challenge. */
void markChallenge(const Call& call, const ChallengeUse& use, bool valid)
{
    if (!use.stored)
        return;
    auto& table = digestTable();
    MutexLock lock(table.mutex);
    DigestRecord* const record = findRecord(table, call.host, call.port, call.login);
    if (record && record->generation == use.generation)
        record->state.valid = valid;
}

/** One GET of the call's target, remembered as the call's latest exchange. */
ExchangeError exchange(CameraClient& client, const Call& call, const std::string& authorization,
    CameraResponse& response)
{
    call.lastExchange = client.get(call.target, authorization, response);
    call.lastStatus = call.lastExchange == ExchangeError::none ? response.status : 0;
    return call.lastExchange;
}

/** Signs with the login's stored challenge when it is valid; false when it must fetch one. */
bool signWithStored(const Call& call, std::string& header, ChallengeUse& use)
{
    auto& table = digestTable();
    MutexLock lock(table.mutex);
    DigestRecord* const found = findRecord(table, call.host, call.port, call.login);
    if (!found)
        return false;
    DigestRecord& record = *found;
    auto& state = record.state;
    if (!state.valid || state.nonceCount == std::numeric_limits<int>::max())
        return false;
    record.lastUse = ++table.uses;
    const Challenge challenge{state.realm, state.nonce, state.opaque, state.algorithm, state.qop};
    if (!buildAuthorization(
        challenge, ++state.nonceCount, call.login, call.password, call.target, header))
    {
        return false;
    }
    use = ChallengeUse{record.generation, /*stored*/ true};
    return true;
}

/**
 * Signs with a challenge just received; it replaces the camera's record in the same step, so no
 * other request can sign with half of it.
 */
bool signWithNew(const Call& call, const Challenge& challenge, std::string& header, ChallengeUse& use)
{
    auto& table = digestTable();
    MutexLock lock(table.mutex);
    DigestRecord& record = recordFor(table, call.host, call.port, call.login);
    auto& state = record.state;
    state.valid = false;
    state.realm = challenge.realm;
    state.nonce = challenge.nonce;
    state.opaque = challenge.opaque;
    state.algorithm = challenge.algorithm;
    state.qop = challenge.qop;
    state.nonceCount = 0;
    record.generation = ++table.generations;
    use = ChallengeUse{record.generation, /*stored*/ true};
    return buildAuthorization(challenge, ++state.nonceCount, call.login, call.password, call.target, header);
}

/** The first Digest challenge of a reply (there may be Basic ones beside it); empty when none. */
std::string digestChallengeOf(const CameraResponse& response)
{
    for (std::string& value: response.headerValues("WWW-Authenticate"))
    {
        if (isDigestChallenge(value))
            return std::move(value);
    }
    return {};
}

bool saysStale(const std::string& challengeHeader)
{
    return equalsIgnoringCase(parseAuthParam(challengeHeader, "stale"), "true");
}

/**
 * Reads the Digest challenge of a 401 and signs the request with it. Over plain HTTP the
 * challenge and its parts are logged as they come. False when it cannot be answered (logged).
 */
bool answerChallenge(
    const Call& call, const CameraResponse& response, std::string& header, ChallengeUse& use)
{
    const std::string challengeHeader = digestChallengeOf(response);
    if (call.logsChallenge)
    {
        const auto all = response.headerValues("WWW-Authenticate");
        UTILS_PRINT << "383www_authenticate:"
            << (challengeHeader.empty() && !all.empty() ? all.front() : challengeHeader);
    }
    if (challengeHeader.empty())
    {
        if (!call.logsChallenge)
            UTILS_PRINT << call.name << " fail, no Digest challenge";
        return false;
    }
    if (hasControl(challengeHeader))
    {
        UTILS_PRINT << call.name << " fail, unusable challenge";
        return false;
    }

    Challenge challenge{
        parseAuthParam(challengeHeader, "realm"),
        parseAuthParam(challengeHeader, "nonce"),
        parseAuthParam(challengeHeader, "opaque"),
        parseAuthParam(challengeHeader, "algorithm"),
        std::string()};
    if (!chooseQop(parseAuthParam(challengeHeader, "qop"), challenge.qop))
    {
        UTILS_PRINT << call.name << " fail, challenge offers no qop auth";
        return false;
    }
    if (call.logsChallenge)
    {
        std::string line = "WWW-Authenticate: ";
        nx::kit::debug::appendSafeText(line, challengeHeader); //< A line of its own, as a log line is.
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    if (!signWithNew(call, challenge, header, use))
        return false;
    if (call.logsChallenge)
    {
        UTILS_PRINT << "394realm:" << challenge.realm;
        UTILS_PRINT << "396nonce:" << challenge.nonce;
        UTILS_PRINT << "397opaque:" << challenge.opaque;
        UTILS_PRINT << "398algorithm:" << challenge.algorithm;
        UTILS_PRINT << "399qop:" << challenge.qop;
    }
    return true;
}

/**
 * getDigestAuthorization for one call: signs with the login's stored challenge when it may,
 * else asks without authentication and signs with the challenge of the answer.
 */
int authorize(
    CameraClient& client, const Call& call, std::string& text, ChallengeUse& use)
{
    if (hasLineBreak(call.login) || hasLineBreak(call.password))
        return -1;
    if (signWithStored(call, text, use))
        return 401;

    CameraResponse response;
    const ExchangeError error = exchange(client, call, std::string(), response);
    if (error != ExchangeError::none)
    {
        UTILS_PRINT << call.name << " fail, " << describe(error);
        return -1;
    }
    if (call.logsChallenge)
        UTILS_PRINT << "374status :" << response.status;
    if (response.status == 200)
    {
        text = std::move(response.body);
        return 200;
    }
    if (response.status != 401)
    {
        text = statusErrorReply(response.status);
        return response.status;
    }
    return answerChallenge(call, response, text, use) ? 401 : -1;
}

/**
 * Sends the signed request. A 401 that says the nonce was stale is answered once per call,
 * signed with that 401's own challenge; any other 401 is the final answer: the camera refused
 * the credentials (one failed login). So is a second stale 401, which refuses a nonce just given.
 */
ExchangeError sendSigned(CameraClient& client, const Call& call, std::string header,
    ChallengeUse use, bool& staleRetried, CameraResponse& response, ChallengeUse& finalUse)
{
    for (;;)
    {
        finalUse = use;
        const ExchangeError error = exchange(client, call, header, response);
        if (error != ExchangeError::none || response.status != 401)
            return error;
        markChallenge(call, use, false);
        if (staleRetried || !saysStale(digestChallengeOf(response)))
        {
            call.credentialsRefused = true;
            return ExchangeError::none;
        }
        staleRetried = true;
        if (!answerChallenge(call, response, header, use))
            return ExchangeError::none;
    }
}

/** How a call ended, as its host operation counts it: an answer in time is an answer. */
CallOutcome outcomeOf(const Call& call)
{
    if (isNoAnswer(call.lastExchange))
        return CallOutcome::noAnswer;
    if (call.credentialsRefused)
        return CallOutcome::refusedCredentials;
    if (isServerErrorStatus(call.lastStatus))
        return CallOutcome::serverError;
    return CallOutcome::answered;
}

} // namespace

std::string statusErrorReply(int status)
{
    return kErrorReplyMarker + decimal(status);
}

DigestAuthState digestAuthStateSnapshot(const std::string& host, int port, const std::string& login)
{
    auto& table = digestTable();
    MutexLock lock(table.mutex);
    const DigestRecord* const record = findRecord(table, host, port, login);
    return record ? record->state : DigestAuthState();
}

std::size_t digestRecordCount()
{
    auto& table = digestTable();
    MutexLock lock(table.mutex);
    return table.records.size();
}

void resetDigestAuthState()
{
    auto& table = digestTable();
    MutexLock lock(table.mutex);
    table.records.clear();
    ++table.generations;
}

int getDigestAuthorization(
    CameraClient& client,
    const std::string& host,
    int port,
    const std::string& path,
    const std::string& login,
    const std::string& password,
    std::string& text)
{
    try
    {
        const Call call{host, port, login, password, path, "http_post", /*logsChallenge*/ true};
        std::string result;
        ChallengeUse use;
        const int status = authorize(client, call, result, use);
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
    std::string_view rest = header;
    skipBlanks(rest);
    takeToken(rest); //< The scheme.
    if (rest.empty() || !isBlank(rest.front()))
        return {};
    std::string_view paramName;
    std::string value;
    while (nextAuthParam(rest, paramName, value))
    {
        if (equalsIgnoringCase(paramName, name))
            return value;
    }
    return {};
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

void logStatusFailure(int status)
{
    // "Success": the exchange itself worked; the status is what failed.
    UTILS_PRINT << "res->status:" << status << " http_post err:Success";
}

/** A call over plain HTTP: a second attempt follows a signed request that got no answer. */
int httpCall(const Call& call, std::chrono::milliseconds requestTimeout, std::string& reply)
{
    bool staleRetried = false;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        CameraClient client(call.host, call.port, /*https*/ false, requestTimeout);

        std::string text;
        ChallengeUse use;
        const int status = authorize(client, call, text, use);
        if (status == -1)
            return -1;
        if (status != 401)
        {
            reply = std::move(text);
            return 0;
        }

        CameraResponse response;
        ChallengeUse answered;
        const ExchangeError error =
            sendSigned(client, call, std::move(text), use, staleRetried, response, answered);
        if (error != ExchangeError::none)
        {
            markChallenge(call, answered, false);
            if (isNoAnswer(error))
            {
                UTILS_PRINT << "http_post fail, error:" << attempt;
                continue;
            }
            UTILS_PRINT << "http_post fail, " << describe(error);
            return -1;
        }
        if (response.status == 401)
        {
            logStatusFailure(response.status);
            return -1;
        }
        markChallenge(call, answered, true);
        reply = response.status == 200
            ? std::move(response.body)
            : statusErrorReply(response.status);
        return 0;
    }
    return -1;
}

/** A call over HTTPS: one attempt, and only a 200 is a reply. */
int httpsCall(const Call& call, std::chrono::milliseconds requestTimeout, std::string& reply)
{
    CameraClient client(call.host, call.port, /*https*/ true, requestTimeout);
    std::string text;
    ChallengeUse use;
    const int status = authorize(client, call, text, use);
    if (status == -1)
        return -1;
    CameraResponse response;
    response.status = status;
    if (status == 200)
        response.body = std::move(text);
    if (status == 401)
    {
        ChallengeUse answered;
        bool staleRetried = false;
        const ExchangeError error =
            sendSigned(client, call, std::move(text), use, staleRetried, response, answered);
        if (error != ExchangeError::none)
        {
            markChallenge(call, answered, false);
            UTILS_PRINT << "https_post fail, " << describe(error);
            return -1;
        }
        if (response.status != 401)
            markChallenge(call, answered, true);
    }
    if (response.status != 200)
    {
        logStatusFailure(response.status);
        return -1;
    }
    reply = std::move(response.body);
    return 0;
}

/**
 * http_post and https_post: one call, each of its requests within the time-out, unless the
 * thread's host operation has given up on the camera, which then hears nothing.
 */
int callCamera(const std::string& host, int port, const std::string& login, const std::string& password,
    const std::string& path, std::string& reply, int timeoutSeconds, bool https, int* answerStatus)
{
    if (answerStatus)
        *answerStatus = 0;
    std::string target;
    if (!prepareRequest(host, port, login, password, path, target))
        return -1;
    if (!CameraOperation::admitsCall(host, port))
        return -1;
    // Each request gets the whole time-out: a Digest exchange takes two or three requests, each
    // a new connection, and on a long link those together may take longer than one time-out.
    const int defaultSeconds = https ? kHttpsDefaultTimeoutSeconds : kHttpDefaultTimeoutSeconds;
    const std::chrono::seconds timeout(timeoutSeconds > 0 ? timeoutSeconds : defaultSeconds);
    // A call that gets no answer waits one time-out; over HTTP, whose call tries once more
    // after a signed request got none, two.
    const auto silentCall = https ? timeout : 2 * timeout;
    const Call call{
        host, port, login, password, target, https ? "https_post" : "http_post", /*logsChallenge*/ !https};
    const auto start = std::chrono::steady_clock::now();
    const int result = https ? httpsCall(call, timeout, reply) : httpCall(call, timeout, reply);
    CameraOperation::recordCall(
        host, port, outcomeOf(call), std::chrono::steady_clock::now() - start, silentCall);
    if (answerStatus)
        *answerStatus = call.lastStatus;
    return result;
}

} // namespace

int http_post(
    const std::string& host,
    int port,
    const std::string& login,
    const std::string& password,
    const std::string& path,
    std::string& reply,
    int timeoutSeconds,
    int* answerStatus)
{
    try
    {
        return callCamera(
            host, port, login, password, path, reply, timeoutSeconds, /*https*/ false, answerStatus);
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
    int timeoutSeconds,
    int* answerStatus)
{
    try
    {
        return callCamera(
            host, port, login, password, path, reply, timeoutSeconds, /*https*/ true, answerStatus);
    }
    catch (...)
    {
        return -1;
    }
}

} // namespace nx::vms_server_plugins::analytics
