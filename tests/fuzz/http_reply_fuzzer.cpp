// Raw reply bytes into the camera HTTP client's reply reader, handed over in pieces of varying
// size and ended cleanly or by a failure. A reply may be accepted only when it is completely
// framed and within the caps; what was accepted must be exactly what a plain reading of the
// bytes gives (a reference reading of its own here, not the reader's code).
//
// Input: a byte that picks the piece sizes, a byte that picks how the stream ends, then the
// reply. In the reply, a zero byte and three more (count high, count low, fill byte) stand for
// count * 32 fill bytes, so that the caps can be reached by small inputs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nx/vms_server_plugins/analytics/common/camera_http_reply.h>

#include "fuzz_support.h"

using namespace kx::fuzz;
using namespace nx::vms_server_plugins::analytics;

namespace {

constexpr size_t kMaxExpanded = 3 * 1024 * 1024;
constexpr size_t kLargestPieces[] = {1, 2, 7, 64, 1000, 16 * 1024, 64 * 1024, kMaxExpanded};

std::string expand(const uint8_t* data, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size && text.size() < kMaxExpanded; ++i)
    {
        if (data[i] == 0 && i + 3 < size)
        {
            const size_t count = (size_t{data[i + 1]} << 8 | data[i + 2]) * 32;
            text.append(std::min(count, kMaxExpanded - text.size()), static_cast<char>(data[i + 3]));
            i += 3;
        }
        else
        {
            text += static_cast<char>(data[i]);
        }
    }
    return text;
}

/** The reply in pieces of pseudo-random size, then the end of the stream or a failure. */
class PieceSource: public ReplyByteSource
{
public:
    PieceSource(std::string_view bytes, uint8_t pieces, ExchangeError end):
        m_bytes(bytes),
        // Long replies in tiny pieces find nothing that short ones do not, only slowly.
        m_largest(std::max(kLargestPieces[pieces % 8], m_bytes.size() / 256)),
        m_state(pieces | 0x100u),
        m_end(end)
    {
    }

    long readSome(char* buffer, size_t size, ExchangeError& error) override
    {
        if (m_position == m_bytes.size())
        {
            if (m_end == ExchangeError::none)
                return 0;
            error = m_end;
            return -1;
        }
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        const size_t piece = std::min({size, m_bytes.size() - m_position, 1 + m_state % m_largest});
        std::memcpy(buffer, m_bytes.data() + m_position, piece);
        m_position += piece;
        return static_cast<long>(piece);
    }

private:
    const std::string_view m_bytes;
    const size_t m_largest;
    uint32_t m_state;
    const ExchangeError m_end;
    size_t m_position = 0;
};

// --- The reference reading ------------------------------------------------------------------

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Framed
{
    int status = 0;
    Headers headers;
    std::string body;
};

std::string_view withoutBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool sameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

/** Reads lines that end at a line feed (a carriage return before it is not part of the line). */
struct Lines
{
    std::string_view input;
    size_t position = 0;

    /** The next line if it is whole and within the line cap; counts its bytes into used. */
    std::optional<std::string_view> next(size_t& used)
    {
        const auto end = input.find('\n', position);
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string_view line = input.substr(position, end - position);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        used += end + 1 - position;
        position = end + 1;
        if (line.size() > kMaxCameraReplyHeaderLineBytes)
            return std::nullopt;
        return line;
    }
};

/** A number of the given base with no other character; nothing when empty or over limit. */
std::optional<size_t> number(std::string_view text, unsigned base, size_t limit)
{
    if (text.empty())
        return std::nullopt;
    size_t value = 0;
    for (const char c: text)
    {
        const char l = lower(c);
        const unsigned digit = l >= '0' && l <= '9' ? static_cast<unsigned>(l - '0')
            : l >= 'a' && l <= 'f' ? static_cast<unsigned>(l - 'a' + 10) : 99;
        if (digit >= base || value > (limit - digit) / base)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

/** Status line and headers of the final reply, after any interim ones, within the header cap. */
std::optional<Framed> readHead(Lines& lines)
{
    size_t used = 0;
    Framed framed;
    while (framed.status < 200)
    {
        const auto status = lines.next(used);
        if (!status || used > kMaxCameraReplyHeaderBytes || status->size() < 12
            || status->substr(0, 7) != "HTTP/1.")
        {
            return std::nullopt;
        }
        framed.status = static_cast<int>(number(status->substr(9, 3), 10, 999).value_or(0));
        if (framed.status < 100)
            return std::nullopt;
        framed.headers.clear();
        for (;;)
        {
            const auto line = lines.next(used);
            if (!line || used > kMaxCameraReplyHeaderBytes)
                return std::nullopt;
            if (line->empty())
                break;
            const auto colon = line->find(':');
            if (colon == std::string_view::npos)
                return std::nullopt;
            framed.headers.emplace_back(line->substr(0, colon), withoutBlanks(line->substr(colon + 1)));
        }
    }
    return framed;
}

bool isChunked(const Headers& headers)
{
    for (const auto& [name, value]: headers)
    {
        if (!sameLetters(name, "Transfer-Encoding"))
            continue;
        for (size_t start = 0; start <= value.size();)
        {
            const size_t comma = std::min(value.find(',', start), value.size());
            if (sameLetters(withoutBlanks(std::string_view(value).substr(start, comma - start)), "chunked"))
                return true;
            start = comma + 1;
        }
    }
    return false;
}

/** Chunks, the last chunk and the trailers up to their empty line, all whole and capped. */
std::optional<std::string> readChunks(Lines& lines)
{
    std::string body;
    size_t framing = 0;
    for (;;)
    {
        const auto line = lines.next(framing);
        if (!line || framing > kMaxCameraReplyBytes)
            return std::nullopt;
        const auto size = number(withoutBlanks(line->substr(0, line->find(';'))), 16, kMaxCameraReplyBytes);
        if (!size || body.size() + *size > kMaxCameraReplyBytes)
            return std::nullopt;
        if (*size == 0)
            break;
        if (lines.input.size() - lines.position < *size)
            return std::nullopt;
        body.append(lines.input.substr(lines.position, *size));
        lines.position += *size;
        const auto end = lines.next(framing);
        if (!end || !end->empty())
            return std::nullopt;
    }
    for (;;)
    {
        const auto trailer = lines.next(framing);
        if (!trailer || framing > kMaxCameraReplyBytes)
            return std::nullopt;
        if (trailer->empty())
            return body;
    }
}

/** The declared body length: every Content-Length the same number; nothing when there is none. */
std::optional<std::optional<size_t>> declaredLength(const Headers& headers)
{
    std::optional<size_t> length;
    for (const auto& [name, value]: headers)
    {
        if (!sameLetters(name, "Content-Length"))
            continue;
        const auto parsed = number(value, 10, SIZE_MAX);
        if (!parsed || (length && *length != *parsed))
            return std::nullopt;
        length = parsed;
    }
    return length;
}

/** What a complete reply within the caps holds; nothing when the bytes are no such reply. */
std::optional<Framed> reference(std::string_view input, bool endsCleanly)
{
    Lines lines{input};
    std::optional<Framed> framed = readHead(lines);
    if (!framed || framed->status == 204 || framed->status == 304)
        return framed;
    const std::string_view rest = input.substr(lines.position);
    if (isChunked(framed->headers))
    {
        const auto body = readChunks(lines);
        if (!body)
            return std::nullopt;
        framed->body = *body;
        return framed;
    }
    const auto length = declaredLength(framed->headers);
    if (!length)
        return std::nullopt;
    const bool whole = length->has_value() ? **length <= rest.size() : endsCleanly;
    if (!whole)
        return std::nullopt;
    framed->body = rest.substr(0, length->value_or(rest.size()));
    if (framed->body.size() > kMaxCameraReplyBytes)
        return std::nullopt;
    return framed;
}

void check(const std::string& input, ExchangeError end, ExchangeError error, const CameraResponse& response)
{
    if (error != ExchangeError::none)
    {
        if (response.status != 0 || !response.headers.empty() || !response.body.empty())
            fail("a refused reply left something in the response", describe(error));
        return;
    }
    const auto framed = reference(input, end == ExchangeError::none);
    if (!framed)
        fail("accepted a reply that is not complete or not within the caps", input.substr(0, 512));
    if (response.status != framed->status)
        fail("accepted with another status", std::to_string(response.status));
    if (response.headers != framed->headers)
        fail("accepted with other headers", input.substr(0, 512));
    if (response.body != framed->body)
        fail("accepted with another body", response.body.substr(0, 512));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    constexpr ExchangeError kEnds[] = {
        ExchangeError::none, ExchangeError::closed, ExchangeError::timeOut, ExchangeError::none};
    const ExchangeError end = kEnds[data[1] % 4];
    const std::string input = expand(data + 2, size - 2);
    PieceSource source(input, data[0], end);
    CameraResponse response;
    response.status = -1; //< Anything left from before must go too.
    const ExchangeError error = readCameraReply(source, response);
    check(input, end, error, response);
    return 0;
}
