#pragma once

// A simulated camera for tests: a real HTTP or HTTPS server on 127.0.0.1 that speaks the
// camera's CGI dialect, asks for Digest authentication, and fails on demand.
//
//     CameraSimulator camera;                       // HTTP, Digest, login "admin"/"admin123"
//     camera.setParams("perimeterParam", "enable=1\nsensitivity=50\n");
//     std::string reply;
//     http_post(camera.host(), camera.port(), "admin", "admin123",
//         "/cgi-bin/param.cgi?action=get&type=perimeterParam&cameraID=1", reply, 0);
//     EXPECT_EQ(camera.countRequests("/cgi-bin/param.cgi?action=get&type=perimeterParam&cameraID=1"), 2);
//
// Every request is handled in this order:
//  1. it is logged (target byte for byte, Authorization header);
//     then, on a slow camera, it waits CameraOptions::answerDelay;
//  2. a rule with beforeAuth set that matches it is applied;
//  3. with Digest on, a request without valid credentials gets 401 and a challenge (with
//     DigestOptions::nonceOnce, one that has them uses its nonce up);
//  4. the first matching rule (the latest added first) is applied;
//  5. action=get of a type in the parameter store: 200 with the stored text;
//     action=set: recorded, then answered with Options::setReply;
//  6. anything else: Options::fallbackReply (404 by default).
//
// All methods are thread-safe. Several simulators may run at once, each on its own port.

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nx::vms_server_plugins::analytics::test {

/** What the simulator does instead of answering normally. */
enum class Fault
{
    none,
    /** Close the connection without sending a single byte of answer. */
    closeWithoutAnswer,
    /** Keep the connection open without answering until the client gives up (or the
     *  simulator stops, at most Reply::hangLimit), then close it. */
    neverAnswer,
};

/** One scripted answer. */
struct Reply
{
    int status = 200;
    std::string body;
    /** Waited before answering (a camera slower than the client's time-out). */
    std::chrono::milliseconds delay{0};
    Fault fault = Fault::none;
    /** Upper bound of a neverAnswer hang. */
    std::chrono::milliseconds hangLimit{10000};
};

/**
 * Scripted answer for requests to one CGI path. path is compared with the request's path (the
 * target before '?'); action and type with the raw query's "action" and "type" values; an
 * empty field matches anything.
 */
struct Rule
{
    std::string path;
    std::string action;
    std::string type;
    Reply reply;
    /** How many requests the rule answers before it retires; -1: no limit. */
    int times = -1;
    /** Applied before the Digest check, to unauthenticated requests too. */
    bool beforeAuth = false;
};

struct DigestOptions
{
    /** false: no authentication at all. */
    bool enabled = true;
    std::string login = "admin";
    std::string password = "admin123";
    std::string realm = "KX Camera";
    /** The current nonce (rotateNonce replaces it). */
    std::string nonce = "5f3a9c0d2b7e41a8";
    /** Empty: no opaque in the challenge (and none expected in the answer). */
    std::string opaque;
    /** Named in the challenge, unquoted (empty: not named); the hash is always MD5. */
    std::string algorithm = "MD5";
    /** Offered in the challenge, quoted, e.g. "auth" or "auth,auth-int"; empty: RFC 2069 style. */
    std::string qop = "auth";
    /** When not empty, sent as the whole WWW-Authenticate value instead of the built one
     *  (verification still uses the fields above). */
    std::string challengeOverride;
    /** Extra WWW-Authenticate headers sent before the Digest one (e.g. "Basic realm=\"x\""). */
    std::vector<std::string> extraChallenges;
    /** Each nonce opens one request: the camera then moves to a new one, and an answer with the
     *  old one gets 401 with stale=true (a web server that takes every nonce once). */
    bool nonceOnce = false;
};

struct CameraOptions
{
    bool https = false;
    DigestOptions digest;
    /** Answer to action=set requests after they are recorded. */
    Reply setReply{200, "OK"};
    /** Also apply a set request to the parameter store of its type, as a camera does: its
     *  key=value pairs (except action, type, cameraID) replace the stored lines of those keys,
     *  a figure or schedule list named in it replaces the whole stored list, and the pairs are
     *  kept in the request's order (repeated keys included), after the lines it left.
     *  "setStatisticsCfg" writes the store of "getStatisticsCfg". */
    bool applySetsToStore = false;
    /** Answer to a request nothing else claims. */
    Reply fallbackReply{404, ""};
    /** Waited before every request is handled, its 401 included (a slow camera). */
    std::chrono::milliseconds answerDelay{0};
};

/** One request as the simulator saw it. authenticated also proves that the Digest response
 *  was computed over the target bytes exactly as they came on the wire. */
struct LoggedRequest
{
    /** Request target (path and raw query), byte for byte as received. */
    std::string target;
    std::string path;
    std::string query;
    /** The Authorization header; empty when none. The HTTP library's server decodes %XX
     *  escapes in header values, so a uri holding them reads decoded here. */
    std::string authorization;
    /** The Authorization header was a valid Digest answer (false with Digest off). */
    bool authenticated = false;
    /** Status sent; 0 when the request was left unanswered (closeWithoutAnswer, neverAnswer). */
    int status = 0;
};

/** A recorded action=set request. */
struct SetRequest
{
    std::string type;
    std::string target;
    /** The query's pairs in order, raw (not percent-decoded). */
    std::vector<std::pair<std::string, std::string>> params;
};

/**
 * What a camera's CGI prints for its parameter types before its configuration is loaded: the
 * keys of the set requests, each once in the order first written, with unset after the "="
 * (nothing, or a placeholder such as "(null)"). By the type whose read answers it.
 */
std::map<std::string, std::string> keyLayouts(
    const std::vector<SetRequest>& sets, const std::string& unset = "");

class CameraSimulator
{
public:
    explicit CameraSimulator(CameraOptions options = {});
    ~CameraSimulator();
    CameraSimulator(const CameraSimulator&) = delete;
    CameraSimulator& operator=(const CameraSimulator&) = delete;

    std::string host() const { return "127.0.0.1"; }
    int port() const;
    bool isHttps() const;
    /** A device URL for this camera, e.g. "http://127.0.0.1:40123/onvif/device_service?channel=1". */
    std::string deviceUrl(int channel = 1) const;

    /** Stops answering; the destructor does it too. */
    void stop();

    // --- Authentication -------------------------------------------------------------------
    void setDigest(DigestOptions digest);
    DigestOptions digest() const;
    /** New nonce (generated when empty); answers with the old one get 401 with stale=true. */
    void rotateNonce(std::string nonce = {});
    /** Authorization headers that were present but not a valid answer to our challenge. */
    size_t rejectedAuthorizations() const;

    // --- Scripted replies -----------------------------------------------------------------
    void addRule(Rule rule);
    /** Shorthand for addRule({path, action, type, reply}). */
    void script(const std::string& path, const std::string& action, const std::string& type,
        Reply reply);
    /** Each read (action=get) of a type in bodies, of every type where the type is empty, is
     *  answered with status and that body, times times each (-1: until the rules are cleared). */
    void answerReads(
        const std::map<std::string, std::string>& bodies, int times = -1, int status = 200);
    void clearRules();

    // --- Parameter store ------------------------------------------------------------------
    /** Replaces what action=get&type=<type> answers: key=value lines, sent as given. */
    void setParams(const std::string& type, std::string text);
    /** Sets one key of a type (replacing its line or appending "key=value\n"). */
    void setParam(const std::string& type, const std::string& key, const std::string& value);
    std::string params(const std::string& type) const;
    std::vector<SetRequest> setRequests() const;

    // --- Request log ----------------------------------------------------------------------
    std::vector<LoggedRequest> requests() const;
    std::vector<std::string> targets() const;
    /** Requests whose target equals target byte for byte. */
    size_t countRequests(const std::string& target) const;
    void clearLog();

    // --- Helpers --------------------------------------------------------------------------
    /** A loopback port with nothing listening (connections to it are refused). */
    static int refusedPort();
    /** Value of one parameter of an Authorization or WWW-Authenticate header ("" if absent). */
    static std::string headerParam(const std::string& header, const std::string& name);
    /** MD5 in lower-case hex, computed independently of the library under test. */
    static std::string md5(const std::string& text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace nx::vms_server_plugins::analytics::test
