/*
 * Drives http_post and https_post against HostileCamera, a test server whose script picks, per
 * request, the bytes to send, their pace and whether to close or hold the connection, and against
 * a well-behaved CameraSimulator. Each call is timed with steady_clock and checked for its result
 * code, reply text, the requests the camera read and the exact lines LogCapture collected. The
 * fixture resets the Digest state before each test, and loops over cases reset it, and the log,
 * again so no case sees another's nonce or lines. The last test wraps calls in a CameraOperation
 * to check when later calls to one camera are skipped.
 */
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/common/camera_operation.h>
#include <nx/vms_server_plugins/analytics/common/camera_transport.h>

#include "support/camera_simulator.h"
#include "support/hostile_camera.h"
#include "support/log_capture.h"

namespace nx::vms_server_plugins::analytics {
namespace {

using namespace std::chrono_literals;
using test::CameraSimulator;
using test::HostileAnswer;
using test::HostileCamera;
using test::HostileRequest;
using test::LogCapture;

// The same query path for every call; the tests compare it with the request target the camera
// read.
constexpr char kPath[] = "/cgi-bin/param.cgi?action=get&type=perimeterParam&cameraID=1";
// A failed call must leave the caller's reply exactly this text.
constexpr char kUntouched[] = "untouched";
// Generous: a call must end near its time-out, never near what the camera would make it.
constexpr auto kMargin = 700ms;

// What one call returned, what it wrote into the reply, and how long it took.
struct Outcome
{
    int result = 0;
    // Starts as kUntouched so a failed call that writes into the reply is caught.
    std::string reply = kUntouched;
    std::chrono::steady_clock::duration duration{};
};

// Times one call with steady_clock from just before the post to just after it; https picks
// https_post, otherwise http_post.
Outcome call(const HostileCamera& camera, int timeoutSeconds, bool https = false,
    const std::string& password = "admin123")
{
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    outcome.result = https
        ? https_post(camera.host(), camera.port(), "admin", password, kPath, outcome.reply, timeoutSeconds)
        : http_post(camera.host(), camera.port(), "admin", password, kPath, outcome.reply, timeoutSeconds);
    outcome.duration = std::chrono::steady_clock::now() - start;
    return outcome;
}

// Builds a hand-written answer: head is sent as given and filler adds that many more bytes;
// trickle paces the bytes and holdOpen keeps the connection open.
HostileAnswer raw(std::string head, size_t filler = 0, std::chrono::milliseconds trickle = 0ms,
    bool holdOpen = false)
{
    HostileAnswer answer;
    answer.head = std::move(head);
    answer.fillerBytes = filler;
    answer.trickle = trickle;
    answer.holdOpen = holdOpen;
    return answer;
}

// Each padded header line is about 110 bytes, so 2000 of them make some 220 KB of headers before a
// valid 2-byte body.
std::string manyHeaders(size_t count)
{
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (size_t i = 0; i < count; ++i)
        head += "X-Pad-" + std::to_string(i) + ": " + std::string(100, 'a') + "\r\n";
    return head + "Content-Length: 2\r\n\r\nok";
}

class HostileTransport: public ::testing::Test
{
protected:
    // The Digest state is shared, so each test starts with no stored nonce.
    void SetUp() override { resetDigestAuthState(); }
    LogCapture log;
};

// Replies that no camera should send, each to the first (unsigned) request of a 1-second call:
// the call fails within its time-out with one log line that says why, reply untouched.
TEST_F(HostileTransport, RepliesPastTheBoundsFailCleanly)
{
    // The largest reply body the transport reads; the oversized cases send two to four times this.
    constexpr size_t kCap = kMaxCameraReplyBytes;
    struct Case
    {
        const char* name;
        HostileAnswer answer;
        const char* line;
    };
    // Each case pairs an answer with the reason that must follow "[utils] " in the single log
    // line.
    const std::vector<Case> cases = {
        {"status line trickled, one byte per 300 ms",
            raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 0, 300ms),
            "http_post fail, no answer in time"},
        {"body trickled after a prompt header",
            [] { auto a = raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", 100, 300ms);
                // fastBytes set to the head's size sends the header at once and trickles only the
                // body, so the time-out has to cover the body too.
                a.fastBytes = a.head.size(); return a; }(),
            "http_post fail, no answer in time"},
        {"no answer at all", raw("", 0, 0ms, /*holdOpen*/ true), "http_post fail, no answer in time"},
        {"garbage", raw("garbage\r\n\r\n"), "http_post fail, garbled reply"},
        {"header line without end", raw("HTTP/1.1 200 OK\r\nX-Long: ", 4 * kCap),
            "http_post fail, reply header line too long"},
        {"200 KB of headers", raw(manyHeaders(2000)), "http_post fail, reply headers too large"},
        {"huge Content-Length without a body",
            raw("HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n", 0, 0ms, true),
            "http_post fail, reply body too large"},
        {"Content-Length past the cap with its body",
            raw("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(2 * kCap) + "\r\n\r\n", 2 * kCap),
            "http_post fail, reply body too large"},
        {"body until close past the cap", raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 3 * kCap),
            "http_post fail, reply body too large"},
        {"chunk past the cap", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n200000\r\n", 2 * kCap),
            "http_post fail, reply body too large"},
        {"chunk size past 64 bits", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
            "3\r\nabc\r\n10000000000000000\r\n\r\n"), "http_post fail, reply body too large"},
        {"gzip body", HostileCamera::reply(200, std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8),
            "Content-Encoding: gzip\r\n"), "http_post fail, compressed reply refused"},
        {"gzip transfer coding",
            raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n"),
            "http_post fail, compressed reply refused"},
        {"body cut short", raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"),
            "http_post fail, reply body cut short"},
        {"closed without a byte", raw(""), "http_post fail, closed without an answer"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        // The same answer goes to every request; exactly one request may arrive, so none of these
        // replies is followed by a signed request.
        HostileCamera camera([&](const HostileRequest&, size_t) { return c.answer; });
        const Outcome outcome = call(camera, 1);
        EXPECT_EQ(outcome.result, -1);
        EXPECT_EQ(outcome.reply, kUntouched);
        // The bound is the 1-second time-out plus kMargin, whatever the camera would stretch the
        // answer to.
        EXPECT_LT(outcome.duration, 1s + kMargin);
        const auto requests = camera.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, kPath);
        // The first request is unsigned and asks for identity encoding only.
        EXPECT_EQ(requests[0].authorization, "");
        EXPECT_EQ(requests[0].acceptEncoding, "identity"); //< Compressed replies are never asked for.
        EXPECT_EQ(log.lines(), std::vector<std::string>{std::string("[utils] ") + c.line});
    }
}

TEST_F(HostileTransport, RepliesWithinTheBoundsAreRead)
{
    struct Case { const char* name; HostileAnswer answer; std::string expected; };
    // A body of exactly kMaxCameraReplyBytes is still read; only larger ones are refused.
    const std::string atCap(kMaxCameraReplyBytes, 'x');
    // Chunk extensions such as ";x=1" are ignored, a 100 Continue is skipped, an HTTP/1.0 body
    // runs until close, and bare line feeds end lines.
    const std::vector<Case> cases = {
        {"body of exactly the cap",
            raw("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kMaxCameraReplyBytes) + "\r\n\r\n",
                kMaxCameraReplyBytes), atCap},
        {"chunked", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"),
            "abcde"},
        {"until close, after an interim reply",
            raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\nContent-Encoding: identity\r\n\r\na=1\n"), "a=1\n"},
        {"bare line feeds", raw("HTTP/1.1 200 OK\nContent-Length: 4\n\na=1\n"), "a=1\n"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        HostileCamera camera([&](const HostileRequest&, size_t) { return c.answer; });
        // A 2-second time-out, so the cap-sized body has room to arrive.
        const Outcome outcome = call(camera, 2);
        EXPECT_EQ(outcome.result, 0);
        // EXPECT_TRUE with the size avoids printing a cap-sized body when the texts differ.
        EXPECT_TRUE(outcome.reply == c.expected) << outcome.reply.size() << " bytes";
    }
}

// Each request of a call has the whole time-out, from its connection to its last byte: a camera
// on a long link that takes 1.2 s for every answer of a Digest exchange is answered, while one
// that trickles its signed answer past the time-out is cut there (and asked once more).
TEST_F(HostileTransport, EachRequestHasTheWholeTimeOut)
{
    // Sends all but the last byte at once and holds the last one back for wait, so the answer
    // completes only then.
    const auto lastByteAfter = [](HostileAnswer answer, std::chrono::milliseconds wait)
        {
            answer.trickle = wait;
            answer.fastBytes = answer.head.size() - 1;
            return answer;
        };
    struct Case
    {
        const char* name;
        std::chrono::milliseconds signedAnswer;
        int result;
        size_t requests;
        std::chrono::milliseconds within;
    };
    // First case: 1.2 s challenge plus 1.2 s signed answer, each under 2 s, gives 2 requests in
    // about 2.4 s. Second: the signed answer is cut at 2 s and the exchange runs once more, 4
    // requests in about 2 × 1.2 s + 2 × 2 s.
    const Case cases[] = {
        {"every answer 1.2 s late", 1200ms, 0, 2, 2400ms},
        {"the signed answer past the time-out", 5000ms, -1, 4, 2 * 2000ms + 2 * 1200ms},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        resetDigestAuthState();
        log.clear();
        HostileCamera camera([&](const HostileRequest& request, size_t)
            {
                // Unsigned requests get a challenge with nonce n0 after 1.2 s; signed ones get the
                // 200 after the case's delay.
                return request.authorization.empty()
                    ? lastByteAfter(HostileCamera::challenge("n0"), 1200ms)
                    : lastByteAfter(HostileCamera::reply(200, "a=1\n"), c.signedAnswer);
            });
        const Outcome outcome = call(camera, 2);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.reply, c.result == 0 ? "a=1\n" : kUntouched);
        // The duration is checked on both sides, so a call that ends early fails the test just as
        // one that overruns does.
        EXPECT_GT(outcome.duration, c.within - kMargin);
        EXPECT_LT(outcome.duration, c.within + kMargin);
        EXPECT_EQ(camera.requests().size(), c.requests);
    }
}

// Over HTTPS the handshake is bounded too: a peer that never answers it.
TEST_F(HostileTransport, SilentTlsPeerEndsAtTheDeadline)
{
    // silence never sends a byte, so the TLS handshake never completes.
    HostileCamera camera([](const HostileRequest&, size_t) { return HostileCamera::silence(); });
    const Outcome outcome = call(camera, 1, /*https*/ true);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.reply, kUntouched);
    EXPECT_LT(outcome.duration, 1s + kMargin);
    EXPECT_TRUE(camera.requests().empty()); //< No request line ever came in clear.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[utils] https_post fail, no answer in time"});
}

// The Digest retry rule (HTTPS runs the same code): after a 401 to a signed request, sign once
// more only when that 401 says stale=true, with that 401's own nonce.
TEST_F(HostileTransport, DigestRetryOnlyOnStale)
{
    // plain401 refuses every signed request; stale401Loop answers each one stale with a new nonce;
    // staleOnce accepts only the nonce "fresh".
    enum class Camera { plain401, stale401Loop, staleOnce };
    struct Case { const char* name; Camera camera; int result; size_t requests; };
    const Case cases[] = {
        {"plain 401: one failed login", Camera::plain401, -1, 2},
        {"stale=true with a fresh nonce every time: one retry", Camera::stale401Loop, -1, 3},
        {"stale=true once, then accepted", Camera::staleOnce, 0, 3},
    };
    for (const auto& c: cases)
    {
        {
            SCOPED_TRACE(c.name);
            resetDigestAuthState();
            log.clear();
            HostileCamera camera([&](const HostileRequest& request, size_t index)
                {
                    // Every unsigned request gets the first challenge, nonce n0.
                    if (request.authorization.empty())
                        return HostileCamera::challenge("n0");
                    const std::string nonce = HostileCamera::param(request.authorization, "nonce");
                    switch (c.camera)
                    {
                        case Camera::plain401:
                            return HostileCamera::challenge("n" + std::to_string(index));
                        case Camera::stale401Loop:
                            return HostileCamera::challenge("n" + std::to_string(index), /*stale*/ true);
                        case Camera::staleOnce:
                            return nonce == "fresh"
                                ? HostileCamera::reply(200, "a=1\n")
                                : HostileCamera::challenge("fresh", /*stale*/ true);
                    }
                    // Reached only by a value outside the enumeration; it keeps every path of the
                    // script returning an answer.
                    return HostileCamera::reply(500, "");
                });
            const Outcome outcome = call(camera, 2);
            EXPECT_EQ(outcome.result, c.result);
            EXPECT_EQ(outcome.reply, c.result == 0 ? "a=1\n" : kUntouched);
            EXPECT_LT(outcome.duration, 2s + kMargin);
            const auto requests = camera.requests();
            ASSERT_EQ(requests.size(), c.requests);
            EXPECT_EQ(requests[0].authorization, "");
            // The first signed request uses the nonce of the first challenge.
            EXPECT_EQ(HostileCamera::param(requests[1].authorization, "nonce"), "n0");
            if (c.requests == 3)
            {
                // Signed with the stale 401's own nonce, counting from 1 again.
                EXPECT_EQ(HostileCamera::param(requests[2].authorization, "nonce"),
                    c.camera == Camera::staleOnce ? "fresh" : "n1");
                EXPECT_EQ(HostileCamera::param(requests[2].authorization, "nc"), "00000001");
            }
            // Each failed login logs exactly one 401 line.
            EXPECT_EQ(log.count("res->status:401 http_post err:"), c.result == 0 ? 0u : 1u);
            // The record turns valid only when a signed request was accepted.
            EXPECT_EQ(digestAuthStateSnapshot(camera.host(), camera.port(), "admin").valid, c.result == 0);
        }
    }
}

// A qop that does not offer "auth" is never copied into the header: the request fails, one line.
TEST_F(HostileTransport, QopWithoutAuth)
{
    // usable says whether "auth" appears as its own item in the qop value, blanks around it
    // allowed.
    struct Case { const char* qop; bool usable; };
    const Case cases[] = {
        {"qop=\"auth-int\"", false},
        {"qop=\"auth-int, response=\"", false},
        {"qop=token", false},
        {"qop=\"auth-int,auth\"", true},
        {"qop=\" auth \"", true},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.qop);
        resetDigestAuthState();
        log.clear();
        HostileCamera camera([&](const HostileRequest& request, size_t)
            {
                if (request.authorization.empty())
                {
                    return HostileCamera::reply(401, "",
                        std::string("WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", ") + c.qop + "\r\n");
                }
                return HostileCamera::reply(200, "a=1\n");
            });
        const Outcome outcome = call(camera, 2);
        EXPECT_EQ(outcome.result, c.usable ? 0 : -1);
        const auto requests = camera.requests();
        // With no usable qop the call fails after the challenge, so the camera reads only the
        // unsigned request.
        ASSERT_EQ(requests.size(), c.usable ? 2u : 1u);
        if (c.usable)
        {
            EXPECT_EQ(HostileCamera::param(requests[1].authorization, "qop"), "auth");
            // "response=" occurs once, so text inside the qop value is not copied into the header.
            EXPECT_EQ(requests[1].authorization.find("response="),
                requests[1].authorization.rfind("response="));
        }
        else
        {
            EXPECT_EQ(log.count("[utils] http_post fail, challenge offers no qop auth"), 1u);
        }
    }
}

// A camera of either kind as the table below sees it: where it is and how many requests it read.
struct AnyCamera
{
    std::string host;
    int port = 0;
    std::function<size_t()> requestCount;
};

// The camera is owned by a shared_ptr captured in requestCount, so it keeps running as long as a
// copy of the AnyCamera exists.
AnyCamera hostile(HostileCamera::Script script)
{
    auto camera = std::make_shared<HostileCamera>(std::move(script));
    return {camera->host(), camera->port(), [camera] { return camera->requests().size(); }};
}

AnyCamera hostile(HostileAnswer answer)
{
    return hostile([answer](const HostileRequest&, size_t) { return answer; });
}

/** A well-behaved camera with Digest (or none); without the parameters it answers 404. */
AnyCamera simulator(bool https, bool knowsParams = true, std::chrono::milliseconds answerDelay = 0ms,
    bool digest = true)
{
    test::CameraOptions options;
    options.https = https;
    options.answerDelay = answerDelay;
    options.digest.enabled = digest;
    auto camera = std::make_shared<CameraSimulator>(options);
    if (knowsParams)
        camera->setParams("perimeterParam", "enable=1\n");
    return {camera->host(), camera->port(), [camera] { return camera->requests().size(); }};
}

/** Four fifths of the table's 1-second time-out. */
HostileAnswer late(HostileAnswer answer)
{
    answer.delay = 800ms;
    return answer;
}

// Five calls of one host operation to one camera, each with a 1-second time-out. A call fails at
// the camera when it gets no answer or a refusal of its credentials; after two such calls, in a
// row or not, the rest fail at once, told in one line. Any other answer, whatever its status and
// however late within the time-out, keeps every call going. A warm camera takes one
// request per call over HTTPS as over HTTP, and text inside a challenge's value is never read
// as a parameter.
TEST_F(HostileTransport, FiveCallsOfOneOperation)
{
    // Five calls against a two-failure budget leave three to skip after two failures at once.
    constexpr int kCalls = 5;
    struct Case
    {
        const char* name;
        bool https;
        std::function<AnyCamera()> camera;
        int succeeded;
        size_t requests;
        // Upper bound on the time the whole operation may take, before kMargin.
        std::chrono::milliseconds within;
        // The number that must end the skip line; 0 means no such line may appear.
        int skipped;
        /** The two failures the skip line names. */
        const char* failures = "no answer, no answer";
    };
    // A 401 challenge offering qop auth for every request, with extra text appended to its items.
    const auto always401 = [](const char* extra)
        {
            return HostileCamera::reply(401, "", std::string("WWW-Authenticate: Digest realm=\"r\", ")
                + "nonce=\"n\", qop=\"auth\"" + extra + "\r\n");
        };
    const char* const refused = "credentials refused, credentials refused";
    // Traces: silent HTTP times out twice (2 requests, 2 s) and skips 3; over HTTPS no request
    // line is read; 401 to all costs 2 requests per call, 4 in all, while stale doubles that to 6;
    // Digest with 800 ms answers costs 6 requests, the challenge only once; late 500 then silence
    // reads 3 requests in 0.8 s + 2 s.
    const std::vector<Case> cases = {
        {"silent over HTTP", false, [] { return hostile(HostileCamera::silence()); }, 0, 2, 2000ms, 3},
        {"silent over HTTPS", true, [] { return hostile(HostileCamera::silence()); }, 0, 0, 2000ms, 3},
        {"reply cut short", false,
            [] { return hostile(raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc")); }, 0, 2, 0ms, 3},
        {"garbage", false, [] { return hostile(raw("garbage\r\n\r\n")); }, 0, 2, 0ms, 3},
        {"silence and a 404 by turns", false,
            [] { return hostile([](const HostileRequest&, size_t index)
                { return index % 2 == 0 ? HostileCamera::silence() : HostileCamera::reply(404, ""); }); },
            1, 3, 2000ms, 2},
        {"late over HTTP", false, [] { return hostile(late(HostileCamera::reply(200, "a=1\n"))); },
            kCalls, 5, 5 * 800ms, 0},
        {"late over HTTPS", true, [] { return simulator(true, true, 800ms, /*digest*/ false); },
            kCalls, 5, 5 * 800ms, 0},
        {"late with Digest, each request inside the time-out", false,
            [] { return simulator(false, true, 800ms); }, kCalls, 6, 6 * 800ms, 0},
        {"late error, then none", false,
            [] { return hostile([](const HostileRequest&, size_t index)
                { return index == 0 ? late(HostileCamera::reply(500, "")) : HostileCamera::silence(); }); },
            1, 3, 800ms + 2000ms, 2},
        {"status 500", false, [] { return hostile(HostileCamera::reply(500, "")); }, kCalls, 5, 0ms, 0},
        {"error reply", false, [] { return hostile(HostileCamera::reply(200, "Error,return=-1\n")); },
            kCalls, 5, 0ms, 0},
        {"reply refused as too large", false,
            [] { return hostile(raw("HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n", 0, 0ms, true)); },
            0, 5, 0ms, 0},
        {"401 to every request", false, [&] { return hostile(always401("")); }, 0, 4, 0ms, 3, refused},
        {"stale 401 to every request", false, [&] { return hostile(always401(", stale=true")); },
            0, 6, 0ms, 3, refused},
        {"opaque holding ,stale=true,", false,
            [&] { return hostile(always401(", opaque=\",stale=true,\"")); }, 0, 4, 0ms, 3, refused},
        {"warm camera over HTTP", false, [] { return simulator(false); }, kCalls, 6, 0ms, 0},
        {"warm camera over HTTPS", true, [] { return simulator(true); }, kCalls, 6, 0ms, 0},
        {"404 over HTTPS", true, [] { return simulator(true, /*knowsParams*/ false); }, 0, 6, 0ms, 0},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        resetDigestAuthState();
        log.clear();
        const AnyCamera camera = c.camera();
        int succeeded = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            // The skip line is read from the log only after this scope, and with it the operation,
            // has closed.
            CameraOperation operation("agent creation");
            for (int i = 0; i < kCalls; ++i)
            {
                std::string reply = kUntouched;
                const int result = c.https
                    ? https_post(camera.host, camera.port, "admin", "admin123", kPath, reply, 1)
                    : http_post(camera.host, camera.port, "admin", "admin123", kPath, reply, 1);
                succeeded += result == 0 ? 1 : 0;
                if (result != 0)
                {
                    // A failed call, whether skipped or failed at the camera, must leave the reply
                    // as it was.
                    EXPECT_EQ(reply, kUntouched);
                }
            }
        }
        // Only an upper bound: skipped calls add no waiting, so the total stays within the time of
        // the counted ones.
        EXPECT_LT(std::chrono::steady_clock::now() - start, c.within + kMargin);
        EXPECT_EQ(succeeded, c.succeeded);
        EXPECT_EQ(camera.requestCount(), c.requests);
        const auto skippedLines = log.linesWith("calls skipped");
        if (c.skipped == 0)
        {
            EXPECT_TRUE(skippedLines.empty());
        }
        else
        {
            EXPECT_EQ(skippedLines, std::vector<std::string>{"[camera_operation] agent creation: camera "
                + camera.host + ":" + std::to_string(camera.port) + " failed twice (" + c.failures
                + "); calls skipped: " + std::to_string(c.skipped)});
        }
    }
}

} // namespace
} // namespace nx::vms_server_plugins::analytics
