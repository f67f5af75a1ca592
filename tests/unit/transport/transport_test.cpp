/*
 * Tests http_post and https_post against an in-process CameraSimulator and check the reply string,
 * the return code, the requests the camera saw, the transport's log lines and the Digest record
 * read back through digestAuthStateSnapshot. A call to a cold camera sends an unsigned request,
 * gets a 401 challenge and answers it with a signed request. Later calls reuse the stored record
 * with the next nonce count, so they need one request each. Records are kept per host, port and
 * login. They outlive a single call, so every test starts from resetDigestAuthState, and
 * table-driven tests reset again for each case. A call returns 0 on success; on the failures shown
 * it returns -1 and leaves the reply string as it was.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/common/camera_request.h>
#include <nx/vms_server_plugins/analytics/common/camera_transport.h>

#include "support/camera_simulator.h"
#include "support/log_capture.h"

namespace nx::vms_server_plugins::analytics {
namespace {

using namespace std::chrono_literals;
using test::CameraOptions;
using test::CameraSimulator;
using test::DigestOptions;
using test::Fault;
using test::LogCapture;
using test::Reply;
using test::Rule;

// The target every test asks for unless it passes its own; the Digest layout regex in
// DigestThenReuseWithNextNonceCount spells it out escaped as the expected uri.
constexpr char kPath[] = "/cgi-bin/param.cgi?action=get&type=perimeterParam&cameraID=1";
constexpr char kLogin[] = "admin";
constexpr char kPassword[] = "admin123";
// Sentinel stored in the reply before calls that should fail, so the tests can prove a failure
// writes nothing into the reply.
constexpr char kUntouched[] = "untouched";

class Transport: public ::testing::Test
{
protected:
    // The Digest records persist between calls, so each test starts with none; digestRecordCount
    // then counts only the records this test's cameras created.
    void SetUp() override { resetDigestAuthState(); }

    // Chooses https_post or http_post from the simulator's scheme. The defaults come in the order
    // timeout, path, password, login, so a test that sets the login must pass all the others. A
    // timeout of 0 selects the transport's default, as the TimeOuts test shows.
    static int get(const CameraSimulator& camera, std::string& reply, int timeout = 0,
        const std::string& path = kPath, const std::string& password = kPassword,
        const std::string& login = kLogin)
    {
        return camera.isHttps()
            ? https_post(camera.host(), camera.port(), login, password, path, reply, timeout)
            : http_post(camera.host(), camera.port(), login, password, path, reply, timeout);
    }

    // Collects the transport's log lines for each test; tests compare them exactly with lines(),
    // or by substring with count() and linesWith().
    LogCapture log;
};

// Options for a camera that answers without any challenge; the flag picks HTTPS.
CameraOptions noAuth(bool https = false)
{
    CameraOptions options;
    options.https = https;
    options.digest.enabled = false;
    return options;
}

TEST_F(Transport, NoAuthenticationNeeded)
{
    CameraSimulator camera(noAuth());
    camera.setParams("perimeterParam", "enable=1\n");
    // Two calls show that a camera that never challenged leaves no valid record, so the second
    // call is sent unsigned as well.
    for (int call = 0; call < 2; ++call)
    {
        std::string reply;
        ASSERT_EQ(get(camera, reply), 0);
        EXPECT_EQ(reply, "enable=1\n");
        EXPECT_FALSE(digestAuthStateSnapshot(camera.host(), camera.port(), kLogin).valid);
    }
    // Each call asks without authentication again.
    ASSERT_EQ(camera.requests().size(), 2u);
    for (const auto& request: camera.requests())
    {
        EXPECT_EQ(request.target, kPath);
        EXPECT_EQ(request.authorization, "");
    }
}

// Fixed realm, nonce and opaque values let the test spell out the exact challenge text and the
// layout of the Authorization header.
TEST_F(Transport, DigestThenReuseWithNextNonceCount)
{
    CameraOptions options;
    options.digest.realm = "R";
    options.digest.nonce = "N1";
    options.digest.opaque = "O";
    CameraSimulator camera(options);
    camera.setParams("perimeterParam", "enable=1\n");

    std::string reply;
    // The transport prints the WWW-Authenticate header it received to stdout; capturing stdout
    // lets the test check that text exactly.
    testing::internal::CaptureStdout();
    ASSERT_EQ(get(camera, reply), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(reply, "enable=1\n");
    EXPECT_EQ(out, "WWW-Authenticate: Digest realm=\"R\", qop=\"auth\", nonce=\"N1\", opaque=\"O\", "
        "algorithm=MD5\n");

    std::string second;
    ASSERT_EQ(get(camera, second), 0);
    EXPECT_EQ(second, "enable=1\n");

    const auto requests = camera.requests();
    ASSERT_EQ(requests.size(), 3u); //< Challenge + answer, then one exchange.
    EXPECT_EQ(requests[0].authorization, "");
    EXPECT_EQ(requests[0].status, 401);
    // Group 1 captures nc. The response must be 32 lowercase hex digits and the cnonce 16
    // uppercase hex digits; the rest of the header, spacing included, must match exactly.
    const std::regex layout("Digest username=\"admin\", realm=\"R\", nonce=\"N1\", "
        "uri=\"/cgi-bin/param\\.cgi\\?action=get&type=perimeterParam&cameraID=1\", "
        "response=\"[0-9a-f]{32}\", opaque=\"O\", algorithm=\"MD5\", qop=auth, nc=(0000000[12]),  "
        "cnonce=\"[0-9A-F]{16}\"");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(requests[1].authorization, match, layout)) << requests[1].authorization;
    // The answer to the challenge carries nc=00000001 and the reused record's next request carries
    // 00000002, which agrees with the snapshot's nonceCount of 2.
    EXPECT_EQ(match[1], "00000001");
    ASSERT_TRUE(std::regex_match(requests[2].authorization, match, layout)) << requests[2].authorization;
    EXPECT_EQ(match[1], "00000002");
    for (const auto& request: requests)
        EXPECT_EQ(request.target, kPath);
    EXPECT_TRUE(requests[1].authenticated && requests[2].authenticated);

    const DigestAuthState state = digestAuthStateSnapshot(camera.host(), camera.port(), kLogin);
    EXPECT_TRUE(state.valid);
    EXPECT_EQ(state.nonceCount, 2);

    // The challenge parse logs these lines in this order; the test compares them exactly and as a
    // whole list, so any extra or reordered line fails it.
    const std::vector<std::string> expectedLines = {
        "[utils] 374status :401",
        "[utils] 383www_authenticate:Digest realm=\"R\", qop=\"auth\", nonce=\"N1\", opaque=\"O\", algorithm=MD5",
        "[utils] 394realm:R",
        "[utils] 396nonce:N1",
        "[utils] 397opaque:O",
        "[utils] 398algorithm:MD5",
        "[utils] 399qop:auth",
    };
    EXPECT_EQ(log.lines(), expectedLines);
}

TEST_F(Transport, ChallengeVariants)
{
    // One challenge shape per case. An empty qop means none is offered, a non-empty
    // challengeOverride replaces the challenge header text, extraChallenges adds further challenge
    // headers, and login is used on both sides.
    struct Case
    {
        const char* name;
        std::string qop;
        std::string challengeOverride;
        std::vector<std::string> extraChallenges;
        std::string login = kLogin;
    };
    const Case cases[] = {
        {"no qop", "", "", {}},
        {"qop list offering auth", "auth-int,auth", "", {}},
        {"Basic challenge before the Digest one", "auth", "", {"Basic realm=\"cam\""}},
        {"algorithm last and unquoted", "auth",
            "Digest realm=\"KX Camera\", nonce=\"5f3a9c0d2b7e41a8\", qop=\"auth\", algorithm=MD5", {}},
        {"quote and backslash in the login", "auth", "", {}, "ad\"m\\in"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        // All cases run inside one test, so the record left by the previous case has to be
        // dropped.
        resetDigestAuthState();
        CameraOptions options;
        options.digest.login = c.login;
        options.digest.qop = c.qop;
        options.digest.challengeOverride = c.challengeOverride;
        options.digest.extraChallenges = c.extraChallenges;
        CameraSimulator camera(options);
        camera.setParams("perimeterParam", "x=1\n");
        for (int call = 0; call < 2; ++call)
        {
            std::string reply;
            ASSERT_EQ(get(camera, reply, 0, kPath, kPassword, c.login), 0);
            EXPECT_EQ(reply, "x=1\n");
        }
        const auto requests = camera.requests();
        // Three requests are expected: the unsigned 401, the signed answer and one reused signed
        // request. A rejection count of 0 shows the camera accepted every signature, including the
        // one whose login holds a quote and a backslash.
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(camera.rejectedAuthorizations(), 0u);
        const std::string& header = requests[2].authorization;
        // The client answers qop=auth even when the camera offers "auth-int,auth", and it sends
        // neither qop nor nc when no qop was offered.
        EXPECT_EQ(CameraSimulator::headerParam(header, "qop"), c.qop.empty() ? "" : "auth");
        EXPECT_EQ(header.find("nc=") == std::string::npos, c.qop.empty());
        EXPECT_EQ(digestAuthStateSnapshot(camera.host(), camera.port(), c.login).nonceCount, 2); //< Counted with or without qop.
    }
}

// A wrong password to a cold camera gives exactly two requests, the unsigned 401 and one rejected
// signed answer. No record is kept, and one failure line is logged.
TEST_F(Transport, WrongPasswordFailsAfterOneAttempt)
{
    CameraSimulator camera;
    std::string reply = kUntouched;
    EXPECT_EQ(get(camera, reply, 0, kPath, "wrong"), -1);
    EXPECT_EQ(reply, kUntouched);
    EXPECT_EQ(camera.requests().size(), 2u);
    EXPECT_EQ(camera.rejectedAuthorizations(), 1u);
    EXPECT_FALSE(digestAuthStateSnapshot(camera.host(), camera.port(), kLogin).valid);
    EXPECT_EQ(log.count("[utils] res->status:401 http_post err:"), 1u);
}

// Each login at a camera keeps its own record: another login's refused credentials leave a
// warm login signing at once.
TEST_F(Transport, EachLoginKeepsItsOwnRecord)
{
    CameraSimulator camera;
    camera.setParams("perimeterParam", "x=1\n");
    std::string reply;
    ASSERT_EQ(get(camera, reply), 0); //< Warm.
    // With "operator" the failed login needs a challenge (2 requests), and admin's record stays
    // warm (1 request after). With admin itself the wrong password is signed at once with the warm
    // record (1 request), spoiling it, so the next good call needs a fresh challenge (2 requests).
    for (const char* other: {"operator", kLogin})
    {
        SCOPED_TRACE(other);
        const bool sameLogin = other == std::string(kLogin);
        // Clearing the camera's log makes requests() count only the calls that follow.
        camera.clearLog();
        EXPECT_EQ(get(camera, reply, 0, kPath, "wrong", other), -1);
        EXPECT_EQ(camera.requests().size(), sameLogin ? 1u : 2u); //< Signed at once with its own record.
        camera.clearLog();
        ASSERT_EQ(get(camera, reply), 0);
        // A wrong password of the same login does spoil its record.
        EXPECT_EQ(camera.requests().size(), sameLogin ? 2u : 1u);
        EXPECT_TRUE(digestAuthStateSnapshot(camera.host(), camera.port(), kLogin).valid);
    }
    // The refused login still owns a record, invalid but holding its login, so two records exist:
    // one per login.
    EXPECT_FALSE(digestAuthStateSnapshot(camera.host(), camera.port(), "operator").valid);
    EXPECT_EQ(digestAuthStateSnapshot(camera.host(), camera.port(), "operator").login, "operator");
    EXPECT_EQ(digestRecordCount(), 2u);
}

// The camera's 401 says stale=true: the retry is signed with that 401's own challenge, no
// unsigned request in between; HTTPS keeps the record as HTTP does.
TEST_F(Transport, StaleNonceIsAnsweredWithTheNewChallenge)
{
    for (const bool https: {false, true})
    {
        SCOPED_TRACE(https ? "https" : "http");
        resetDigestAuthState();
        CameraOptions options;
        options.https = https;
        CameraSimulator camera(options);
        camera.setParams("perimeterParam", "x=1\n");
        std::string reply;
        ASSERT_EQ(get(camera, reply), 0);
        // Changing the nonce makes the camera answer the old signature with a stale 401. The retry
        // signs against N2, and its nonce count restarts at 00000001.
        camera.rotateNonce("N2");
        camera.clearLog();

        reply.clear();
        ASSERT_EQ(get(camera, reply), 0);
        EXPECT_EQ(reply, "x=1\n");
        const auto requests = camera.requests();
        ASSERT_EQ(requests.size(), 2u); //< Stale answer, then the answer to its challenge.
        EXPECT_EQ(requests[0].status, 401);
        EXPECT_NE(requests[0].authorization, "");
        EXPECT_EQ(CameraSimulator::headerParam(requests[1].authorization, "nonce"), "N2");
        EXPECT_EQ(CameraSimulator::headerParam(requests[1].authorization, "nc"), "00000001");
        EXPECT_TRUE(requests[1].authenticated);
        EXPECT_TRUE(digestAuthStateSnapshot(camera.host(), camera.port(), kLogin).valid);
    }
}

// A 401 without a Digest challenge cannot be answered: the call fails after one request.
TEST_F(Transport, ChallengeWithoutDigestFailsAtOnce)
{
    // The override leaves only a Basic challenge, so there is nothing the Digest client can
    // answer.
    CameraOptions options;
    options.digest.challengeOverride = "Basic realm=\"cam\"";
    CameraSimulator camera(options);
    std::string reply = kUntouched;
    EXPECT_EQ(get(camera, reply), -1);
    EXPECT_EQ(reply, kUntouched);
    EXPECT_EQ(camera.requests().size(), 1u);
    EXPECT_FALSE(digestAuthStateSnapshot(camera.host(), camera.port(), kLogin).valid);
}

// A plain 401 to a signed request (the password changed) is one failed login: no fresh
// challenge, no second signed request.
TEST_F(Transport, PasswordChangedAfterReuseFailsAtOnce)
{
    CameraSimulator camera;
    camera.setParams("perimeterParam", "x=1\n");
    std::string reply;
    ASSERT_EQ(get(camera, reply), 0);
    ASSERT_TRUE(digestAuthStateSnapshot(camera.host(), camera.port(), kLogin).valid);

    // Changing the camera's password after a warm call means the next signature, built from the
    // stored record, is rejected.
    DigestOptions digest = camera.digest();
    digest.password = "changed";
    camera.setDigest(digest);
    camera.clearLog();
    log.clear();

    reply = kUntouched;
    EXPECT_EQ(get(camera, reply), -1);
    EXPECT_EQ(reply, kUntouched);
    const auto requests = camera.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].authorization, "");
    EXPECT_EQ(camera.rejectedAuthorizations(), 1u);
    EXPECT_FALSE(digestAuthStateSnapshot(camera.host(), camera.port(), kLogin).valid);
    // Only one log line is expected, the 401 status line, with the error text exactly as shown.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[utils] res->status:401 http_post err:Success"});
}

// Over HTTP, non-200 statuses become a reply of "Error,return=<status>" with result 0. Over HTTPS,
// 404 and 500 give -1 and leave the reply untouched. A 200 body passes through as it is, even when
// it reads as an error.
TEST_F(Transport, StatusReplies)
{
    struct Case
    {
        bool https;
        Reply answer;
        int expectedResult;
        std::string expectedReply;
        /** The reply tells a failing web server (5xx) from the camera's own refusal. */
        bool serverError = false;
    };
    const Case cases[] = {
        {false, {404, "not here"}, 0, "Error,return=404"},
        {false, {500, ""}, 0, "Error,return=500", true},
        {false, {599, "busy"}, 0, "Error,return=599", true},
        {false, {200, "Error,return=-1\n"}, 0, "Error,return=-1\n"},
        {true, {404, "not here"}, -1, kUntouched},
        {true, {500, ""}, -1, kUntouched},
        {true, {200, "Error,return=-1\n"}, 0, "Error,return=-1\n"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(std::string(c.https ? "https " : "http ") + std::to_string(c.answer.status));
        resetDigestAuthState();
        log.clear();
        CameraOptions options;
        options.https = c.https;
        CameraSimulator camera(options);
        // Scripts the answer for param.cgi requests with action get and type perimeterParam, so
        // the signed request gets the case's status.
        camera.script("/cgi-bin/param.cgi", "get", "perimeterParam", c.answer);
        std::string reply = kUntouched;
        EXPECT_EQ(get(camera, reply), c.expectedResult);
        EXPECT_EQ(reply, c.expectedReply);
        EXPECT_EQ(isServerErrorReply(reply), c.serverError);
        const auto requests = camera.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_TRUE(requests[1].authenticated);
        EXPECT_EQ(requests[1].status, c.answer.status);
        EXPECT_TRUE(digestAuthStateSnapshot(camera.host(), camera.port(), kLogin).valid); //< Any status but 401 validates.
        // A status line is logged only for the cases that return -1.
        EXPECT_EQ(log.count("res->status:" + std::to_string(c.answer.status) + " http_post err:"),
            c.expectedResult == -1 ? 1u : 0u);
    }
}

TEST_F(Transport, NoResponse)
{
    // expectedFailLines counts the "http_post fail, error:" lines; otherLine, when set, must be
    // logged exactly once.
    struct Case
    {
        const char* name;
        Rule rule;
        size_t expectedRequests;
        size_t expectedFailLines;
        const char* otherLine = nullptr;
    };
    // A signed request left unanswered is tried once more with a new challenge, each request
    // within the whole time-out; an unsigned one is not.
    const Case cases[] = {
        {"authenticated request closed unanswered",
            {"", "", "", {200, "", 0ms, Fault::closeWithoutAnswer}}, 4, 2},
        {"unauthenticated request closed unanswered",
            {"", "", "", {200, "", 0ms, Fault::closeWithoutAnswer}, -1, /*beforeAuth*/ true}, 1, 0,
            "[utils] http_post fail, closed without an answer"},
        {"authenticated request never answered",
            {"", "", "", {200, "", 0ms, Fault::neverAnswer}}, 4, 2},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        resetDigestAuthState();
        log.clear();
        CameraSimulator camera;
        camera.addRule(c.rule);
        std::string reply = kUntouched;
        // With a 1 s timeout, the four requests of a signed case, two of them unanswered, must all
        // finish within the 2.5 s bound. Trace: 401, signed and unanswered, a fresh 401, signed
        // and unanswered again.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(get(camera, reply, /*timeout*/ 1), -1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2 * 1000ms + 500ms);
        EXPECT_EQ(reply, kUntouched);
        EXPECT_EQ(camera.requests().size(), c.expectedRequests);
        EXPECT_FALSE(digestAuthStateSnapshot(camera.host(), camera.port(), kLogin).valid);
        const auto lines = log.linesWith("http_post fail, error:");
        ASSERT_EQ(lines.size(), c.expectedFailLines);
        // The failure lines are checked in order, one for each unanswered signed attempt.
        if (c.expectedFailLines >= 1)
        {
            EXPECT_EQ(lines[0], "[utils] http_post fail, error:0");
        }
        if (c.expectedFailLines == 2)
        {
            EXPECT_EQ(lines[1], "[utils] http_post fail, error:1");
        }
        if (c.otherLine)
        {
            EXPECT_EQ(log.count(c.otherLine), 1u);
        }
    }
}

TEST_F(Transport, RefusedPortAndBadArguments)
{
    // A port nothing listens on. The cases cover a refused connection, port 0, a port above 65535,
    // an empty host, CR LF in the host, a path without a leading slash and CR LF in the login;
    // each must fail over both schemes.
    const int refused = CameraSimulator::refusedPort();
    struct Case { std::string host; int port; std::string login; std::string path; };
    const Case cases[] = {
        {"127.0.0.1", refused, kLogin, kPath},
        {"127.0.0.1", 0, kLogin, kPath},
        {"127.0.0.1", 70000, kLogin, kPath},
        {"", 80, kLogin, kPath},
        {"127.0.0.1\r\nX: y", refused, kLogin, kPath},
        {"127.0.0.1", refused, kLogin, "no-slash"},
        {"127.0.0.1", refused, "admin\r\nX-Injected: 1", kPath},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.host + ":" + std::to_string(c.port) + " " + c.path);
        std::string reply = kUntouched;
        EXPECT_EQ(http_post(c.host, c.port, c.login, kPassword, c.path, reply, 1), -1);
        EXPECT_EQ(https_post(c.host, c.port, c.login, kPassword, c.path, reply, 1), -1);
        // One reply string serves both calls, so this single check covers both failures.
        EXPECT_EQ(reply, kUntouched);
    }
}

// Line breaks in the login or the password are refused before anything is sent, so the camera
// records no request at all.
TEST_F(Transport, LineBreakInCredentialsSendsNothing)
{
    CameraSimulator camera;
    for (const auto& [login, password]: {std::pair<std::string, std::string>{"ad\nmin", kPassword},
        {kLogin, "pass\rword"}})
    {
        std::string reply = kUntouched;
        EXPECT_EQ(get(camera, reply, 0, kPath, password, login), -1);
        EXPECT_EQ(reply, kUntouched);
    }
    EXPECT_TRUE(camera.requests().empty());
}

// The target on the wire is the Digest uri byte for byte: no second encoding by the client.
TEST_F(Transport, PathOnTheWireIsTheDigestUri)
{
    // The path carries commas, a semicolon, a colon, an apostrophe, a plus and %2C. These must
    // reach the camera unchanged; %2C must not become %252C.
    const std::string path =
        "/cgi-bin/param.cgi?action=set&type=perimeterParam&cameraID=1&points=10,20;30,40&name=a%2Cb+c:d'e";
    for (const bool https: {false, true})
    {
        SCOPED_TRACE(https ? "https" : "http");
        resetDigestAuthState();
        CameraOptions options;
        options.https = https;
        options.digest.qop = "auth"; //< The HTTP library's client would prefer auth-int if offered.
        CameraSimulator camera(options);
        std::string reply;
        ASSERT_EQ(get(camera, reply, 0, path), 0);
        EXPECT_EQ(reply, "OK");
        const auto requests = camera.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].target, path);
        EXPECT_TRUE(requests[1].authenticated); //< Response computed over the wire bytes.
        EXPECT_EQ(camera.rejectedAuthorizations(), 0u);
        // The camera records the set action, with its type parsed from the query.
        ASSERT_EQ(camera.setRequests().size(), 1u);
        EXPECT_EQ(camera.setRequests()[0].type, "perimeterParam");
    }
}

TEST_F(Transport, UnsafeBytesAreEncodedOnceForWireAndUri)
{
    CameraSimulator camera;
    std::string reply;
    // The space, the two UTF-8 bytes of é and the tab become %20, %C3%A9 and %09. The signature
    // still verifies, so the Digest uri uses the same encoded form.
    ASSERT_EQ(get(camera, reply, 0, "/cgi-bin/param.cgi?action=set&type=t&name=a b\xC3\xA9\t"), 0);
    const auto requests = camera.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/cgi-bin/param.cgi?action=set&type=t&name=a%20b%C3%A9%09");
    EXPECT_TRUE(requests[1].authenticated);
}

TEST_F(Transport, HttpsDigest)
{
    CameraOptions options;
    options.https = true;
    CameraSimulator camera(options);
    camera.setParams("perimeterParam", "enable=0\n");
    std::string reply;
    ASSERT_EQ(get(camera, reply), 0);
    EXPECT_EQ(reply, "enable=0\n");
    EXPECT_EQ(camera.requests().size(), 2u);
    EXPECT_TRUE(digestAuthStateSnapshot(camera.host(), camera.port(), kLogin).valid); //< Kept as over HTTP.

    // A wrong password to a cold camera is one failed login: one unsigned and one signed request.
    resetDigestAuthState();
    // The log is cleared so the two requests below are counted on their own.
    camera.clearLog();
    reply = kUntouched;
    EXPECT_EQ(get(camera, reply, 0, kPath, "wrong"), -1);
    EXPECT_EQ(reply, kUntouched);
    ASSERT_EQ(camera.requests().size(), 2u);
    EXPECT_EQ(camera.requests()[0].authorization, "");
    EXPECT_EQ(camera.rejectedAuthorizations(), 1u);
}

// Each camera keeps its own Digest record: cameras taking turns each pay one 401, once, and
// then one request per call, as if each were the only camera.
TEST_F(Transport, CamerasTakingTurnsEachPayOneChallenge)
{
    // Each camera has its own nonce and password. If one record were shared, each turn would
    // trigger a fresh challenge instead of one 401 per camera.
    constexpr int kCameras = 3;
    constexpr int kRounds = 4;
    std::vector<std::unique_ptr<CameraSimulator>> cameras;
    for (int i = 0; i < kCameras; ++i)
    {
        CameraOptions options;
        options.digest.nonce = "nonce" + std::to_string(i);
        options.digest.password = "password" + std::to_string(i);
        cameras.push_back(std::make_unique<CameraSimulator>(options));
        cameras.back()->setParams("perimeterParam", "camera=" + std::to_string(i) + "\n");
    }
    for (int round = 0; round < kRounds; ++round)
    {
        for (int i = 0; i < kCameras; ++i)
        {
            std::string reply;
            ASSERT_EQ(get(*cameras[i], reply, 0, kPath, "password" + std::to_string(i)), 0);
            EXPECT_EQ(reply, "camera=" + std::to_string(i) + "\n");
        }
    }
    for (int i = 0; i < kCameras; ++i)
    {
        SCOPED_TRACE(i);
        const auto requests = cameras[i]->requests();
        // Five requests per camera: one 401 and then four signed ones. The nonce count is 4
        // because the answer took nc 1 and the three reuses took 2 to 4.
        ASSERT_EQ(requests.size(), size_t{kRounds + 1});
        EXPECT_EQ(requests[0].status, 401);
        EXPECT_EQ(cameras[i]->rejectedAuthorizations(), 0u);
        for (size_t r = 1; r < requests.size(); ++r)
        {
            EXPECT_EQ(requests[r].status, 200);
            EXPECT_EQ(CameraSimulator::headerParam(requests[r].authorization, "nonce"),
                "nonce" + std::to_string(i));
        }
        const DigestAuthState state = digestAuthStateSnapshot(cameras[i]->host(), cameras[i]->port(), kLogin);
        EXPECT_TRUE(state.valid);
        EXPECT_EQ(state.nonceCount, kRounds);
    }
    // One record per camera, each under the same login.
    EXPECT_EQ(digestRecordCount(), size_t{kCameras});
}

// An empty password is a password like any other: the challenge is answered over both schemes.
TEST_F(Transport, EmptyPasswordStillAnswersTheChallenge)
{
    for (const bool https: {false, true})
    {
        SCOPED_TRACE(https ? "https" : "http");
        CameraOptions options;
        options.https = https;
        options.digest.password = "";
        CameraSimulator camera(options);
        camera.setParams("perimeterParam", "x=1\n");
        std::string reply;
        ASSERT_EQ(get(camera, reply, 0, kPath, ""), 0);
        EXPECT_EQ(reply, "x=1\n");
        const auto requests = camera.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_TRUE(requests[1].authenticated);
    }
}

// A camera named rather than numbered: the name is looked up within the call's time, and every
// address it has is tried in turn.
TEST_F(Transport, CameraByName)
{
    for (const bool https: {false, true})
    {
        SCOPED_TRACE(https ? "https" : "http");
        CameraOptions options;
        options.https = https;
        CameraSimulator camera(options);
        camera.setParams("perimeterParam", "x=1\n");
        std::string reply;
        // The host is given as "localhost", not a numeric address, with a 2 s timeout covering the
        // name lookup as well.
        ASSERT_EQ(https
            ? https_post("localhost", camera.port(), kLogin, kPassword, kPath, reply, 2)
            : http_post("localhost", camera.port(), kLogin, kPassword, kPath, reply, 2), 0);
        EXPECT_EQ(reply, "x=1\n");
    }
}

// Time-outs: 0 or less selects the default (2 s over HTTP, 10 s over HTTPS); the cases run at
// once so the whole table costs about its slowest case.
TEST_F(Transport, TimeOuts)
{
    // A 1 s timeout fails against a 1.3 s delay. A timeout of 0 or -5 selects the default, so the
    // 1.3 s HTTP delay and the 2.3 s HTTPS delay both succeed.
    struct Case { bool https; int timeout; std::chrono::milliseconds delay; int expected; };
    const std::vector<Case> cases = {
        {false, 1, 1300ms, -1},
        {false, 0, 1300ms, 0},
        {false, -5, 1300ms, 0},
        {true, 1, 1300ms, -1},
        {true, 0, 2300ms, 0},
        {true, -5, 2300ms, 0},
    };
    std::vector<std::unique_ptr<CameraSimulator>> cameras;
    // Starting at 1, which is neither 0 nor -1, makes a thread that never stored a result fail the
    // check.
    std::vector<int> results(cases.size(), 1);
    std::vector<std::chrono::steady_clock::duration> durations(cases.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        cameras.push_back(std::make_unique<CameraSimulator>(noAuth(cases[i].https)));
        // Every camera answers after the case's delay; the empty path, action and type in the
        // script are used for all six cameras.
        cameras.back()->script("", "", "", {200, "x=1\n", cases[i].delay});
    }
    for (size_t i = 0; i < cases.size(); ++i)
    {
        // Each thread writes only its own slot of results and durations, and join() comes before
        // any read.
        threads.emplace_back([&, i]()
            {
                std::string reply;
                const auto start = std::chrono::steady_clock::now();
                results[i] = get(*cameras[i], reply, cases[i].timeout);
                durations[i] = std::chrono::steady_clock::now() - start;
            });
    }
    for (auto& thread: threads)
        thread.join();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(std::string(cases[i].https ? "https " : "http ") + std::to_string(cases[i].timeout));
        EXPECT_EQ(results[i], cases[i].expected);
        if (cases[i].expected == -1)
        {
            // A failing call must return within 1.25 s, before the 1.3 s answer arrives.
            EXPECT_LT(durations[i], 1250ms);
        }
        // These cameras never challenge and no retry follows a timeout, so each saw one request.
        EXPECT_EQ(cameras[i]->requests().size(), 1u);
    }
}

// Two cameras at one address on two ports, eight threads: no request may use the other
// camera's challenge, so no camera ever rejects an answer and every call succeeds.
TEST_F(Transport, ConcurrentCamerasOnOneAddress)
{
    // Distinct nonce, realm and password per camera mean that a signature built from the other
    // camera's challenge would be rejected.
    CameraOptions optionsA;
    optionsA.digest.nonce = "nonceA";
    optionsA.digest.realm = "realmA";
    optionsA.digest.password = "passwordA";
    CameraOptions optionsB;
    optionsB.digest.nonce = "nonceB";
    optionsB.digest.realm = "realmB";
    optionsB.digest.password = "passwordB";
    CameraSimulator a(optionsA);
    CameraSimulator b(optionsB);
    a.setParams("perimeterParam", "camera=A\n");
    b.setParams("perimeterParam", "camera=B\n");

    constexpr int kThreads = 8;
    constexpr int kCallsPerThread = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t]()
            {
                for (int i = 0; i < kCallsPerThread; ++i)
                {
                    // Sends about two thirds of the calls to A; for thread 0, call 0 goes to B and
                    // calls 1 and 2 go to A.
                    const bool useA = (t + i) % 3 != 0;
                    std::string reply;
                    const int result = useA
                        ? http_post(a.host(), a.port(), kLogin, "passwordA", kPath, reply, 5)
                        : http_post(b.host(), b.port(), kLogin, "passwordB", kPath, reply, 5);
                    if (result != 0 || reply != (useA ? "camera=A\n" : "camera=B\n"))
                        ++failures;
                }
            });
    }
    for (auto& thread: threads)
        thread.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(a.rejectedAuthorizations(), 0u);
    EXPECT_EQ(b.rejectedAuthorizations(), 0u);
    // At least one request per call, and more when a thread has to answer a fresh challenge.
    EXPECT_GE(a.requests().size() + b.requests().size(), size_t{kThreads * kCallsPerThread});
}

} // namespace
} // namespace nx::vms_server_plugins::analytics
