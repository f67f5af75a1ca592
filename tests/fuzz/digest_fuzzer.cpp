// Digest challenges from a camera into the Authorization header the library builds: one camera
// request over plain HTTP to a loopback camera that answers the unsigned request with the
// input's challenges, and, when the input has a second part, the first signed request with a
// 401 carrying that part's challenges (a stale nonce or a refused password).
//
// Input: WWW-Authenticate values, one per line; "\n--8<--\n" starts the second 401's values.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nx/vms_server_plugins/analytics/common/camera_transport.h>

#include "fuzz_support.h"

using namespace kx::fuzz;
using namespace nx::vms_server_plugins::analytics;

namespace {

constexpr char kPath[] = "/cgi-bin/param.cgi?action=get&type=perimeterParam&cameraID=1";
constexpr char kLogin[] = "admin";

struct Exchange
{
    std::vector<std::string> firstChallenges;
    std::vector<std::string> secondChallenges;
    bool hasSecond = false;
    int unsigned_ = 0;
    std::vector<std::string> authorizations;
};

Exchange& exchange()
{
    static Exchange value;
    return value;
}

bool isTokenChar(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F && c != '"' && c != ',' && c != '=' && c != '\\';
}

/** The offered qop tokens of a challenge list, as a camera would read them. */
bool offersToken(const std::vector<std::string>& challenges, const std::string& token)
{
    for (const auto& challenge: challenges)
    {
        if (challenge.find(token) != std::string::npos)
            return true;
    }
    return false;
}

/**
 * Reads a Digest Authorization value as a camera does: quoted strings with backslash escapes or
 * tokens, each parameter once, only the parameters the scheme knows.
 */
void checkAuthorization(const std::string& header, const std::vector<std::string>& challenges)
{
    static const std::set<std::string> kKnown{
        "username", "realm", "nonce", "uri", "response", "opaque", "algorithm", "qop", "nc", "cnonce"};
    constexpr std::string_view kScheme = "Digest ";
    if (header.compare(0, kScheme.size(), kScheme) != 0)
        fail("Authorization is not a Digest answer", header);
    if (!inputHoldsSecret() && header.find(kSecret()) != std::string::npos)
        fail("password in clear in the Authorization header", header);

    std::map<std::string, std::string> params;
    size_t i = kScheme.size();
    for (;;)
    {
        while (i < header.size() && (header[i] == ' ' || header[i] == '\t'))
            ++i;
        std::string name;
        while (i < header.size() && isTokenChar(header[i]))
            name += header[i++];
        if (name.empty() || i >= header.size() || header[i] != '=')
            fail("Authorization parameter cannot be read", header);
        ++i;
        std::string value;
        if (i < header.size() && header[i] == '"')
        {
            ++i;
            for (; i < header.size() && header[i] != '"'; ++i)
            {
                if (header[i] == '\\' && i + 1 < header.size())
                    ++i;
                value += header[i];
            }
            if (i >= header.size())
                fail("Authorization quoted value not closed", header);
            ++i;
        }
        else
        {
            while (i < header.size() && isTokenChar(header[i]))
                value += header[i++];
            if (value.empty())
                fail("Authorization parameter without a value", header);
        }
        if (!kKnown.count(name))
            fail("Authorization holds a parameter of the camera's making", name + " in " + header);
        if (!params.emplace(name, value).second)
            fail("Authorization parameter given twice", name + " in " + header);
        while (i < header.size() && (header[i] == ' ' || header[i] == '\t'))
            ++i;
        if (i >= header.size())
            break;
        if (header[i] != ',')
            fail("Authorization parameters not separated by commas", header);
        ++i;
    }

    for (const char* required: {"username", "realm", "nonce", "uri", "response"})
    {
        if (!params.count(required))
            fail("Authorization lacks a parameter", std::string(required) + " in " + header);
    }
    if (params["username"] != kLogin || params["uri"] != kPath)
        fail("Authorization names another user or request", header);
    const auto& response = params["response"];
    if (response.size() != 32 || response.find_first_not_of("0123456789abcdef") != std::string::npos)
        fail("Authorization response is not an MD5 digest", header);
    if (params.count("qop"))
    {
        if (!params.count("nc") || !params.count("cnonce"))
            fail("Authorization qop without nc and cnonce", header);
        if (!offersToken(challenges, params["qop"]))
            fail("Authorization qop that the camera did not offer", header);
    }
}

LoopbackCamera& camera()
{
    static auto* value = new LoopbackCamera(
        [](const LoopbackCamera::Request& request)
        {
            auto& state = exchange();
            LoopbackCamera::Reply reply;
            const bool isSigned = !request.authorization.empty();
            if (!isSigned)
                ++state.unsigned_;
            else
                state.authorizations.push_back(request.authorization);
            const auto& challenges = !isSigned ? state.firstChallenges
                : (state.hasSecond && state.authorizations.size() == 1) ? state.secondChallenges
                : std::vector<std::string>{};
            if (!isSigned || (state.hasSecond && state.authorizations.size() == 1))
            {
                reply.status = 401;
                for (const auto& challenge: challenges)
                    reply.headers.emplace_back("WWW-Authenticate", challenge);
                return reply;
            }
            reply.body = "enableFlag=1\n";
            return reply;
        });
    return *value;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    for (auto& line: splitAt(text, "\n"))
    {
        // A header value cannot hold a line break or a zero byte on the wire.
        if (line.find_first_of(std::string("\r\0", 2)) == std::string::npos)
            result.push_back(std::move(line));
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CheckedLog log;
    beginInput(data, size);
    auto& cam = camera();
    const auto parts = splitAt(std::string_view(reinterpret_cast<const char*>(data), size), "\n--8<--\n");

    resetDigestAuthState();
    {
        // The camera's thread reads the exchange only while a request of ours is open.
        auto& state = exchange();
        state = Exchange();
        state.firstChallenges = lines(parts[0]);
        state.hasSecond = parts.size() > 1;
        if (state.hasSecond)
            state.secondChallenges = lines(parts[1]);
    }

    std::string reply;
    http_post("127.0.0.1", cam.port(), kLogin, kSecret(), kPath, reply, 2);

    const auto& state = exchange();
    if (state.unsigned_ > 1)
        fail("more than one unsigned request for one call", std::to_string(state.unsigned_));
    if (state.authorizations.size() > 2)
        fail("more than two signed requests for one call", std::to_string(state.authorizations.size()));
    for (size_t i = 0; i < state.authorizations.size(); ++i)
        checkAuthorization(state.authorizations[i], i == 0 ? state.firstChallenges : state.secondChallenges);
    return 0;
}
