/*
 * A loopback HTTP or HTTPS server that stands in for a camera in tests. Each request is logged,
 * then answered by the first source that applies: scripted rules marked beforeAuth, a Digest check
 * that answers 401 on failure, the remaining rules, and finally a per-type parameter store that
 * gets read and sets can rewrite. All state shared between the listener's handler threads and the
 * test thread lives in Impl under one mutex. Waits go through a condition variable so that stop()
 * cuts every delay and hang short. The constructor returns only once the server runs, and the
 * destructor stops it.
 */
#include "support/camera_simulator.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <httplib.h>
#if defined(_WIN32)
    #include <winsock2.h>
    #include <ws2tcpip.h>
#else
    #include <arpa/inet.h>
    #include <dirent.h>
    #include <netinet/in.h>
    #include <poll.h>
    #include <sys/socket.h>
    #include <unistd.h>
#endif
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

namespace nx::vms_server_plugins::analytics::test {

namespace {

/** The parameter type that a set type writes: most cameras read and write one type, the
 *  statistics parameters have a type of each. */
std::string storeTypeOfSet(const std::string& type)
{
    // Example: "setStatisticsCfg" maps to "getStatisticsCfg"; any other type maps to itself. A set
    // therefore lands where a later get of that type reads.
    return type == "setStatisticsCfg" ? std::string("getStatisticsCfg") : type;
}

/** A query key that names the request, not a parameter of the camera. */
bool isRequestKey(const std::string& key)
{
    // These keys are never written to the store, and keyLayouts leaves them out.
    return key == "action" || key == "type" || key == "cameraID";
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127; only ASCII letters
// change.
std::string lowerCase(std::string_view text)
{
    std::string result(text);
    for (char& c: result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Only spaces and tabs are trimmed, not CR or LF.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

/** Parameters of an auth header ("Digest a="x", b=y"), names lower-cased, quotes undone. */
std::map<std::string, std::string> parseAuthHeader(std::string_view header)
{
    std::map<std::string, std::string> result;
    header = trim(header);
    // The scheme word is dropped only when a blank comes before the first '='. "Digest a=1" loses
    // "Digest", but "a=1, b=2" keeps its first pair.
    const auto firstBlank = header.find_first_of(" \t");
    const auto firstEquals = header.find('=');
    if (firstBlank != std::string_view::npos
        && (firstEquals == std::string_view::npos || firstBlank < firstEquals))
    {
        header.remove_prefix(firstBlank + 1);
    }

    size_t i = 0;
    while (i < header.size())
    {
        // Skips the blanks and commas between pairs, so "a=1,,b=2" yields two pairs.
        while (i < header.size() && (header[i] == ' ' || header[i] == '\t' || header[i] == ','))
            ++i;
        const size_t nameBegin = i;
        // A name runs to '=' or ','. A bare name such as "stale" gets an empty value.
        while (i < header.size() && header[i] != '=' && header[i] != ',')
            ++i;
        const std::string name = lowerCase(trim(header.substr(nameBegin, i - nameBegin)));
        std::string value;
        if (i < header.size() && header[i] == '=')
        {
            ++i;
            while (i < header.size() && (header[i] == ' ' || header[i] == '\t'))
                ++i;
            // Inside quotes a backslash takes the next byte literally. An unterminated quote runs
            // to the end, and the step past it ends the outer loop.
            if (i < header.size() && header[i] == '"')
            {
                ++i;
                while (i < header.size() && header[i] != '"')
                {
                    if (header[i] == '\\' && i + 1 < header.size())
                        ++i;
                    value += header[i++];
                }
                ++i; //< Closing quote.
            }
            else
            {
                const size_t valueBegin = i;
                while (i < header.size() && header[i] != ',')
                    ++i;
                // An unquoted value runs to the next comma and is trimmed.
                value = std::string(trim(header.substr(valueBegin, i - valueBegin)));
            }
        }
        // The first occurrence of a name wins; later duplicates and empty names are dropped.
        if (!name.empty() && result.count(name) == 0)
            result.emplace(name, std::move(value));
    }
    return result;
}

/** %XX escapes decoded, '+' kept: what the HTTP library's server does to header values. */
std::string percentDecoded(std::string_view text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i)
    {
        int value = 0;
        // Decodes only when two hex digits follow. "%2F" becomes '/', while a trailing "%2" or
        // "%zz" is copied as is.
        if (text[i] == '%' && i + 2 < text.size()
            && std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ptr
                == text.data() + i + 3)
        {
            result += static_cast<char>(value);
            i += 2;
        }
        else
        {
            result += text[i];
        }
    }
    return result;
}

// Pairs keep their order and duplicates. Empty pieces between '&' are skipped, nothing is
// percent-decoded, and a key without '=' gets an empty value.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query)
{
    std::vector<std::pair<std::string, std::string>> result;
    while (!query.empty())
    {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto equals = pair.find('=');
        if (!pair.empty())
        {
            if (equals == std::string_view::npos)
                result.emplace_back(std::string(pair), std::string());
            else
                result.emplace_back(std::string(pair.substr(0, equals)), std::string(pair.substr(equals + 1)));
        }
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return result;
}

// Returns the first match. An absent key and an empty value both give "".
std::string queryValue(
    const std::vector<std::pair<std::string, std::string>>& params, std::string_view key)
{
    for (const auto& [name, value]: params)
    {
        if (name == key)
            return value;
    }
    return {};
}

// Two hex characters per byte, so randomHex(16) gives 32 characters. It throws when OpenSSL cannot
// supply random bytes.
std::string randomHex(size_t bytes)
{
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
        throw std::runtime_error("RAND_bytes failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string result;
    for (const unsigned char byte: buffer)
    {
        result += kHex[byte >> 4];
        result += kHex[byte & 0x0F];
    }
    return result;
}

/** A self-signed certificate for 127.0.0.1, made once per process; nothing is written to disk. */
struct TlsIdentity
{
    // Both pointers are owned and freed by the destructor. They are built once by tlsIdentity()
    // and handed to every HTTPS server.
    X509* certificate = nullptr;
    EVP_PKEY* key = nullptr;

    TlsIdentity()
    {
        // A P-256 EC key. Any failing step frees the context and throws, so no half-made identity
        // is returned.
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
        if (!context || EVP_PKEY_keygen_init(context) != 1
            || EVP_PKEY_CTX_set_group_name(context, "P-256") != 1
            || EVP_PKEY_generate(context, &key) != 1)
        {
            EVP_PKEY_CTX_free(context);
            throw std::runtime_error("key generation failed");
        }
        EVP_PKEY_CTX_free(context);

        certificate = X509_new();
        // Value 2 selects X.509 v3, since the field counts from zero. The certificate is valid
        // from an hour before creation to seven days after.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 86400);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
            reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer equals subject and the certificate is signed with its own key, which makes it
        // self-signed.
        X509_set_issuer_name(certificate, name);
        if (X509_sign(certificate, key, EVP_sha256()) == 0)
            throw std::runtime_error("certificate signing failed");
    }

    ~TlsIdentity()
    {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

const TlsIdentity& tlsIdentity()
{
    // A function-local static: made on the first HTTPS simulator, freed at process exit, and
    // shared by all simulators.
    static const TlsIdentity identity;
    return identity;
}

#if defined(_WIN32)
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
using AddressSize = int;
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
using AddressSize = socklen_t;
#endif

/** Whether this socket is the server side of the connection between these loopback ports. */
bool connects(Socket socket, int localPort, int remotePort)
{
    sockaddr_in local{};
    sockaddr_in peer{};
    AddressSize localSize = sizeof(local);
    AddressSize peerSize = sizeof(peer);
    // Both lookups must succeed and the local address must be IPv4. Only ports are compared, which
    // is enough for connections that are all on loopback.
    return getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localSize) == 0
        && local.sin_family == AF_INET
        && getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0
        && ntohs(local.sin_port) == localPort && ntohs(peer.sin_port) == remotePort;
}

/**
 * The server-side socket of the connection that carries a request (tests only): the HTTP
 * library does not hand it to the handler, so the process's open sockets are searched.
 */
Socket findConnectionSocket(int localPort, int remotePort)
{
#if defined(_WIN32)
    // Sockets are kernel handles: small multiples of four.
    for (uintptr_t handle = 4; handle < 0x10000; handle += 4)
    {
        // Handles are probed from 4 up to 0xFFFC. The first socket whose ports match is taken.
        if (connects(static_cast<Socket>(handle), localPort, remotePort))
            return static_cast<Socket>(handle);
    }
    return kNoSocket;
#else
    // Entries of /proc/self/fd are parsed as numbers; "." and ".." fail the parse and are skipped.
    DIR* directory = opendir("/proc/self/fd");
    if (!directory)
        return kNoSocket;
    Socket found = kNoSocket;
    while (const dirent* entry = readdir(directory))
    {
        int fd = -1;
        const char* name = entry->d_name;
        const auto [end, error] = std::from_chars(name, name + std::char_traits<char>::length(name), fd);
        if (error == std::errc() && *end == '\0' && connects(fd, localPort, remotePort))
        {
            found = fd;
            break;
        }
    }
    closedir(directory);
    return found;
#endif
}

/** Whether the client has closed its end (or the connection failed). */
bool peerClosed(Socket socket)
{
#if defined(_WIN32)
    // Zero timeout: a pure check. Pending unread data counts as open.
    WSAPOLLFD watch{socket, POLLRDNORM, 0};
    if (WSAPoll(&watch, 1, 0) <= 0)
        return false;
    if ((watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        return true;
    char byte = 0;
    const int count = recv(socket, &byte, 1, MSG_PEEK);
    // The peek reads 0 bytes after an orderly close. A failure other than would-block also counts
    // as closed.
    return count == 0 || (count < 0 && WSAGetLastError() != WSAEWOULDBLOCK);
#else
    pollfd watch{socket, POLLRDHUP, 0};
    // POLLRDHUP reports that the peer shut down its writing side.
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
#endif
}

void shutDown(Socket socket)
{
#if defined(_WIN32)
    ::shutdown(socket, SD_BOTH);
#else
    ::shutdown(socket, SHUT_RDWR);
#endif
}

void closeSocket(Socket socket)
{
#if defined(_WIN32)
    ::closesocket(socket);
#else
    ::close(socket);
#endif
}

} // namespace

// State of one simulator. Every field from mutex down, and options.digest, is touched only under
// mutex by handler threads and test calls alike.
struct CameraSimulator::Impl
{
    // The digest part of options changes at run time, through setDigest, rotateNonce and nonceOnce
    // rotation.
    CameraOptions options;
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    // Nonces that were replaced. A request carrying one gets a 401 with stale=true, while an
    // unknown nonce gets a plain 401.
    std::set<std::string> oldNonces;
    std::vector<Rule> rules;
    std::map<std::string, std::string> store;
    std::vector<SetRequest> sets;
    std::vector<LoggedRequest> log;
    // Counts 401 answers to requests that carried an Authorization header. Bare first requests
    // that draw a challenge are not counted.
    size_t rejected = 0;

    void handle(const httplib::Request& request, httplib::Response& response);
    bool verify(const httplib::Request& request, const DigestOptions& digest, bool& stale) const;
    std::string challenge(const DigestOptions& digest, bool stale) const;
    void apply(const httplib::Request& request, httplib::Response& response, const Reply& reply,
        size_t logIndex);
    void setStatus(size_t logIndex, int status);
    bool findRule(const LoggedRequest& entry, const std::string& action, const std::string& type,
        bool beforeAuth, Reply& reply);
    void setParamLocked(const std::string& type, const std::string& key, const std::string& value);
    void applySetLocked(
        const std::string& type, const std::vector<std::pair<std::string, std::string>>& query);
    /** Waits for duration or until the simulator stops; false when stopping. */
    bool sleepFor(std::chrono::milliseconds duration);
};

// Throws when the server cannot be set up or bound, so a constructed simulator always listens.
CameraSimulator::CameraSimulator(CameraOptions options): d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    if (d->options.https)
    {
        const TlsIdentity& identity = tlsIdentity();
        d->server = std::make_unique<httplib::SSLServer>(identity.certificate, identity.key);
    }
    else
    {
        d->server = std::make_unique<httplib::Server>();
    }
    if (!d->server->is_valid())
        throw std::runtime_error("camera simulator: server setup failed");

    // Idle keep-alive connections close after one second, so stop() does not wait long on them.
    d->server->set_keep_alive_timeout(1);
    Impl* impl = d.get();
    // A pre-routing handler that reports Handled answers every method and path itself; no routes
    // are registered.
    d->server->set_pre_routing_handler(
        [impl](const httplib::Request& request, httplib::Response& response)
        {
            impl->handle(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });

    // Binds an ephemeral loopback port; zero or a negative result means the bind failed.
    d->port = d->server->bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        throw std::runtime_error("camera simulator: bind failed");
    d->listener = std::thread([impl]() { impl->server->listen_after_bind(); });
    // stop() is ignored until the server runs; wait so that it always takes effect.
    while (!d->server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

CameraSimulator::~CameraSimulator()
{
    stop();
}

// stopping is set under the lock before notifying, so a sleepFor that starts later still sees it.
// After the first join the listener is not joinable, which makes a second call, such as the
// destructor's, a no-op for the server.
void CameraSimulator::stop()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    if (d->listener.joinable())
    {
        d->server->stop();
        d->listener.join();
    }
}

int CameraSimulator::port() const
{
    return d->port;
}

bool CameraSimulator::isHttps() const
{
    return d->options.https;
}

std::string CameraSimulator::deviceUrl(int channel) const
{
    return std::string(d->options.https ? "https://" : "http://") + host() + ":"
        + std::to_string(d->port) + "/onvif/device_service?channel=" + std::to_string(channel);
}

void CameraSimulator::setDigest(DigestOptions digest)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->options.digest = std::move(digest);
}

DigestOptions CameraSimulator::digest() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->options.digest;
}

// An empty argument picks 32 random hex characters. The replaced nonce is remembered so that
// clients still using it are told stale=true.
void CameraSimulator::rotateNonce(std::string nonce)
{
    if (nonce.empty())
        nonce = randomHex(16);
    std::lock_guard<std::mutex> lock(d->mutex);
    d->oldNonces.insert(d->options.digest.nonce);
    d->options.digest.nonce = std::move(nonce);
}

size_t CameraSimulator::rejectedAuthorizations() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->rejected;
}

void CameraSimulator::addRule(Rule rule)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Rules are appended and findRule searches from the newest, so a later rule shadows an earlier
    // one that matches the same request.
    d->rules.push_back(std::move(rule));
}

void CameraSimulator::script(
    const std::string& path, const std::string& action, const std::string& type, Reply reply)
{
    addRule(Rule{path, action, type, std::move(reply)});
}

// One get rule per type. times and status apply to each rule, and path is left empty so any path
// matches.
void CameraSimulator::answerReads(
    const std::map<std::string, std::string>& bodies, int times, int status)
{
    for (const auto& [type, body]: bodies)
    {
        Rule rule;
        rule.action = "get";
        rule.type = type;
        rule.reply = {status, body};
        rule.times = times;
        addRule(std::move(rule));
    }
}

void CameraSimulator::clearRules()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->rules.clear();
}

void CameraSimulator::setParams(const std::string& type, std::string text)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Replaces the whole stored text of the type; setParam edits one key inside it.
    d->store[type] = std::move(text);
}

void CameraSimulator::setParam(const std::string& type, const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->setParamLocked(type, key, value);
}

std::string CameraSimulator::params(const std::string& type) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const auto it = d->store.find(type);
    return it == d->store.end() ? std::string() : it->second;
}

std::vector<SetRequest> CameraSimulator::setRequests() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->sets;
}

std::vector<LoggedRequest> CameraSimulator::requests() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->log;
}

std::vector<std::string> CameraSimulator::targets() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    std::vector<std::string> result;
    for (const auto& entry: d->log)
        result.push_back(entry.target);
    return result;
}

size_t CameraSimulator::countRequests(const std::string& target) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return static_cast<size_t>(std::count_if(d->log.begin(), d->log.end(),
        [&](const LoggedRequest& entry) { return entry.target == target; }));
}

// Rules, store and digest state are kept; only the request log, recorded sets and rejection count
// reset.
void CameraSimulator::clearLog()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->log.clear();
    d->sets.clear();
    d->rejected = 0;
}

int CameraSimulator::refusedPort()
{
    // Binds port 0 on loopback to learn a free port, then closes the socket. Connecting there is
    // refused unless something else takes the port later.
    const Socket socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket == kNoSocket)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    AddressSize size = sizeof(address);
    const bool ok = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    closeSocket(socket); //< Bound but never listening, then closed: connecting is refused.
    if (!ok)
        throw std::runtime_error("bind failed");
    return ntohs(address.sin_port);
}

std::string CameraSimulator::headerParam(const std::string& header, const std::string& name)
{
    // Parameter names match case-insensitively, since parseAuthHeader lower-cases them.
    const auto params = parseAuthHeader(header);
    const auto it = params.find(lowerCase(name));
    return it == params.end() ? std::string() : it->second;
}

std::string CameraSimulator::md5(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // The result is 32 lower-case hex characters; it throws if OpenSSL fails.
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string result;
    for (unsigned int i = 0; i < size; ++i)
    {
        result += kHex[digest[i] >> 4];
        result += kHex[digest[i] & 0x0F];
    }
    return result;
}

// ------------------------------------------------------------------------------------------

void CameraSimulator::Impl::handle(const httplib::Request& request, httplib::Response& response)
{
    // The entry keeps the raw target; path and query split at the first '?'.
    LoggedRequest entry;
    entry.target = request.target;
    const auto question = entry.target.find('?');
    entry.path = entry.target.substr(0, question);
    entry.query = question == std::string::npos ? std::string() : entry.target.substr(question + 1);
    entry.authorization = request.get_header_value("Authorization");
    const auto query = parseQuery(entry.query);
    const std::string action = queryValue(query, "action");
    const std::string type = queryValue(query, "type");

    size_t logIndex = 0;
    DigestOptions digest;
    std::chrono::milliseconds answerDelay{0};
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The index is taken before any wait, so a late status lands on this request's entry.
        // setStatus skips it if clearLog shrank the log meanwhile.
        logIndex = log.size();
        log.push_back(entry);
        // A copy of the digest settings. Verification then uses one consistent set even if a test
        // rotates the nonce concurrently.
        digest = options.digest;
        answerDelay = options.answerDelay;
    }
    // A stop during the delay ends the request with status 0 logged and the response left
    // untouched.
    if (answerDelay.count() > 0 && !sleepFor(answerDelay))
        return setStatus(logIndex, 0);

    Reply reply;
    // beforeAuth rules answer even requests without valid credentials, and such requests are not
    // recorded as sets.
    if (findRule(entry, action, type, /*beforeAuth*/ true, reply))
        return apply(request, response, reply, logIndex);

    if (digest.enabled)
    {
        bool stale = false;
        const bool ok = verify(request, digest, stale);
        std::lock_guard<std::mutex> lock(mutex);
        if (!ok)
        {
            // A request with no Authorization header at all is the usual first leg of Digest and
            // is not counted.
            if (!entry.authorization.empty())
                ++rejected;
            // Extra challenges are added before the simulator's own one.
            for (const auto& extra: digest.extraChallenges)
                response.headers.emplace("WWW-Authenticate", extra);
            response.headers.emplace("WWW-Authenticate", challenge(digest, stale));
            response.status = 401;
            response.set_content("Unauthorized", "text/plain");
            log[logIndex].status = 401;
            return;
        }
        log[logIndex].authenticated = true;
        // With nonceOnce, a successful use of the current nonce retires it. A replay then gets 401
        // with stale=true. Comparing against the copy keeps two concurrent successes from rotating
        // twice.
        if (options.digest.nonceOnce && options.digest.nonce == digest.nonce)
        {
            oldNonces.insert(options.digest.nonce);
            options.digest.nonce = randomHex(16);
        }
    }

    // Every authenticated set is recorded, even one that a rule below answers.
    if (action == "set")
    {
        std::lock_guard<std::mutex> lock(mutex);
        sets.push_back(SetRequest{type, entry.target, query});
    }

    if (findRule(entry, action, type, /*beforeAuth*/ false, reply))
        return apply(request, response, reply, logIndex);

    {
        std::lock_guard<std::mutex> lock(mutex);
        // A get answers the stored text of its type, or fallbackReply when the type has never been
        // stored.
        if (action == "get")
        {
            const auto it = store.find(type);
            if (it != store.end())
                reply = Reply{200, it->second};
            else
                reply = options.fallbackReply;
        }
        else if (action == "set")
        {
            // Only with applySetsToStore does a set change what later gets return. The answer is
            // setReply either way.
            if (options.applySetsToStore)
                applySetLocked(storeTypeOfSet(type), query);
            reply = options.setReply;
        }
        else
        {
            reply = options.fallbackReply;
        }
    }
    apply(request, response, reply, logIndex);
}

// Newest rule first. times 0 means used up; a positive count is decremented per answer; a negative
// count never reaches zero and so never runs out. Empty path, action or type match anything.
// Example: times=2 answers two matching requests, after which the rule is skipped.
bool CameraSimulator::Impl::findRule(const LoggedRequest& entry, const std::string& action,
    const std::string& type, bool beforeAuth, Reply& reply)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = rules.rbegin(); it != rules.rend(); ++it)
    {
        if (it->beforeAuth != beforeAuth || it->times == 0
            || (!it->path.empty() && it->path != entry.path)
            || (!it->action.empty() && it->action != action)
            || (!it->type.empty() && it->type != type))
        {
            continue;
        }
        if (it->times > 0)
            --it->times;
        reply = it->reply;
        return true;
    }
    return false;
}

bool CameraSimulator::Impl::verify(
    const httplib::Request& request, const DigestOptions& digest, bool& stale) const
{
    const std::string header = request.get_header_value("Authorization");
    // The scheme check is case-insensitive and needs a space after "digest".
    if (lowerCase(trim(header).substr(0, 7)) != "digest ")
        return false;
    const auto params = parseAuthHeader(header);
    const auto get = [&](const char* name)
    {
        const auto it = params.find(name);
        return it == params.end() ? std::string() : it->second;
    };

    // The HTTP library's server hands header values over percent-decoded; the response below
    // is computed over the raw target, so it still proves that the client hashed the very
    // bytes it sent.
    if (get("username") != digest.login || get("realm") != digest.realm
        || get("uri") != percentDecoded(request.target))
    {
        return false;
    }
    // A wrong nonce is stale only if it was once current; either way the request is rejected.
    if (get("nonce") != digest.nonce)
    {
        stale = oldNonces.count(get("nonce")) > 0;
        return false;
    }
    // opaque is compared only when the simulator set one.
    if (!digest.opaque.empty() && get("opaque") != digest.opaque)
        return false;
    const std::string algorithm = get("algorithm");
    // algorithm may be absent or "MD5" in any case; any other value is rejected.
    if (!algorithm.empty() && lowerCase(algorithm) != "md5")
        return false;

    const std::string qop = get("qop");
    // HA2 is hashed over the raw target, while uri was compared to its percent-decoded form.
    const std::string ha1 = CameraSimulator::md5(digest.login + ":" + digest.realm + ":" + digest.password);
    std::string ha2 = CameraSimulator::md5(request.method + ":" + request.target);
    std::string expected;
    // With no qop offered, the response is MD5(HA1:nonce:HA2), and a client that still sends qop
    // is rejected.
    if (digest.qop.empty())
    {
        if (!qop.empty())
            return false;
        expected = CameraSimulator::md5(ha1 + ":" + digest.nonce + ":" + ha2);
    }
    else
    {
        // The client's qop must equal one trimmed entry of the offered list. Example: offered
        // "auth, auth-int" accepts "auth-int" but not "auth-int2".
        bool offered = false;
        std::string_view rest = digest.qop;
        while (!offered && !rest.empty())
        {
            const auto comma = rest.find(',');
            offered = trim(rest.substr(0, comma)) == qop;
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        const std::string nc = get("nc");
        const std::string cnonce = get("cnonce");
        // nc must be exactly eight hex digits and cnonce non-empty.
        if (!offered || nc.size() != 8 || cnonce.empty()
            || nc.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        {
            return false;
        }
        if (qop == "auth-int")
            ha2 = CameraSimulator::md5(request.method + ":" + request.target + ":" + CameraSimulator::md5(request.body));
        expected = CameraSimulator::md5(
            ha1 + ":" + digest.nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2);
    }
    return get("response") == expected;
}

std::string CameraSimulator::Impl::challenge(const DigestOptions& digest, bool stale) const
{
    // An override is sent verbatim, and the stale flag is then not added.
    if (!digest.challengeOverride.empty())
        return digest.challengeOverride;
    // Example: realm "cam", qop "auth", nonce "n1" gives: Digest realm="cam", qop="auth",
    // nonce="n1".
    std::string text = "Digest realm=\"" + digest.realm + "\"";
    if (!digest.qop.empty())
        text += ", qop=\"" + digest.qop + "\"";
    text += ", nonce=\"" + digest.nonce + "\"";
    if (!digest.opaque.empty())
        text += ", opaque=\"" + digest.opaque + "\"";
    if (!digest.algorithm.empty())
        text += ", algorithm=" + digest.algorithm;
    if (stale)
        text += ", stale=true";
    return text;
}

void CameraSimulator::Impl::apply(
    const httplib::Request& request, httplib::Response& response, const Reply& reply, size_t logIndex)
{
    // A stop during the reply's own delay ends with status 0 and no answer.
    if (reply.delay.count() > 0 && !sleepFor(reply.delay))
        return setStatus(logIndex, 0);

    switch (reply.fault)
    {
        case Fault::none:
            response.status = reply.status;
            // The body is always sent as text/plain, whatever it holds.
            response.set_content(reply.body, "text/plain");
            setStatus(logIndex, reply.status);
            return;

        case Fault::neverAnswer:
        {
            // Holds this handler thread until hangLimit passes, the client closes, or the
            // simulator stops. It then shuts the socket so the client sees the connection end with
            // no response. If the socket is not found, it only waits.
            const Socket socket = findConnectionSocket(port, request.remote_port);
            const auto deadline = std::chrono::steady_clock::now() + reply.hangLimit;
            while (std::chrono::steady_clock::now() < deadline)
            {
                if (socket != kNoSocket && peerClosed(socket))
                    break; //< The client gave up: stop hanging.
                if (!sleepFor(std::chrono::milliseconds(20)))
                    break;
            }
            if (socket != kNoSocket)
                shutDown(socket);
            return setStatus(logIndex, 0);
        }

        case Fault::closeWithoutAnswer:
        {
            // Shuts both directions at once, so the client sees the connection end before any
            // response bytes.
            const Socket socket = findConnectionSocket(port, request.remote_port);
            if (socket != kNoSocket)
                shutDown(socket);
            return setStatus(logIndex, 0);
        }
    }
}

void CameraSimulator::Impl::setStatus(size_t logIndex, int status)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The index may be past the end if clearLog ran while the request was in flight.
    if (logIndex < log.size())
        log[logIndex].status = status;
}

void CameraSimulator::Impl::setParamLocked(
    const std::string& type, const std::string& key, const std::string& value)
{
    // Replaces the value on the first line that starts with "key=", keeping a trailing CR.
    // Example: "a=1\r\nb=2" with a set to 5 becomes "a=5\r\nb=2". A missing key is appended as a
    // new line.
    std::string& text = store[type];
    const std::string prefix = key + "=";
    size_t lineBegin = 0;
    while (lineBegin < text.size())
    {
        size_t lineEnd = text.find('\n', lineBegin);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        if (text.compare(lineBegin, prefix.size(), prefix) == 0)
        {
            size_t valueEnd = lineEnd;
            if (valueEnd > lineBegin && text[valueEnd - 1] == '\r')
                --valueEnd;
            const size_t valueBegin = lineBegin + prefix.size();
            text.replace(valueBegin, valueEnd - valueBegin, value);
            return;
        }
        lineBegin = lineEnd + 1;
    }
    // Ends a last line that has no newline before appending, so the new pair never joins it.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    text += prefix + value + "\n";
}

namespace {

// A list that a set request sends whole: naming its count replaces every stored line of it.
const std::set<std::string> kRegionListKeys{"regionCount", "regionBegin", "next_regionURL",
    "regionEnd", "pointCount", "pointBegin", "next_pointURL", "pointEnd", "pointX", "pointY",
    "isBidirection", "triggerDirection", "triggerDirection2", "lineCrossStartX",
    "lineCrossStartY", "lineCrossEndX", "lineCrossEndY", "lineCrossStartX2", "lineCrossStartY2",
    "lineCrossEndX2", "lineCrossEndY2"};
// Motion-detection boxes, handled like the region list.
const std::set<std::string> kBoxListKeys{"motionDetectionAreaCount", "motionDetectionAction",
    "motionDetectionAreaBegin", "next_motionDetectionAreaURL", "motionDetectionAreaEnd", "topX",
    "topY", "width", "height"};
// Schedule entries, handled like the region list.
const std::set<std::string> kScheduleListKeys{"weekDayCount", "weekDayBegin", "next_weekDayURL",
    "weekDayEnd", "weekDay", "startTime", "endTime"};

std::string lineKey(const std::string& text, size_t begin, size_t end)
{
    // The key is the text before the first '=' within the line, or the whole line when it has
    // none.
    const size_t equals = text.find('=', begin);
    return text.substr(begin, (equals == std::string::npos || equals > end ? end : equals) - begin);
}

} // namespace

void CameraSimulator::Impl::applySetLocked(
    const std::string& type, const std::vector<std::pair<std::string, std::string>>& query)
{
    // As a camera does: the request's keys replace the stored ones, and a figure or schedule
    // list is kept whole and in the request's order, so that a later get answers it back.
    std::set<std::string> replaced;
    // written keeps the request's order and its duplicate keys; replaced holds each key once.
    std::vector<std::pair<std::string, std::string>> written;
    for (const auto& pair: query)
    {
        if (isRequestKey(pair.first))
            continue;
        replaced.insert(pair.first);
        written.push_back(pair);
    }
    // If a request names any key of a list, every key of that list is dropped from the old text.
    // Example: three stored points and a set sending two leave only the two new pointX/pointY
    // pairs, not a stale third.
    for (const auto* list: {&kRegionListKeys, &kBoxListKeys, &kScheduleListKeys})
    {
        for (const auto& key: *list)
        {
            if (replaced.count(key) != 0)
            {
                replaced.insert(list->begin(), list->end());
                break;
            }
        }
    }

    // store[type] creates an empty entry for a new type. The result is built apart from old and
    // assigned at the end.
    const std::string& old = store[type];
    std::string text;
    size_t lineBegin = 0;
    while (lineBegin < old.size())
    {
        size_t lineEnd = old.find('\n', lineBegin);
        if (lineEnd == std::string::npos)
            lineEnd = old.size();
        // Kept lines stay in their old order, each ending with a newline.
        if (replaced.count(lineKey(old, lineBegin, lineEnd)) == 0)
            text += old.substr(lineBegin, lineEnd - lineBegin) + "\n";
        lineBegin = lineEnd + 1;
    }
    // New pairs follow all kept lines, so a list sent whole comes back in the request's order.
    for (const auto& [key, value]: written)
        text += key + "=" + value + "\n";
    store[type] = std::move(text);
}

bool CameraSimulator::Impl::sleepFor(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> lock(mutex);
    // False once stopping is set, including when it was set before the call; otherwise true after
    // the full duration.
    return !wake.wait_for(lock, duration, [this]() { return stopping; });
}

// One layout per store type: each non-request key of the recorded sets, once in first-seen order,
// valued unset. Example: sets "a=1&b=2" then "a=3&c=4" of one type with unset "?" give
// "a=?\nb=?\nc=?\n".
std::map<std::string, std::string> keyLayouts(
    const std::vector<SetRequest>& sets, const std::string& unset)
{
    std::map<std::string, std::string> layouts;
    std::map<std::string, std::set<std::string>> listed;
    for (const SetRequest& set: sets)
    {
        const std::string type = storeTypeOfSet(set.type);
        for (const auto& [key, value]: set.params)
        {
            if (!isRequestKey(key) && listed[type].insert(key).second)
                layouts[type] += key + "=" + unset + "\n";
        }
    }
    return layouts;
}

} // namespace nx::vms_server_plugins::analytics::test
