/*
 * Checks the Digest side of the camera transport: md5Hex against fixed digests, parseAuthParam
 * against a table of challenge headers, and getDigestAuthorization against a CameraSimulator whose
 * challenge each test sets. getDigestAuthorization keeps a record per camera and login (nonce,
 * nonce count, validity) in state that outlives a call, so every test that builds headers first
 * calls resetDigestAuthState, and digestAuthStateSnapshot and digestRecordCount read that state
 * back. A return of 401 means the unsigned request was challenged and the header was built from
 * that challenge. Any other status, or -1, comes straight from an unsigned answer or a failed
 * connection.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/common/camera_transport.h>

#include "support/camera_simulator.h"

namespace nx::vms_server_plugins::analytics {
namespace {

using test::CameraOptions;
using test::CameraSimulator;

// Long enough that no simulator request here ends by time-out, since these tests check headers and
// statuses, not timing.
constexpr std::chrono::seconds kRequestTimeout{5};

TEST(Md5Hex, KnownDigests)
{
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The string holds a NUL, so md5Hex must hash all three bytes rather than stop at the first
    // one; the simulator's own MD5 of the same bytes is the reference.
    EXPECT_EQ(md5Hex(std::string("a\0b", 3)), CameraSimulator::md5(std::string("a\0b", 3)));
}

// The worked example of RFC 2617, section 3.5.
TEST(Md5Hex, Rfc2617WorkedExample)
{
    // HA1 hashes login:realm:password and HA2 hashes method:uri, and the final digest joins HA1,
    // nonce, nc, cnonce, qop and HA2 with colons.
    const std::string ha1 = md5Hex("Mufasa:testrealm@host.com:Circle Of Life");
    const std::string ha2 = md5Hex("GET:/dir/index.html");
    EXPECT_EQ(ha1, "939e7578ed9e3c518a452acee763bce9");
    EXPECT_EQ(ha2, "39aff3a2bab6126f332b942af96d3366");
    EXPECT_EQ(md5Hex(ha1 + ":dcd98b7102dd2f0e8b11d0f600bfb0c093:00000001:0a4f113b:auth:" + ha2),
        "6629fae49393a05397450978507c4ef1");
}

// Each case gives a challenge header, a parameter name and the value parseAuthParam must return,
// where empty stands for absent or unreadable.
TEST(ParseAuthParam, Table)
{
    struct Case { const char* header; const char* name; const char* expected; };
    const Case cases[] = {
        {R"(Digest realm="a, b", nonce="n")", "realm", "a, b"}, //< Quoted comma kept.
        {R"(Digest realm="r", nonce="n")", "opaque", ""},
        {R"(Digest realm="r", algorithm=MD5, qop="auth")", "algorithm", "MD5"},
        {R"(Digest realm="r, nonce="n)", "realm", ""}, //< A quoted value must end its item.
        {R"(Digest realm="r, nonce="n)", "nonce", ""},
        {R"(Digest nonce="unterminated)", "nonce", ""},
        {R"(Digest realm="r", algorithm=MD5)", "algorithm", "MD5"}, //< Last unquoted value.
        {R"(Digest realm= spaced , nonce="n")", "realm", "spaced"}, //< Blanks around a value go.
        {R"(Digest realm="r", qop="auth,auth-int")", "qop", "auth,auth-int"},
        {"", "realm", ""},
        {R"(Digest realm="r", opaque=",stale=true,")", "stale", ""}, //< Text in a value is no name.
        {R"(Digest realm="r", opaque=",stale=true,")", "opaque", ",stale=true,"},
        {R"(Digest xrealm="x", realm="r")", "realm", "r"}, //< Names whole, not as suffixes.
        {R"(Digest REALM="r", Stale=TRUE)", "realm", "r"}, //< Names in any case.
        {R"(Digest REALM="r", Stale=TRUE)", "stale", "TRUE"},
        {R"(Digest realm="first", realm="second")", "realm", "first"},
        {R"(Digest opaque="a\"b\\c", nonce="n")", "opaque", "a\"b\\c"}, //< Escapes undone.
        {R"(Digest opaque="a\"b\\c", nonce="n")", "nonce", "n"},
        {R"(Digest realm="r",, ,nonce=abc/d+e==)", "nonce", "abc/d+e=="}, //< Empty items; base64.
        {R"(Digest realm="r" nonce="n")", "nonce", ""}, //< No comma between items.
        {R"(Digest realm="r", nonce="n", Basic realm="b")", "nonce", "n"},
        {R"(realm="r")", "realm", ""}, //< No scheme.
    };
    // The header and the name go into the failure message because this loop has no SCOPED_TRACE.
    for (const auto& c: cases)
        EXPECT_EQ(parseAuthParam(c.header, c.name), c.expected) << c.header << " / " << c.name;
}

// The RFC example through getDigestAuthorization: the header layout is exact and the response
// is the RFC formula over the header's own cnonce.
TEST(GetDigestAuthorization, Rfc2617ExampleHeader)
{
    // Records are looked up by host, port and login, so a record left by an earlier test would
    // change the nonce count or nonce seen here.
    resetDigestAuthState();
    // Giving the simulator the challenge values makes every part of the header except the cnonce
    // predictable.
    CameraOptions options;
    options.digest.login = "Mufasa";
    options.digest.password = "Circle Of Life";
    options.digest.realm = "testrealm@host.com";
    options.digest.nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    options.digest.opaque = "5ccc069c403ebaf9f0171e9517f40e41";
    CameraSimulator camera(options);

    CameraClient client(camera.host(), camera.port(), /*https*/ false, kRequestTimeout);
    std::string header;
    // 401 is the status of the challenged unsigned request, and header receives the Authorization
    // value built from that challenge.
    ASSERT_EQ(getDigestAuthorization(client, camera.host(), camera.port(), "/dir/index.html",
        "Mufasa", "Circle Of Life", header), 401);

    // The cnonce is random, so it is read back from the header and folded into the expected
    // response; it must be 16 uppercase hex characters.
    const std::string cnonce = CameraSimulator::headerParam(header, "cnonce");
    ASSERT_EQ(cnonce.size(), 16u);
    EXPECT_EQ(cnonce.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // These are the HA1 and HA2 checked in Rfc2617WorkedExample, so only the cnonce differs from
    // that example's response input.
    const std::string response = md5Hex("939e7578ed9e3c518a452acee763bce9"
        ":dcd98b7102dd2f0e8b11d0f600bfb0c093:00000001:" + cnonce
        + ":auth:39aff3a2bab6126f332b942af96d3366");
    // Comparison of the whole string: opaque and algorithm follow response, qop is unquoted, and
    // cnonce comes after two blanks.
    EXPECT_EQ(header,
        "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
        "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
        "response=\"" + response + "\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", "
        "algorithm=\"MD5\", qop=auth, nc=00000001,  cnonce=\"" + cnonce + "\"");

    // Building the header stores the nonce and counts one use of it (nonceCount 1); valid stays
    // false until a signed request is answered.
    const DigestAuthState state = digestAuthStateSnapshot(camera.host(), camera.port(), "Mufasa");
    EXPECT_FALSE(state.valid); //< Only the authenticated answer decides.
    EXPECT_EQ(state.host, camera.host());
    EXPECT_EQ(state.port, camera.port());
    EXPECT_EQ(state.login, "Mufasa");
    EXPECT_EQ(state.nonceCount, 1);
}

// Items appear only when the challenge has them; empty texts still stand quoted.
TEST(GetDigestAuthorization, HeaderLayoutPerChallenge)
{
    struct Case
    {
        const char* challenge;
        const char* realm;
        const char* nonce;
        const char* tail; //< Items after response, up to the cnonce value when qop is given.
        // Whether the challenge offers qop, which adds nc and a cnonce to the header and to the
        // response formula.
        bool qop;
    };
    const Case cases[] = {
        {"Digest realm=\"r\", nonce=\"n\"", "r", "n", "", false},
        {"Digest realm=\"r\", nonce=\"n\", opaque=\"o\"", "r", "n", ", opaque=\"o\"", false},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=MD5", "r", "n", ", algorithm=\"MD5\"", false},
        {"Digest realm=\"r\", opaque=\"o\", algorithm=MD5, nonce=\"n\"", "r", "n",
            ", opaque=\"o\", algorithm=\"MD5\"", false},
        {"Digest realm=\"r\", nonce=\"n\", qop=\"auth\"", "r", "n", ", qop=auth, nc=00000001,  cnonce=",
            true},
        {"Digest qop=\"auth\"", "", "", ", qop=auth, nc=00000001,  cnonce=", true},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.challenge);
        resetDigestAuthState();
        CameraOptions options;
        // The simulator sends this WWW-Authenticate text as it stands, so each case decides which
        // items the challenge has.
        options.digest.challengeOverride = c.challenge;
        CameraSimulator camera(options);
        CameraClient client(camera.host(), camera.port(), /*https*/ false, kRequestTimeout);
        std::string header;
        ASSERT_EQ(getDigestAuthorization(client, camera.host(), camera.port(), "/x?a=1", "admin",
            "admin123", header), 401);

        // A challenge without realm or nonce is signed with empty texts; the last case, for
        // example, hashes "admin::admin123".
        const std::string ha1 =
            CameraSimulator::md5(std::string("admin:") + c.realm + ":admin123");
        const std::string ha2 = CameraSimulator::md5("GET:/x?a=1");
        std::string cnonce;
        std::string response;
        std::string expected = "Digest username=\"admin\", realm=\"" + std::string(c.realm)
            + "\", nonce=\"" + c.nonce + "\", uri=\"/x?a=1\", response=\"";
        // With qop the response also covers nc, cnonce and "auth"; without it the response is MD5
        // of HA1:nonce:HA2 and the header ends with the tail.
        if (c.qop)
        {
            cnonce = CameraSimulator::headerParam(header, "cnonce");
            ASSERT_EQ(cnonce.size(), 16u);
            response = CameraSimulator::md5(
                ha1 + ":" + c.nonce + ":00000001:" + cnonce + ":auth:" + ha2);
            // Each qop case's tail ends in "cnonce=", so the expected string ends with the quoted
            // cnonce read back from the header.
            expected += response + "\"" + c.tail + "\"" + cnonce + "\"";
        }
        else
        {
            response = CameraSimulator::md5(ha1 + ":" + c.nonce + ":" + ha2);
            expected += response + "\"" + c.tail;
        }
        EXPECT_EQ(header, expected);
    }
}

// Two headers for the same camera, path and login must not share a client nonce.
TEST(GetDigestAuthorization, CnonceDiffersEveryHeader)
{
    resetDigestAuthState();
    CameraSimulator camera;
    std::string first;
    std::string second;
    CameraClient client(camera.host(), camera.port(), /*https*/ false, kRequestTimeout);
    ASSERT_EQ(getDigestAuthorization(client, camera.host(), camera.port(), "/x", "a", "b", first), 401);
    ASSERT_EQ(getDigestAuthorization(client, camera.host(), camera.port(), "/x", "a", "b", second), 401);
    EXPECT_NE(CameraSimulator::headerParam(first, "cnonce"), CameraSimulator::headerParam(second, "cnonce"));
}

TEST(GetDigestAuthorization, UnauthenticatedAnswers)
{
    resetDigestAuthState();
    CameraOptions options;
    // With Digest off, the simulator answers without a challenge, so the function returns that
    // answer's status and fills text from it.
    options.digest.enabled = false;
    options.fallbackReply = {503, "busy"};
    CameraSimulator camera(options);
    camera.script("/ok", "", "", {200, "a=1\n"});

    CameraClient client(camera.host(), camera.port(), /*https*/ false, kRequestTimeout);
    std::string text = "untouched";
    EXPECT_EQ(getDigestAuthorization(client, camera.host(), camera.port(), "/ok", "a", "b", text), 200);
    EXPECT_EQ(text, "a=1\n");
    // For the unscripted path the fallback 503 comes back and text becomes "Error,return=503", not
    // the body "busy".
    EXPECT_EQ(getDigestAuthorization(client, camera.host(), camera.port(), "/other", "a", "b", text), 503);
    EXPECT_EQ(text, "Error,return=503");

    // A connection to a refused port yields -1 and leaves text as it was.
    CameraClient refused(camera.host(), CameraSimulator::refusedPort(), /*https*/ false, kRequestTimeout);
    text = "untouched";
    EXPECT_EQ(getDigestAuthorization(refused, camera.host(), 1, "/ok", "a", "b", text), -1);
    EXPECT_EQ(text, "untouched");
}

// The table of records is bounded: past its size the least recently used camera's record goes.
TEST(DigestRecords, TableIsBounded)
{
    resetDigestAuthState();
    CameraSimulator camera;
    // One client for some 500 requests, each with the client's time-out.
    CameraClient client(camera.host(), camera.port(), /*https*/ false, std::chrono::seconds(5));
    // Ten more cameras than the table holds, so ten records have to be dropped.
    const int cameras = static_cast<int>(kMaxDigestRecords) + 10;
    std::string header;
    for (int port = 1; port <= cameras; ++port)
    {
        // Every request goes through the one simulator connection; the host and port arguments
        // serve only as the record key.
        ASSERT_EQ(getDigestAuthorization(client, "camera", port, "/x", "admin", "admin123", header), 401);
        if (port == 1)
            continue;
        // Camera 1 stays in use, so it is never the least recently used one.
        EXPECT_EQ(getDigestAuthorization(client, "camera", 1, "/x", "admin", "admin123", header), 401);
    }
    // Camera 1 survives because it is used after each new camera; camera 2 is the oldest unused
    // record and goes, and the newest camera holds the simulator's nonce.
    EXPECT_EQ(digestRecordCount(), kMaxDigestRecords);
    EXPECT_EQ(digestAuthStateSnapshot("camera", 1, "admin").port, 1);
    EXPECT_EQ(digestAuthStateSnapshot("camera", 2, "admin").nonce, ""); //< Dropped.
    EXPECT_EQ(digestAuthStateSnapshot("camera", cameras, "admin").nonce, camera.digest().nonce);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics
