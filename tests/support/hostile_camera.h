#pragma once

// A hostile camera for transport tests: a raw TCP server on 127.0.0.1 that reads each request
// and answers exactly the bytes a script gives it, as fast or as slowly as it says, so that a
// test can send what no well-behaved HTTP server would (trickled bytes, endless headers,
// bodies past any cap, garbage, silence).
//
//     HostileCamera camera([](const HostileRequest&, size_t) {
//         return HostileAnswer{"HTTP/1.1 200 OK\r\n", 0, std::chrono::milliseconds(500)}; });
//     http_post(camera.host(), camera.port(), ..., reply, 1);   // must end after about 1 s
//     EXPECT_EQ(camera.requests().size(), 1u);
//
// One connection per request (the client under test closes each). Sockets are POSIX or winsock.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nx::vms_server_plugins::analytics::test {

/** One request as the hostile camera read it. */
struct HostileRequest
{
    std::string target;
    /** The Authorization header; empty when none. */
    std::string authorization;
    /** The Accept-Encoding header; empty when none. */
    std::string acceptEncoding;
};

/** What the camera sends for one request. */
struct HostileAnswer
{
    /** Waited before the first byte (a camera that answers late). */
    std::chrono::milliseconds delay{0};
    /** Sent first, byte for byte (status line, headers, maybe a body). */
    std::string head;
    /** Then this many filler bytes ('x'). */
    std::size_t fillerBytes = 0;
    /** Pause before every byte sent after the first fastBytes; 0: everything at full speed. */
    std::chrono::milliseconds trickle{0};
    std::size_t fastBytes = 0;
    /** After sending, keep the connection open (silent) until the client or the test ends it. */
    bool holdOpen = false;
};

class HostileCamera
{
public:
    /** index counts the requests from 0. Called on the camera's threads, one call at a time. */
    using Script = std::function<HostileAnswer(const HostileRequest& request, std::size_t index)>;

    explicit HostileCamera(Script script);
    ~HostileCamera();
    HostileCamera(const HostileCamera&) = delete;
    HostileCamera& operator=(const HostileCamera&) = delete;

    std::string host() const { return "127.0.0.1"; }
    int port() const;
    std::vector<HostileRequest> requests() const;
    /** Bytes sent in all answers (a client that gives up early stops the sending). */
    std::size_t bytesSent() const;
    /** Stops answering and ends every connection; the destructor does it too. */
    void stop();

    /** A complete reply with Content-Length. */
    static HostileAnswer reply(int status, const std::string& body, const std::string& extraHeaders = {});
    /** Nothing at all: the connection is held open and silent. */
    static HostileAnswer silence();
    /** A 401 with a Digest challenge (realm "KX Camera", qop auth) for nonce. */
    static HostileAnswer challenge(const std::string& nonce, bool stale = false);
    /** A header or Authorization parameter's value (quoted or not); empty when absent. */
    static std::string param(const std::string& header, const std::string& name);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace nx::vms_server_plugins::analytics::test
