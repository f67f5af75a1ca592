/*
 * A loopback TCP server that misbehaves on demand: each connection's request head is read, its
 * target and two headers are logged, and a script is asked for the raw answer to send. The answer
 * can be delayed, trickled byte by byte, padded with filler bytes, or followed by holding the
 * connection silent. The constructor binds an ephemeral port and starts an acceptor thread, which
 * spawns one thread per connection. Every wait polls in short slices so stop can end them all, and
 * it must run before the members are destroyed. Static helpers build raw answers and read header
 * parameters.
 */
#include "hostile_camera.h"

#ifdef _WIN32
    #ifndef NOMINMAX
        #define NOMINMAX
    #endif
    #ifndef WIN32_LEAN_AND_MEAN
        #define WIN32_LEAN_AND_MEAN
    #endif
    #include <winsock2.h>
    #include <ws2tcpip.h>
#else
    #include <arpa/inet.h>
    #include <netinet/in.h>
    #include <poll.h>
    #include <sys/socket.h>
    #include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace nx::vms_server_plugins::analytics::test {

namespace {

#ifdef _WIN32
using Socket = SOCKET;
using SockLen = int;
constexpr Socket kNoSocket = INVALID_SOCKET;
constexpr int kSendFlags = 0;
void closeSocket(Socket socket) { closesocket(socket); }

void startSockets()
{
    // WSAStartup runs once per process; a failure is remembered and thrown again by every later
    // construction.
    static const bool started = []()
        {
            WSADATA data;
            return WSAStartup(MAKEWORD(2, 2), &data) == 0;
        }();
    if (!started)
        throw std::runtime_error("WSAStartup failed");
}

/** Readable within ms (or an error is pending on the socket). */
bool readable(Socket socket, int ms)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    // The milliseconds are split into seconds and microseconds, e.g. 20 gives {0, 20000}.
    timeval timeout{ms / 1000, (ms % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &timeout) > 0;
}
#else
using Socket = int;
using SockLen = socklen_t;
constexpr Socket kNoSocket = -1;
// Sending to a closed peer then returns an error instead of raising SIGPIPE in the test process.
constexpr int kSendFlags = MSG_NOSIGNAL;
void closeSocket(Socket socket) { ::close(socket); }
void startSockets() {}

bool readable(Socket socket, int ms)
{
    pollfd entry{};
    entry.fd = socket;
    entry.events = POLLIN;
    return poll(&entry, 1, ms) > 0;
}
#endif

// Each wait rechecks the stopping flag at least this often, which bounds how long stop blocks on a
// thread.
constexpr int kPollMs = 20;
// A client that sends this much without a blank line is closed unanswered.
constexpr size_t kMaxRequestBytes = 64 * 1024;

// Skips the request line, compares header names case-insensitively, and returns the first match's
// value without leading spaces; returns empty when absent.
std::string headerValue(const std::string& head, const std::string& name)
{
    size_t lineStart = head.find("\r\n");
    while (lineStart != std::string::npos)
    {
        lineStart += 2;
        const size_t lineEnd = head.find("\r\n", lineStart);
        const std::string line = head.substr(lineStart, lineEnd - lineStart);
        const size_t colon = line.find(':');
        // The name must fill everything before the colon, so "X-Authorization" does not match
        // "Authorization".
        if (colon != std::string::npos && colon == name.size())
        {
            bool same = true;
            for (size_t i = 0; i < colon; ++i)
                same = same && std::tolower(static_cast<unsigned char>(line[i]))
                    == std::tolower(static_cast<unsigned char>(name[i]));
            if (same)
            {
                const size_t begin = line.find_first_not_of(' ', colon + 1);
                return begin == std::string::npos ? std::string() : line.substr(begin);
            }
        }
        lineStart = lineEnd;
    }
    return {};
}

} // namespace

struct HostileCamera::Impl
{
    Script script;
    Socket listener = kNoSocket;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<size_t> sent{0};
    std::thread acceptor;

    mutable std::mutex mutex;
    std::vector<HostileRequest> requests;
    std::vector<std::thread> connections;

    /** Sleeps up to ms, in slices; false when the camera is stopping. */
    bool pause(std::chrono::milliseconds ms)
    {
        // The deadline is fixed once, so sleeping in slices does not stretch the total wait.
        const auto end = std::chrono::steady_clock::now() + ms;
        while (!stopping)
        {
            const auto now = std::chrono::steady_clock::now();
            if (now >= end)
                return true;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                end - now, std::chrono::milliseconds(kPollMs)));
        }
        return false;
    }

    /** False when the client has gone (or the camera is stopping). */
    bool sendBytes(Socket socket, const char* data, size_t size)
    {
        while (size > 0 && !stopping)
        {
            const auto result = ::send(socket, data, static_cast<int>(std::min<size_t>(size, 64 * 1024)), kSendFlags);
            if (result <= 0)
                return false;
            // Counted per successful send, so bytesSent includes answers that were cut short.
            sent += static_cast<size_t>(result);
            data += result;
            size -= static_cast<size_t>(result);
        }
        return size == 0;
    }

    bool sendAnswer(Socket socket, const HostileAnswer& answer)
    {
        if (answer.delay.count() > 0 && !pause(answer.delay))
            return false;
        // One buffer of at most 64 KiB is reused, e.g. 150000 filler bytes go as 65536, 65536 and
        // 18928.
        const std::string filler(std::min<size_t>(answer.fillerBytes, 64 * 1024), 'x');
        if (answer.trickle.count() > 0)
        {
            // Trickle mode sends the head and then the filler one byte at a time. The first
            // fastBytes bytes go at once, and each later byte waits trickle, e.g. a 100-byte head
            // with fastBytes 10 and 50 ms waits 90 times, 4.5 s.
            for (size_t i = 0; i < answer.head.size() + answer.fillerBytes; ++i)
            {
                const char byte = i < answer.head.size() ? answer.head[i] : 'x';
                if ((i >= answer.fastBytes && !pause(answer.trickle)) || !sendBytes(socket, &byte, 1))
                    return false;
            }
            return true;
        }
        if (!sendBytes(socket, answer.head.data(), answer.head.size()))
            return false;
        for (size_t left = answer.fillerBytes; left > 0;)
        {
            const size_t piece = std::min(left, filler.size());
            if (!sendBytes(socket, filler.data(), piece))
                return false;
            left -= piece;
        }
        return true;
    }

    void serve(Socket socket)
    {
        std::string head;
        char buffer[4096];
        // A poll timeout only loops back to recheck stopping; a peer close or an error ends
        // reading.
        while (!stopping && head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestBytes)
        {
            if (!readable(socket, kPollMs))
                continue;
            const auto received = ::recv(socket, buffer, sizeof(buffer), 0);
            if (received <= 0)
                break;
            head.append(buffer, static_cast<size_t>(received));
        }
        // A head without its blank line is neither logged nor passed to the script.
        if (stopping || head.find("\r\n\r\n") == std::string::npos)
        {
            closeSocket(socket);
            return;
        }

        HostileRequest request;
        // The target lies between the first two spaces; with a malformed request line it stays
        // empty, but the request is still logged.
        const size_t targetBegin = head.find(' ');
        const size_t targetEnd = head.find(' ', targetBegin + 1);
        if (targetBegin != std::string::npos && targetEnd != std::string::npos)
            request.target = head.substr(targetBegin + 1, targetEnd - targetBegin - 1);
        request.authorization = headerValue(head, "Authorization");
        request.acceptEncoding = headerValue(head, "Accept-Encoding");

        HostileAnswer answer;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The index counts requests from 0 across all connections. Because the script runs
            // under the lock, its calls are serialized and the indices follow the log order.
            const size_t index = requests.size();
            requests.push_back(request);
            answer = script(request, index);
        }

        // The hold starts only after the whole answer went out; silence() has an empty head, so it
        // holds at once.
        if (sendAnswer(socket, answer) && answer.holdOpen)
        {
            // Silent until the client closes (a read of 0 or an error) or the test stops.
            while (!stopping)
            {
                if (!readable(socket, kPollMs))
                    continue;
                if (::recv(socket, buffer, sizeof(buffer), 0) <= 0)
                    break;
            }
        }
#ifdef _WIN32
        // Closing the sending side first lets the client read everything sent before it sees end
        // of stream.
        shutdown(socket, SD_SEND);
#else
        shutdown(socket, SHUT_WR);
#endif
        closeSocket(socket);
    }

    void acceptLoop()
    {
        while (!stopping)
        {
            if (!readable(listener, kPollMs))
                continue;
            // A failed accept is ignored and the loop polls again.
            const Socket client = ::accept(listener, nullptr, nullptr);
            if (client == kNoSocket)
                continue;
            std::lock_guard<std::mutex> lock(mutex);
            // Connection threads are kept until stop joins them, so they accumulate over the
            // camera's life.
            connections.emplace_back([this, client]() { serve(client); });
        }
    }
};

HostileCamera::HostileCamera(Script script): d(std::make_unique<Impl>())
{
    startSockets();
    d->script = std::move(script);
    d->listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (d->listener == kNoSocket)
        throw std::runtime_error("hostile camera: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    SockLen length = sizeof(address);
    if (::bind(d->listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(d->listener, 16) != 0
        || getsockname(d->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        closeSocket(d->listener);
        throw std::runtime_error("hostile camera: cannot listen");
    }
    d->port = ntohs(address.sin_port);
    // The raw Impl pointer stays valid because the destructor's stop joins this thread before d is
    // destroyed.
    d->acceptor = std::thread([impl = d.get()]() { impl->acceptLoop(); });
}

HostileCamera::~HostileCamera()
{
    stop();
}

void HostileCamera::stop()
{
    // The exchange makes stop run once, so the destructor after an explicit stop returns at once.
    if (d->stopping.exchange(true))
        return;
    // Joining the acceptor first guarantees no connection thread is added after the swap below.
    if (d->acceptor.joinable())
        d->acceptor.join();
    closeSocket(d->listener);
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        connections.swap(d->connections);
    }
    // Each join waits until its serve sees stopping, within about one poll or pause slice.
    for (auto& connection: connections)
        connection.join();
}

int HostileCamera::port() const
{
    return d->port;
}

std::vector<HostileRequest> HostileCamera::requests() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->requests;
}

std::size_t HostileCamera::bytesSent() const
{
    return d->sent;
}

HostileAnswer HostileCamera::reply(int status, const std::string& body, const std::string& extraHeaders)
{
    HostileAnswer answer;
    // extraHeaders must end each line with CRLF. The reason phrase is always "Answer", e.g.
    // reply(200, "OK") gives "HTTP/1.1 200 Answer\r\nContent-Length: 2\r\n\r\nOK".
    answer.head = "HTTP/1.1 " + std::to_string(status) + " Answer\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
    return answer;
}

HostileAnswer HostileCamera::silence()
{
    HostileAnswer answer;
    answer.holdOpen = true;
    return answer;
}

HostileAnswer HostileCamera::challenge(const std::string& nonce, bool stale)
{
    // Realm and qop are fixed; stale=true follows the nonce unquoted.
    return reply(401, "Unauthorized",
        "WWW-Authenticate: Digest realm=\"KX Camera\", qop=\"auth\", nonce=\"" + nonce + "\""
            + (stale ? ", stale=true" : "") + "\r\n");
}

std::string HostileCamera::param(const std::string& header, const std::string& name)
{
    size_t position = 0;
    // The position moves past each hit even when it is not a whole name, so the search goes on
    // after it.
    while ((position = header.find(name + "=", position)) != std::string::npos)
    {
        // A whole parameter name only: "nonce" must not match inside "cnonce".
        const bool starts = position == 0 || header[position - 1] == ' ' || header[position - 1] == ',';
        position += name.size() + 1;
        if (!starts)
            continue;
        if (position < header.size() && header[position] == '"')
        {
            const size_t end = header.find('"', position + 1);
            return header.substr(position + 1, end - position - 1);
        }
        const size_t end = header.find(',', position);
        // An unquoted value runs to the next comma or the end, spaces kept.
        return header.substr(position, end == std::string::npos ? std::string::npos : end - position);
    }
    return {};
}

} // namespace nx::vms_server_plugins::analytics::test
