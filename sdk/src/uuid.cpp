#include <nx/sdk/uuid.h>

#include <random>

namespace nx::sdk {

Uuid makeRandomUuid()
{
    // One generator per thread: no lock, and no two threads share a sequence.
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};

    Uuid uuid;
    auto& bytes = uuid.bytes();
    for (size_t i = 0; i < bytes.size(); i += 8)
    {
        const uint64_t value = generator();
        for (size_t j = 0; j < 8; ++j)
            bytes[i + j] = static_cast<uint8_t>(value >> (8 * j));
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return uuid;
}

} // namespace nx::sdk
