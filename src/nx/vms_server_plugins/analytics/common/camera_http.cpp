/*
 * Performs one HTTP/1.1 GET against a camera per call, with a single deadline covering name
 * lookup, connect, the optional TLS handshake, sending and reading the reply. CameraClient::get
 * resolves the host once per client through its cached Addresses: an address text is resolved
 * directly, a name on a detached helper thread. A Connection then tries each address with
 * non-blocking sockets, waiting with poll or select until the deadline. ReplyReader pulls bytes
 * from any ReplyByteSource, and readCameraReply parses the status line, headers and body (by
 * Content-Length, by chunks, or to the end of the stream) within fixed size bounds. Failures come
 * back as ExchangeError values, which describe turns into text and isNoAnswer sorts.
 */
#include "camera_http.h"
#include "camera_http_reply.h"

#ifdef _WIN32
    #ifndef NOMINMAX
        #define NOMINMAX
    #endif
    #ifndef WIN32_LEAN_AND_MEAN
        #define WIN32_LEAN_AND_MEAN
    #endif
    #include <winsock2.h>
    #include <ws2tcpip.h>
    #include <windows.h>
#else
    #include <cerrno>
    #include <dlfcn.h>
    #include <fcntl.h>
    #include <link.h>
    #include <netdb.h>
    #include <netinet/in.h>
    #include <poll.h>
    #include <sys/socket.h>
    #include <unistd.h>
#endif

#include <algorithm>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

namespace nx::vms_server_plugins::analytics {

namespace {

using Clock = std::chrono::steady_clock;
/** When one exchange (a request and its answer) must be over. */
using CameraDeadline = Clock::time_point;

// --- Sockets, POSIX and Windows alike --------------------------------------------------------

#ifdef _WIN32
using SocketHandle = SOCKET;
using SockLen = int;
constexpr SocketHandle kNoSocket = INVALID_SOCKET;
constexpr int kSendFlags = 0;

// Winsock is started at most once per process, by the thread-safe initialization of a
// function-local static. The result is cached, so a failed start is never retried and every later
// call fails too.
bool startSockets()
{
    static const bool started = []()
        {
            WSADATA data;
            return WSAStartup(MAKEWORD(2, 2), &data) == 0;
        }();
    return started;
}

void closeSocket(SocketHandle socket) { closesocket(socket); }
int lastSocketError() { return WSAGetLastError(); }
bool isWouldBlock(int error) { return error == WSAEWOULDBLOCK; }
bool isConnectPending(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }
bool isInterrupted(int error) { return error == WSAEINTR; }

bool setNonBlocking(SocketHandle socket)
{
    u_long on = 1;
    return ioctlsocket(socket, FIONBIO, &on) == 0;
}
#else
using SocketHandle = int;
using SockLen = socklen_t;
constexpr SocketHandle kNoSocket = -1;
#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL; //< A closed peer must not raise SIGPIPE in the host.
#else
constexpr int kSendFlags = 0;
#endif

// POSIX sockets need no start-up, so this always succeeds.
bool startSockets() { return true; }
void closeSocket(SocketHandle socket) { ::close(socket); }
int lastSocketError() { return errno; }
bool isWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }
bool isConnectPending(int error) { return error == EINPROGRESS; }
bool isInterrupted(int error) { return error == EINTR; }

bool setNonBlocking(SocketHandle socket)
{
    // Reads the current flags first so that only O_NONBLOCK is added and every other flag is kept.
    const int flags = fcntl(socket, F_GETFL, 0);
    return flags != -1 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) != -1;
}
#endif

/** Whole milliseconds left until the deadline, rounded up; 0 once it has passed. */
int millisecondsLeft(CameraDeadline deadline)
{
    const auto now = Clock::now();
    if (now >= deadline)
        return 0;
    // Rounds up so a wait is still tried while any time is left. For example, 1500 µs left gives
    // (1500 + 999) / 1000 = 2 ms, and 1 µs gives 1 rather than 0. The clamp keeps the value within
    // poll's int timeout.
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
    return static_cast<int>(std::min<long long>((left + 999) / 1000, INT_MAX));
}

enum class Wait { ready, timeOut, failed };

/** Waits until the socket can be read (or written), or the deadline passes. */
Wait waitFor(SocketHandle socket, bool forWrite, CameraDeadline deadline)
{
    // Each pass recomputes the time left, so an interrupted wait resumes with only the remaining
    // time. A zero result (the wait ran out) also loops back, and the next pass then reports
    // timeOut.
    for (;;)
    {
        const int left = millisecondsLeft(deadline);
        if (left <= 0)
            return Wait::timeOut;
#ifdef _WIN32
        // select, not WSAPoll: older WSAPoll never reports a refused connect.
        fd_set ready;
        fd_set failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(socket, &ready);
        FD_SET(socket, &failed);
        // Splits milliseconds into seconds and microseconds: 2500 ms gives {2, 500000}.
        timeval timeout{left / 1000, (left % 1000) * 1000};
        // The first argument is ignored on Windows. The exception set is watched too, because a
        // refused non-blocking connect is reported there rather than as writable.
        const int result =
            select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, &failed, &timeout);
#else
        pollfd entry{};
        entry.fd = socket;
        entry.events = forWrite ? POLLOUT : POLLIN;
        const int result = poll(&entry, 1, left);
#endif
        if (result > 0)
            return Wait::ready; //< An error or hang-up shows in the next call on the socket.
        // Only an interruption retries; any other wait failure is final.
        if (result < 0 && !isInterrupted(lastSocketError()))
            return Wait::failed;
    }
}

// A self-contained copy of one getaddrinfo entry, so that it stays valid after freeaddrinfo
// releases the list.
struct Address
{
    int family = 0;
    int type = 0;
    int protocol = 0;
    sockaddr_storage storage{};
    SockLen length = 0;
};

void appendAddresses(const addrinfo* list, std::vector<Address>& addresses)
{
    for (const addrinfo* entry = list; entry; entry = entry->ai_next)
    {
        // Entries without an address, or whose length would not fit sockaddr_storage, are skipped
        // rather than copied.
        if (!entry->ai_addr || entry->ai_addrlen <= 0
            || static_cast<size_t>(entry->ai_addrlen) > sizeof(sockaddr_storage))
        {
            continue;
        }
        Address address;
        address.family = entry->ai_family;
        address.type = entry->ai_socktype;
        address.protocol = entry->ai_protocol;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = static_cast<SockLen>(entry->ai_addrlen);
        addresses.push_back(address);
    }
}

// Appends to addresses rather than replacing them. It returns true only when at least one usable
// address was found. AI_NUMERICSERV holds because the service is always the port written as
// digits.
bool resolve(const std::string& host, const std::string& service, int flags,
    std::vector<Address>& addresses)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = flags | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    // A failed lookup leaves addresses untouched.
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0)
        return false;
    try
    {
        appendAddresses(list, addresses);
    }
    catch (...)
    {
        // If copying throws (for example, out of memory), the partial list is dropped, so the call
        // reports failure.
        addresses.clear();
    }
    freeaddrinfo(list);
    return !addresses.empty();
}

// Shared between the caller and the helper thread through a shared_ptr, so whichever side finishes
// last frees it. Host and service are owned copies, so the thread never refers to the caller's
// strings. The finished, found and addresses fields are guarded by mutex.
struct PendingLookup
{
    PendingLookup(std::string hostName, std::string serviceText):
        host(std::move(hostName)), service(std::move(serviceText))
    {
    }

    const std::string host;
    const std::string service;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool found = false;
    std::vector<Address> addresses;
};

// Resolves without holding the lock and publishes the result under it. If the caller has already
// stopped waiting, the result is simply freed with the last reference.
void runLookup(PendingLookup& pending)
{
    std::vector<Address> found;
    const bool ok = resolve(pending.host, pending.service, 0, found);
    std::lock_guard<std::mutex> lock(pending.mutex);
    pending.found = ok;
    pending.addresses.swap(found);
    pending.finished = true;
    pending.done.notify_all();
}

// A lookup thread may outlive the call that started it, and so the host's hold on the module:
// it keeps the module loaded itself until it ends, so that it never returns into unmapped code.

/** Any address inside this module. */
const char kModuleMarker = 0;

#ifdef _WIN32
// Heap block that hands the thread its module reference and its share of the lookup; the thread
// takes ownership of it.
struct LookupStart
{
    HMODULE module;
    std::shared_ptr<PendingLookup> pending;
};

DWORD WINAPI lookupThread(void* parameter)
{
    // The module handle is copied out first because the block is freed before the final call that
    // still needs it.
    const HMODULE module = static_cast<LookupStart*>(parameter)->module;
    {
        // This inner scope releases the block, and with it the thread's PendingLookup reference,
        // before the module reference is dropped.
        const std::unique_ptr<LookupStart> start(static_cast<LookupStart*>(parameter));
        runLookup(*start->pending);
    }
    FreeLibraryAndExitThread(module, 0); //< Drops the thread's reference without returning here.
    return 0;
}

bool startLookup(const std::shared_ptr<PendingLookup>& pending)
{
    HMODULE module = nullptr;
    // Called without the unchanged-refcount flag, this takes a new reference to the module
    // containing kModuleMarker. That reference is the one the thread gives back when it ends.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
        reinterpret_cast<LPCWSTR>(&kModuleMarker), &module))
    {
        return false;
    }
    // A failed allocation yields null, which skips CreateThread and falls into the cleanup below.
    auto* start = new (std::nothrow) LookupStart{module, pending};
    const HANDLE thread = start ? CreateThread(nullptr, 0, lookupThread, start, 0, nullptr) : nullptr;
    if (!thread)
    {
        delete start;
        FreeLibrary(module);
        return false;
    }
    // Only the handle is closed; the thread keeps running unattended.
    CloseHandle(thread);
    return true;
}
#else
// A dl_iterate_phdr callback: 1 when the address lies in a loaded segment of the first object. Any
// non-zero return stops the iteration, so 2 ends it after the first object, and dl_iterate_phdr
// returns that last value.
int findInMainProgram(dl_phdr_info* info, size_t, void* address)
{
    // The first object listed is the program itself: answer for it alone.
    const auto wanted = reinterpret_cast<uintptr_t>(address);
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        // Comparing wanted - start against the size avoids overflowing start + p_memsz.
        if (segment.p_type == PT_LOAD && wanted >= start && wanted - start < segment.p_memsz)
            return 1;
    }
    return 2;
}

/**
 * Marks this module never to be unloaded, once, before its first lookup thread starts; false when
 * it cannot be. Code linked into the program itself needs no mark.
 */
bool keepModuleLoaded()
{
    static const bool kept = []()
        {
            // The handle is never closed: the module stays for the life of the process.
            void* const marker = const_cast<char*>(&kModuleMarker);
            Dl_info info{};
            // dladdr names the object holding the marker. dlopen with RTLD_NOLOAD only succeeds
            // for an object that is already loaded, and RTLD_NODELETE then pins it.
            if (dladdr(marker, &info) && info.dli_fname
                && dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            {
                return true;
            }
            // Runs when no loaded object could be pinned by name, which covers code linked into
            // the executable.
            return dl_iterate_phdr(findInMainProgram, marker) == 1;
        }();
    return kept;
}

// A lookup thread is started only once the module is pinned. A failure to create the thread throws
// std::system_error, which is caught here as false.
bool startLookup(const std::shared_ptr<PendingLookup>& pending)
{
    if (!keepModuleLoaded())
        return false;
    try
    {
        // The lambda holds its own copy of the shared_ptr, so PendingLookup outlives a caller that
        // gave up.
        std::thread([pending]() { runLookup(*pending); }).detach();
        return true;
    }
    catch (...)
    {
        return false;
    }
}
#endif

/**
 * The camera's addresses. An address text needs no lookup; a name is looked up on a helper
 * thread, so that a slow resolver cannot hold the call past its deadline: the call gives up
 * then, and the helper ends on its own when the resolver answers.
 */
ExchangeError lookUp(const std::string& host, int port, CameraDeadline deadline,
    std::vector<Address>& addresses)
{
    // The buffer leaves one byte for the terminator after the port digits: port 8080 gives "8080".
    char service[8];
    const auto printed = std::to_chars(service, service + sizeof(service) - 1, port);
    *printed.ptr = '\0';
    // AI_NUMERICHOST makes this fail at once for a name, without asking any resolver.
    if (resolve(host, service, AI_NUMERICHOST, addresses))
        return ExchangeError::none;

    const auto pending = std::make_shared<PendingLookup>(host, service);
    if (!startLookup(pending))
        return ExchangeError::nameLookup;
    std::unique_lock<std::mutex> lock(pending->mutex);
    // The predicate guards against spurious wake-ups. On timeOut the helper keeps running, and its
    // result is discarded when it finishes.
    if (!pending->done.wait_until(lock, deadline, [&]() { return pending->finished; }))
        return ExchangeError::timeOut;
    // The helper's list is taken only on success; otherwise addresses stays empty and the call
    // reports nameLookup.
    if (pending->found)
        addresses.swap(pending->addresses);
    return addresses.empty() ? ExchangeError::nameLookup : ExchangeError::none;
}

// True when the host parses as a numeric IPv4 or IPv6 address. The "0" service only satisfies
// AI_NUMERICSERV.
bool isAddressText(const std::string& host)
{
    std::vector<Address> ignored;
    return resolve(host, "0", AI_NUMERICHOST, ignored);
}

// --- One connection ---------------------------------------------------------------------------

#ifndef _WIN32
// The TLS library writes to its socket with write(), which raises SIGPIPE when the camera has
// closed the connection: that would end the host's process. Its own socket BIO is replaced by
// one that reads and writes with recv and send(MSG_NOSIGNAL).

SocketHandle bioSocket(BIO* bio)
{
    // The BIO's data is a pointer to the Connection's m_socket, set in attachSocket.
    return *static_cast<const SocketHandle*>(BIO_get_data(bio));
}

int bioWrite(BIO* bio, const char* data, int size)
{
    // A would-block or interrupted send sets the retry flag, so SSL_get_error reports
    // SSL_ERROR_WANT_WRITE and the Connection waits and retries instead of failing.
    BIO_clear_retry_flags(bio);
    const auto sent = ::send(bioSocket(bio), data, static_cast<size_t>(size), kSendFlags);
    if (sent < 0 && (isWouldBlock(lastSocketError()) || isInterrupted(lastSocketError())))
        BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

int bioRead(BIO* bio, char* data, int size)
{
    BIO_clear_retry_flags(bio);
    // recv returning 0 (the peer closed) is passed on without a retry flag, so the TLS library
    // sees the end of the stream.
    const auto received = ::recv(bioSocket(bio), data, static_cast<size_t>(size), 0);
    if (received < 0 && (isWouldBlock(lastSocketError()) || isInterrupted(lastSocketError())))
        BIO_set_retry_read(bio);
    return static_cast<int>(received);
}

int bioPuts(BIO* bio, const char* text)
{
    return bioWrite(bio, text, static_cast<int>(std::strlen(text)));
}

// Only a flush reports success, since sends are not buffered here; every other control request
// answers 0.
long bioControl(BIO*, int command, long, void*)
{
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

const BIO_METHOD* socketBioMethod()
{
    // The method is built once and shared. It is null if BIO_meth_new fails, and then attachSocket
    // fails.
    static BIO_METHOD* const method = []()
        {
            // A fresh type index marked as a source/sink BIO, so it is not taken for a built-in
            // type.
            BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "camera socket");
            if (made)
            {
                BIO_meth_set_write(made, bioWrite);
                BIO_meth_set_read(made, bioRead);
                BIO_meth_set_puts(made, bioPuts);
                BIO_meth_set_ctrl(made, bioControl);
            }
            return made;
        }();
    return method;
}

/** Gives ssl a BIO over socket (which must outlive it); false when none could be made. */
bool attachSocket(SSL* ssl, SocketHandle* socket)
{
    const BIO_METHOD* method = socketBioMethod();
    BIO* bio = method ? BIO_new(method) : nullptr;
    if (!bio)
        return false;
    // The init flag must be set before the BIO is usable. One BIO serves both directions, and the
    // SSL object takes ownership of it, so SSL_free releases it.
    BIO_set_data(bio, socket);
    BIO_set_init(bio, 1);
    SSL_set_bio(ssl, bio, bio);
    return true;
}
#else
bool attachSocket(SSL* ssl, SocketHandle* socket)
{
    // On Windows there is no SIGPIPE, so the library's own socket BIO is used on the handle.
    return SSL_set_fd(ssl, static_cast<int>(*socket)) == 1;
}
#endif

struct SslContextDeleter
{
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};

// One TCP connection, optionally wrapped in TLS, with every wait bounded by the deadline it was
// made with. It owns its socket and SSL object. open must succeed before startTls, sendAll or
// readSome are used, and readSome lets ReplyReader read the reply through it.
class Connection: public ReplyByteSource
{
public:
    explicit Connection(CameraDeadline deadline): m_deadline(deadline) {}

    ~Connection()
    {
        // The SSL object is freed before the socket is closed, because its BIO still refers to
        // m_socket.
        if (m_ssl)
            SSL_free(m_ssl);
        if (m_socket != kNoSocket)
            closeSocket(m_socket);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Tries the addresses in order and keeps the first that connects. A timeOut stops at once;
    // otherwise the last failure is returned, and an empty list gives connect.
    ExchangeError open(const std::vector<Address>& addresses)
    {
        ExchangeError error = ExchangeError::connect;
        for (const Address& address: addresses)
        {
            if (millisecondsLeft(m_deadline) <= 0)
                return ExchangeError::timeOut;
            error = connectTo(address);
            if (error == ExchangeError::none || error == ExchangeError::timeOut)
                return error;
        }
        return error;
    }

    ExchangeError startTls(SSL_CTX* context, const std::string& serverName)
    {
        m_ssl = SSL_new(context);
        if (!m_ssl || !attachSocket(m_ssl, &m_socket))
            return ExchangeError::tls;
        // The server name is sent only when one is given; get passes an empty string for an
        // address text.
        if (!serverName.empty())
        {
            // This control request is what the SSL_set_tlsext_host_name macro expands to.
            SSL_ctrl(m_ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                const_cast<char*>(serverName.c_str()));
        }
        for (;;)
        {
            // Clears the thread's error queue so that SSL_get_error judges only this call.
            ERR_clear_error();
            const int result = SSL_connect(m_ssl);
            if (result == 1)
                return ExchangeError::none;
            // The handshake runs on a non-blocking socket, so it loops, waiting for readability or
            // writability as asked, until it completes, fails or runs out of time.
            const ExchangeError error = waitForTls(SSL_get_error(m_ssl, result));
            if (error != ExchangeError::none)
                return error;
        }
    }

    ExchangeError sendAll(std::string_view data)
    {
        while (!data.empty())
        {
            // Writes at most 1 MiB per call so the size fits the int that SSL_write and the cast
            // expect.
            const int chunk = static_cast<int>(std::min<size_t>(data.size(), 1 << 20));
            if (m_ssl)
            {
                ERR_clear_error();
                const int sent = SSL_write(m_ssl, data.data(), chunk);
                if (sent > 0)
                {
                    data.remove_prefix(static_cast<size_t>(sent));
                    continue;
                }
                const ExchangeError error = waitForTls(SSL_get_error(m_ssl, sent));
                if (error != ExchangeError::none)
                    return error == ExchangeError::tls ? ExchangeError::send : error;
                continue;
            }
            const auto sent = ::send(m_socket, data.data(), chunk, kSendFlags);
            if (sent > 0)
            {
                data.remove_prefix(static_cast<size_t>(sent));
                continue;
            }
            const int error = lastSocketError();
            // A send of 0 bytes, or any other socket error, is final.
            if (sent < 0 && (isWouldBlock(error) || isInterrupted(error)))
            {
                const Wait wait = waitFor(m_socket, /*forWrite*/ true, m_deadline);
                if (wait == Wait::timeOut)
                    return ExchangeError::timeOut;
                if (wait == Wait::failed)
                    return ExchangeError::send;
                continue;
            }
            return ExchangeError::send;
        }
        return ExchangeError::none;
    }

    /** Bytes read (> 0), 0 at the end of the stream, or -1 with error set. */
    long readSome(char* buffer, size_t size, ExchangeError& error) override
    {
        // Clamped because SSL_read takes an int size.
        const int chunk = static_cast<int>(std::min<size_t>(size, INT_MAX));
        for (;;)
        {
            if (m_ssl)
            {
                ERR_clear_error();
                const int received = SSL_read(m_ssl, buffer, chunk);
                if (received > 0)
                    return received;
                const int sslError = SSL_get_error(m_ssl, received);
                // A TLS close notification ends the stream like a plain close.
                if (sslError == SSL_ERROR_ZERO_RETURN)
                    return 0;
                // Any other TLS failure, including a reset under TLS, shows as tls, unlike the
                // plain path below.
                error = waitForTls(sslError);
                if (error != ExchangeError::none)
                    return -1;
                continue;
            }
            const auto received = ::recv(m_socket, buffer, chunk, 0);
            if (received > 0)
                return static_cast<long>(received);
            if (received == 0)
                return 0;
            const int socketError = lastSocketError();
            if (isWouldBlock(socketError) || isInterrupted(socketError))
            {
                const Wait wait = waitFor(m_socket, /*forWrite*/ false, m_deadline);
                if (wait == Wait::ready)
                    continue;
                // A failed wait is treated as a lost connection.
                error = wait == Wait::timeOut ? ExchangeError::timeOut : ExchangeError::closed;
                return -1;
            }
            error = ExchangeError::closed; //< Reset by the camera.
            return -1;
        }
    }

private:
    ExchangeError connectTo(const Address& address)
    {
        // Connects without blocking, waits until writable, then reads SO_ERROR for the real
        // outcome. m_socket is set only on success, so a failed attempt never leaves a handle
        // behind for the next address.
        const SocketHandle handle = ::socket(address.family, address.type, address.protocol);
        if (handle == kNoSocket)
            return ExchangeError::connect;
        if (!setNonBlocking(handle))
        {
            closeSocket(handle);
            return ExchangeError::connect;
        }
        if (::connect(handle, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0)
        {
            if (!isConnectPending(lastSocketError()))
            {
                closeSocket(handle);
                return ExchangeError::connect;
            }
            const Wait wait = waitFor(handle, /*forWrite*/ true, m_deadline);
            int socketError = 0;
            // SO_ERROR holds the result of the pending connect: 0 when it succeeded.
            SockLen length = sizeof(socketError);
            if (wait != Wait::ready
                || getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&socketError),
                    &length) != 0
                || socketError != 0)
            {
                closeSocket(handle);
                return wait == Wait::timeOut ? ExchangeError::timeOut : ExchangeError::connect;
            }
        }
        m_socket = handle;
        return ExchangeError::none;
    }

    /** After a TLS call that did not complete: waits as it asks, or says why it failed. */
    ExchangeError waitForTls(int sslError)
    {
        // Only a want-read or want-write request can be waited out; any other code is a TLS
        // failure.
        if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE)
            return ExchangeError::tls;
        const Wait wait = waitFor(m_socket, sslError == SSL_ERROR_WANT_WRITE, m_deadline);
        if (wait == Wait::timeOut)
            return ExchangeError::timeOut;
        return wait == Wait::ready ? ExchangeError::none : ExchangeError::tls;
    }

    // The deadline for the whole exchange, shared by every wait on this connection.
    CameraDeadline m_deadline;
    SocketHandle m_socket = kNoSocket;
    SSL* m_ssl = nullptr;
};

// --- Reading one reply ------------------------------------------------------------------------

char lowerAscii(char c)
{
    // Folds ASCII letters only, independent of the locale, as header names and codings need.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Buffers bytes pulled from a ReplyByteSource. m_pending holds data whose unread part starts at
// m_position, and m_received counts every byte ever received. That count is what separates a reply
// that never came (closed) from one that broke off (garbled).
class ReplyReader
{
public:
    explicit ReplyReader(ReplyByteSource& source): m_source(source) {}

    /**
     * One line without its line break, its bytes (break included) taken from budget. At the end
     * of the stream: closed before any byte of the reply, garbled after.
     */
    ExchangeError readLine(std::string& line, size_t& budget)
    {
        size_t scanned = 0; //< Bytes after m_position already searched for the line break.
        for (;;)
        {
            // The search resumes after the bytes already checked, so each byte is scanned once
            // however many fills a line takes.
            const auto end = m_pending.find('\n', m_position + scanned);
            if (end != std::string::npos)
            {
                // With "HTTP/1.1 200 OK\r\n" at position 0, end is 16, taken is 17 and the length
                // is 16, then 15 once the CR is dropped.
                const size_t taken = end + 1 - m_position;
                if (taken > budget)
                    return ExchangeError::headersTooLarge;
                size_t length = end - m_position;
                if (length > 0 && m_pending[end - 1] == '\r')
                    --length;
                if (length > kMaxCameraReplyHeaderLineBytes)
                    return ExchangeError::headerLineTooLong;
                budget -= taken;
                line.assign(m_pending, m_position, length);
                m_position = end + 1;
                return ExchangeError::none;
            }
            const size_t waiting = m_pending.size() - m_position;
            // Without a line break, the waiting bytes already count against the budget and the
            // line limit (plus one for a pending CR). This stops the buffer from growing without
            // bound while a line never ends.
            if (waiting > budget)
                return ExchangeError::headersTooLarge;
            if (waiting > kMaxCameraReplyHeaderLineBytes + 1)
                return ExchangeError::headerLineTooLong;
            // Stays valid after fill, because fill moves the unread bytes to offset 0 and the
            // search restarts at m_position + scanned.
            scanned = waiting;
            bool ended = false;
            const ExchangeError error = fill(ended);
            if (error != ExchangeError::none)
                return error;
            // A final line with no line break is not accepted as a line.
            if (ended)
                return m_received == 0 ? ExchangeError::closed : ExchangeError::garbled;
        }
    }

    /** Exactly size bytes appended to body; the end of the stream before that cuts it short. */
    ExchangeError readExactly(size_t size, std::string& body)
    {
        // Uses buffered bytes first and reads from the source only when the buffer is empty.
        while (size > 0)
        {
            if (m_position == m_pending.size())
            {
                bool ended = false;
                const ExchangeError error = fill(ended);
                if (error != ExchangeError::none)
                    return error;
                if (ended)
                    return ExchangeError::bodyCutShort;
            }
            const size_t taken = std::min(size, m_pending.size() - m_position);
            body.append(m_pending, m_position, taken);
            m_position += taken;
            size -= taken;
        }
        return ExchangeError::none;
    }

    /** Everything up to the end of the stream, at most limit bytes in all. */
    ExchangeError readToEnd(std::string& body, size_t limit)
    {
        for (;;)
        {
            const size_t taken = m_pending.size() - m_position;
            // Checked before appending, so the body never exceeds limit. The first pass takes what
            // is already buffered.
            if (body.size() + taken > limit)
                return ExchangeError::bodyTooLarge;
            body.append(m_pending, m_position, taken);
            m_position = m_pending.size();
            bool ended = false;
            const ExchangeError error = fill(ended);
            if (error != ExchangeError::none)
                return error;
            if (ended)
                return ExchangeError::none;
        }
    }

private:
    ExchangeError fill(bool& ended)
    {
        // Drops consumed bytes before each read so that m_pending holds only unread data.
        if (m_position > 0)
        {
            m_pending.erase(0, m_position);
            m_position = 0;
        }
        char buffer[16 * 1024];
        ExchangeError error = ExchangeError::none;
        const long received = m_source.readSome(buffer, sizeof(buffer), error);
        if (received < 0)
        {
            // A reset after part of the reply came is a broken reply, not a missing one.
            if (error == ExchangeError::closed && m_received > 0)
                error = ExchangeError::garbled;
            return error;
        }
        // The source returns 0 only at the end of the stream, and then nothing is appended.
        ended = received == 0;
        m_pending.append(buffer, static_cast<size_t>(received));
        m_received += static_cast<size_t>(received);
        return ExchangeError::none;
    }

    ReplyByteSource& m_source;
    std::string m_pending;
    size_t m_position = 0;
    size_t m_received = 0;
};

/** "HTTP/1.x 200 text": the status, or 0 when the line is no status line. */
int parseStatusLine(std::string_view line)
{
    // "HTTP/1.1 200 OK": the version digit is at index 7, the space at 8, the code at 9 to 11,
    // then a space or the end at 12. So "HTTP/1.1 200" with no text is the shortest line accepted.
    // Codes outside 100 to 599 give 0.
    constexpr std::string_view kVersion = "HTTP/1.";
    if (line.size() < kVersion.size() + 5 || line.substr(0, kVersion.size()) != kVersion
        || !isDigit(line[kVersion.size()]) || line[kVersion.size() + 1] != ' ')
    {
        return 0;
    }
    const std::string_view code = line.substr(kVersion.size() + 2, 3);
    if (!isDigit(code[0]) || !isDigit(code[1]) || !isDigit(code[2]))
        return 0;
    if (line.size() > kVersion.size() + 5 && line[kVersion.size() + 5] != ' ')
        return 0;
    const int status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    return status >= 100 && status <= 599 ? status : 0;
}

bool isTokenChar(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Visible ASCII without the excluded delimiters; a space or tab in a name is refused.
    return byte > 0x20 && byte < 0x7F && c != ':' && c != '(' && c != ')' && c != ','
        && c != '"' && c != '/' && c != '[' && c != ']' && c != '{' && c != '}';
}

// Splits at the first colon, so "Date: 10:00" gives name "Date" and value "10:00". A space before
// the colon makes the name invalid, and the value is trimmed of spaces and tabs.
bool parseHeaderLine(std::string_view line, std::pair<std::string, std::string>& header)
{
    const auto colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos)
        return false;
    const std::string_view name = line.substr(0, colon);
    for (const char c: name)
    {
        if (!isTokenChar(c))
            return false;
    }
    header.first.assign(name);
    header.second.assign(trimmed(line.substr(colon + 1)));
    return true;
}

/** Status line and headers; interim 1xx replies are skipped within the same budget. */
ExchangeError readHead(ReplyReader& reader, CameraResponse& response)
{
    // One budget covers every interim head and the final one together.
    size_t budget = kMaxCameraReplyHeaderBytes;
    std::string line;
    for (;;)
    {
        ExchangeError error = reader.readLine(line, budget);
        if (error != ExchangeError::none)
            return error;
        response.status = parseStatusLine(line);
        // 101 is refused like a non-status line, instead of being skipped like the other 1xx
        // replies.
        if (response.status == 0 || response.status == 101)
            return ExchangeError::garbled;
        // Each head starts with no headers, so an interim reply's headers never reach the final
        // response.
        response.headers.clear();
        for (;;)
        {
            error = reader.readLine(line, budget);
            if (error == ExchangeError::closed)
                return ExchangeError::garbled;
            if (error != ExchangeError::none)
                return error;
            if (line.empty())
                break;
            std::pair<std::string, std::string> header;
            if (!parseHeaderLine(line, header))
                return ExchangeError::garbled;
            response.headers.push_back(std::move(header));
        }
        // A 1xx reply is followed by another head, so the loop reads again.
        if (response.status >= 200)
            return ExchangeError::none;
    }
}

/** The declared length, or an error: different lengths are garbled, a huge one too large. */
ExchangeError contentLength(const CameraResponse& response, bool& present, size_t& length)
{
    // Every Content-Length value must be all digits and agree with the others: 10 and 10 give 10,
    // while 10 and 12 are garbled. Signs, spaces and empty values are garbled.
    present = false;
    for (const std::string& value: response.headerValues("Content-Length"))
    {
        // More than 18 digits, all numeric, is reported as too large rather than garbled.
        if (value.empty() || value.size() > 18 || !std::all_of(value.begin(), value.end(), isDigit))
            return value.size() > 18 && std::all_of(value.begin(), value.end(), isDigit)
                ? ExchangeError::bodyTooLarge : ExchangeError::garbled;
        size_t parsed = 0;
        std::from_chars(value.data(), value.data() + value.size(), parsed);
        if (present && parsed != length)
            return ExchangeError::garbled;
        present = true;
        length = parsed;
    }
    if (present && length > kMaxCameraReplyBytes)
        return ExchangeError::bodyTooLarge;
    return ExchangeError::none;
}

/** Whether the body comes in chunks; any other coding is refused, never unpacked. */
ExchangeError bodyCoding(const CameraResponse& response, bool& chunked)
{
    chunked = false;
    for (const std::string& value: response.headerValues("Content-Encoding"))
    {
        if (!trimmed(value).empty() && !equalsIgnoringCase(trimmed(value), "identity"))
            return ExchangeError::compressed;
    }
    for (const std::string& value: response.headerValues("Transfer-Encoding"))
    {
        std::string_view rest = value;
        while (!rest.empty())
        {
            const auto comma = rest.find(',');
            const std::string_view coding = trimmed(rest.substr(0, comma));
            if (equalsIgnoringCase(coding, "chunked"))
                chunked = true;
            else if (!coding.empty() && !equalsIgnoringCase(coding, "identity"))
                return ExchangeError::compressed;
            // After the last comma-free piece, rest becomes empty and the loop ends.
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return ExchangeError::none;
}

/** Chunk-size lines and trailers are not kept; an error reading them tells what it means there. */
ExchangeError asChunkFramingError(ExchangeError error)
{
    // A stream that ends inside framing means the body stopped early. An overlong size line is
    // broken framing. An exhausted framing budget counts as an oversized body.
    switch (error)
    {
        case ExchangeError::closed: return ExchangeError::bodyCutShort;
        case ExchangeError::garbled: return ExchangeError::bodyCutShort;
        case ExchangeError::headerLineTooLong: return ExchangeError::garbled;
        case ExchangeError::headersTooLarge: return ExchangeError::bodyTooLarge;
        default: return error;
    }
}

/** The size of the next chunk from its line (extensions ignored). */
ExchangeError parseChunkSize(std::string_view line, size_t& chunk)
{
    // Extensions after ';' are dropped and the hex size is trimmed: "1a;name=x" gives 26. Anything
    // else left over is garbled.
    const std::string_view size = trimmed(line.substr(0, line.find(';')));
    chunk = 0;
    const auto parsed = std::from_chars(size.data(), size.data() + size.size(), chunk, 16);
    // Out of range leaves chunk at 0, which must not pass for the last chunk.
    if (parsed.ec == std::errc::result_out_of_range)
        return ExchangeError::bodyTooLarge;
    if (size.empty() || parsed.ec != std::errc() || parsed.ptr != size.data() + size.size())
        return ExchangeError::garbled;
    return ExchangeError::none;
}

/** The trailer lines after the last chunk, up to the empty line that ends the reply. */
ExchangeError skipTrailers(ReplyReader& reader, size_t& framingBudget)
{
    std::string line;
    // Reads lines up to and including the empty line that ends the reply; a trailer line's content
    // is not checked.
    do
    {
        const ExchangeError error = reader.readLine(line, framingBudget);
        if (error != ExchangeError::none)
            return asChunkFramingError(error);
    } while (!line.empty());
    return ExchangeError::none;
}

// Reads a size line, that many data bytes, then the empty line after them, until a zero size
// starts the trailers. Data is bounded by kMaxCameraReplyBytes in total, and framing lines by a
// budget of the same size.
ExchangeError readChunkedBody(ReplyReader& reader, std::string& body)
{
    // Chunk-size lines and trailers count against a bound of their own.
    size_t framingBudget = kMaxCameraReplyBytes;
    std::string line;
    for (;;)
    {
        ExchangeError error = reader.readLine(line, framingBudget);
        if (error != ExchangeError::none)
            return asChunkFramingError(error);
        size_t chunk = 0;
        error = parseChunkSize(line, chunk);
        if (error != ExchangeError::none)
            return error;
        // Written as a subtraction so the sum cannot overflow; a zero chunk always passes.
        if (chunk > kMaxCameraReplyBytes - body.size())
            return ExchangeError::bodyTooLarge;
        if (chunk == 0)
            return skipTrailers(reader, framingBudget);
        error = reader.readExactly(chunk, body);
        if (error != ExchangeError::none)
            return error;
        error = reader.readLine(line, framingBudget);
        if (error != ExchangeError::none)
            return asChunkFramingError(error);
        // The data of each chunk must be followed directly by a line break.
        if (!line.empty())
            return ExchangeError::garbled;
    }
}

ExchangeError readBody(ReplyReader& reader, CameraResponse& response)
{
    // These statuses carry no body, whatever their headers say.
    if (response.status == 204 || response.status == 304)
        return ExchangeError::none;
    bool chunked = false;
    ExchangeError error = bodyCoding(response, chunked);
    if (error != ExchangeError::none)
        return error;
    // Chunked framing wins, and Content-Length is not even checked then.
    if (chunked)
        return readChunkedBody(reader, response.body);
    bool hasLength = false;
    size_t length = 0;
    error = contentLength(response, hasLength, length);
    if (error != ExchangeError::none)
        return error;
    if (hasLength)
        return reader.readExactly(length, response.body);
    // With neither framing, the body runs until the camera closes the connection, which the
    // request asks for.
    return reader.readToEnd(response.body, kMaxCameraReplyBytes);
}

std::string hostHeader(const std::string& host, int port, bool https)
{
    // An IPv6 literal is bracketed, and a port other than the scheme's default is added: host
    // "::1" with port 8080 over plain HTTP gives "[::1]:8080".
    std::string value = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != (https ? 443 : 80))
    {
        char digits[8];
        const auto printed = std::to_chars(digits, digits + sizeof(digits), port);
        value += ':';
        value.append(digits, printed.ptr);
    }
    return value;
}

std::string requestText(const std::string& target, const std::string& host, const std::string& authorization)
{
    // Connection: close gives one request per connection and lets an unframed body end at close.
    // Asking for identity matches the refusal of compressed replies. The target is inserted
    // exactly as given.
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + host
        + "\r\nAccept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n";
    if (!authorization.empty())
        request += "Authorization: " + authorization + "\r\n";
    request += "\r\n";
    return request;
}

} // namespace

// Reads a full reply from any byte source; it does not need a live Connection. The response is
// reset first, so no data from an earlier reply remains.
ExchangeError readCameraReply(ReplyByteSource& source, CameraResponse& response)
{
    response = CameraResponse();
    ReplyReader reader(source);
    ExchangeError error = readHead(reader, response);
    if (error == ExchangeError::none)
        error = readBody(reader, response);
    if (error != ExchangeError::none)
        response = CameraResponse(); //< Nothing of a refused reply is kept.
    return error;
}

// Trims only spaces and tabs, returning a view into the same text.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

const char* describe(ExchangeError error)
{
    switch (error)
    {
        case ExchangeError::none: return "no error";
        case ExchangeError::timeOut: return "no answer in time";
        case ExchangeError::nameLookup: return "camera name not found";
        case ExchangeError::connect: return "cannot connect";
        case ExchangeError::tls: return "TLS failure";
        case ExchangeError::send: return "request not sent";
        case ExchangeError::closed: return "closed without an answer";
        case ExchangeError::garbled: return "garbled reply";
        case ExchangeError::headerLineTooLong: return "reply header line too long";
        case ExchangeError::headersTooLarge: return "reply headers too large";
        case ExchangeError::bodyTooLarge: return "reply body too large";
        case ExchangeError::bodyCutShort: return "reply body cut short";
        case ExchangeError::compressed: return "compressed reply refused";
    }
    // Reached only for a value outside the listed cases.
    return "unknown failure";
}

// False for success and for replies that arrived but were refused for their size or coding. True
// for everything else: timeOut, nameLookup, connect, tls, send, closed, garbled and bodyCutShort.
bool isNoAnswer(ExchangeError error)
{
    switch (error)
    {
        case ExchangeError::headerLineTooLong:
        case ExchangeError::headersTooLarge:
        case ExchangeError::bodyTooLarge:
        case ExchangeError::compressed:
        case ExchangeError::none:
            return false;
        default:
            return true;
    }
}

// Matches names without regard to ASCII case and returns copies of all matching values in header
// order.
std::vector<std::string> CameraResponse::headerValues(std::string_view name) const
{
    std::vector<std::string> values;
    for (const auto& [headerName, value]: headers)
    {
        if (equalsIgnoringCase(headerName, name))
            values.push_back(value);
    }
    return values;
}

// Per-client state that outlives single requests: the looked-up addresses and a lazily made TLS
// context.
struct CameraClient::Addresses
{
    bool looked = false;
    ExchangeError lookupError = ExchangeError::none;
    std::vector<Address> list;
    std::unique_ptr<SSL_CTX, SslContextDeleter> tls;

    /** The name is looked up once per client; a lookup cut off by the deadline is not kept. */
    ExchangeError lookUpOnce(const std::string& host, int port, CameraDeadline deadline)
    {
        if (!looked)
        {
            lookupError = lookUp(host, port, deadline, list);
            // Any result but timeOut is kept, including nameLookup, so a name that was not found
            // is not looked up again by this client.
            looked = lookupError != ExchangeError::timeOut;
        }
        return lookupError;
    }

    SSL_CTX* tlsContext()
    {
        if (!tls)
        {
            // Made on first HTTPS use and reused for every later connection of this client.
            tls.reset(SSL_CTX_new(TLS_client_method()));
            if (!tls)
                return nullptr;
            // Cameras present self-signed certificates: verification would refuse them all.
            SSL_CTX_set_verify(tls.get(), SSL_VERIFY_NONE, nullptr);
#ifdef SSL_OP_IGNORE_UNEXPECTED_EOF
            // A camera that closes without a TLS goodbye ends its reply like a plain one.
            SSL_CTX_set_options(tls.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
#endif
        }
        return tls.get();
    }
};

CameraClient::CameraClient(
    std::string host, int port, bool https, std::chrono::milliseconds requestTimeout):
    m_host(std::move(host)),
    m_port(port),
    m_https(https),
    m_requestTimeout(requestTimeout),
    m_addresses(std::make_unique<Addresses>())
{
}

CameraClient::~CameraClient() = default;

ExchangeError CameraClient::get(
    const std::string& target, const std::string& authorization, CameraResponse& response)
{
    response = CameraResponse();
    // A zero or negative timeout fails before any network activity.
    if (m_requestTimeout.count() <= 0)
        return ExchangeError::timeOut;
    // One deadline, fixed here, bounds every later step of this call.
    const CameraDeadline deadline = std::chrono::steady_clock::now() + m_requestTimeout;
    if (!startSockets())
        return ExchangeError::connect;

    Addresses& cache = *m_addresses;
    ExchangeError error = cache.lookUpOnce(m_host, m_port, deadline);
    if (error != ExchangeError::none)
        return error;

    // A fresh connection for each call; it is closed when get returns.
    Connection connection(deadline);
    error = connection.open(cache.list);
    if (error != ExchangeError::none)
        return error;

    if (m_https)
    {
        SSL_CTX* const context = cache.tlsContext();
        if (!context)
            return ExchangeError::tls;
        // The server name is sent only for a host name, never for an address text.
        error = connection.startTls(context, isAddressText(m_host) ? std::string() : m_host);
        if (error != ExchangeError::none)
            return error;
    }

    error = connection.sendAll(requestText(target, hostHeader(m_host, m_port, m_https), authorization));
    if (error != ExchangeError::none)
        return error;
    return readCameraReply(connection, response);
}

} // namespace nx::vms_server_plugins::analytics
