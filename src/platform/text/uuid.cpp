/*
 * Makes random version-4 UUIDs, and parses, prints and hashes UUID values. Random bits come from a
 * generator that each thread owns, so drawing them takes no lock. It seeds itself on first use and
 * again when it sees that the process has forked, since a child inherits a copy of the parent's
 * state. Parsing and printing work on the same fixed layout of 32 hexadecimal digits and 4
 * hyphens.
 */
#include "platform/text/uuid.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

namespace platform::text {

std::string_view text(UuidParseError error) noexcept {
    switch (error) {
        case UuidParseError::InvalidLength: return "invalid length: expected 36 characters";
        case UuidParseError::InvalidCharacter: return "invalid character: expected a hexadecimal digit";
        case UuidParseError::InvalidGroups:
            return "invalid groups: expected 8-4-4-4-12 hexadecimal digits separated by hyphens";
    }
    // Reached only by a value that is none of the enumerators.
    return "invalid UUID";
}

void Debug<UuidParseError>::write(std::string& out, UuidParseError error) {
    switch (error) {
        case UuidParseError::InvalidLength: out.append("InvalidLength"); return;
        case UuidParseError::InvalidCharacter: out.append("InvalidCharacter"); return;
        case UuidParseError::InvalidGroups: out.append("InvalidGroups"); return;
    }
}

namespace {

// Bumped in a forked child so each thread reseeds instead of repeating its parent's sequence.
std::atomic<std::uint64_t> fork_generation{0};

// The static local makes registration happen once per process however many threads seed; each
// further pthread_atfork call would add another handler and bump the counter again per fork.
void register_fork_handler() noexcept {
    static const bool registered = [] {
        pthread_atfork(nullptr, nullptr, [] { fork_generation.fetch_add(1, std::memory_order_relaxed); });
        return true;
    }();
    (void)registered;
}

// 64 bits from the operating system; falls back to a mix of clock, thread and address when the
// source is unavailable, so generation never fails.
void fill_from_os(std::uint64_t* words, std::size_t count) noexcept {
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    std::size_t wanted = count * sizeof(std::uint64_t);
    std::size_t filled = 0;
    while (filled < wanted) {
        // getrandom may return fewer bytes than asked for, so the loop goes on from where it
        // stopped; an error or a zero ends it.
        const ssize_t got = getrandom(bytes + filled, wanted - filled, 0);
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled == wanted) return;
    std::uint64_t mix = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id())) ^
                        reinterpret_cast<std::uintptr_t>(&mix);
    for (std::size_t i = 0; i < count; ++i) {
        // splitmix64
        mix += 0x9e3779b97f4a7c15ULL;
        std::uint64_t z = mix;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        // XOR keeps whatever bytes the operating system did deliver, so the words must hold
        // defined values on entry.
        words[i] ^= z ^ (z >> 31);
    }
}

// xoshiro256**: fast, 256 bits of state, seeded from the operating system per thread.
class Generator {
public:
    std::uint64_t next() noexcept {
        const std::uint64_t generation = fork_generation.load(std::memory_order_relaxed);
        // A seeded generator has registered the fork handler, so a copy of it in a child finds the
        // counter changed and reseeds before giving out a number.
        if (!seeded_ || generation != generation_) reseed(generation);
        const std::uint64_t result = std::rotl(state_[1] * 5, 7) * 9;
        // Taken before the state changes below; the order of these steps is part of the algorithm.
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = std::rotl(state_[3], 45);
        return result;
    }

private:
    void reseed(std::uint64_t generation) noexcept {
        register_fork_handler();
        do {
            // Cleared first because the fallback in fill_from_os XORs into the words.
            state_[0] = state_[1] = state_[2] = state_[3] = 0;
            // An all-zero state would stay zero and yield 0 for ever, hence the retry.
            fill_from_os(state_, 4);
        } while ((state_[0] | state_[1] | state_[2] | state_[3]) == 0);
        generation_ = generation;
        seeded_ = true;
    }

    std::uint64_t state_[4] = {};
    std::uint64_t generation_ = 0;
    bool seeded_ = false;
};

thread_local Generator generator;

constexpr char hex_digits[] = "0123456789abcdef";

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit.
int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Follows from groups of 8-4-4-4-12: the first hyphen is at 8 and each later one 5 further on.
constexpr bool is_hyphen_position(std::size_t i) noexcept { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

Uuid Uuid::new_v4() noexcept {
    const std::uint64_t high = generator.next();
    const std::uint64_t low = generator.next();
    Bytes bytes{};
    for (std::size_t i = 0; i < 8; ++i) {
        // Most significant byte first, so the text shows the digits of high and then low in
        // reading order.
        bytes[i] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
        bytes[8 + i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    }
    // These two lines fix 6 bits and leave 122 random: AB in byte 6 becomes 4B, and FF in byte 8
    // becomes BF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::expected<Uuid, UuidParseError> Uuid::parse(std::string_view text) noexcept {
    // With 36 characters and 4 hyphen positions exactly 32 digits remain, so nibble / 2 stays
    // within the 16 bytes.
    if (text.size() != 36) return std::unexpected(UuidParseError::InvalidLength);
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (is_hyphen_position(i)) {
            if (c != '-') return std::unexpected(UuidParseError::InvalidGroups);
            continue;
        }
        const int value = hex_value(c);
        if (value < 0) {
            // A hyphen where a digit belongs means the groups are wrong, not the character.
            return std::unexpected(c == '-' ? UuidParseError::InvalidGroups : UuidParseError::InvalidCharacter);
        }
        // The first digit of a pair fills the high half: "3f" stores 30 and then 3F.
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] | (value << (nibble % 2 == 0 ? 4 : 0)));
        ++nibble;
    }
    return Uuid(bytes);
}

void Uuid::write(std::string& out) const {
    char buffer[36];
    std::size_t pos = 0;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Two digits per byte put the hyphens before bytes 4, 6, 8 and 10; 32 digits and 4 hyphens
        // fill the buffer exactly.
        if (i == 4 || i == 6 || i == 8 || i == 10) buffer[pos++] = '-';
        buffer[pos++] = hex_digits[bytes_[i] >> 4];
        buffer[pos++] = hex_digits[bytes_[i] & 0x0f];
    }
    out.append(buffer, sizeof buffer);
}

std::string Uuid::to_string() const {
    std::string out;
    write(out);
    return out;
}

}  // namespace platform::text

std::size_t std::hash<platform::text::Uuid>::operator()(const platform::text::Uuid& uuid) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    // memcpy reads the words in the machine's byte order, so hash values can differ between
    // platforms and are for use in memory.
    std::memcpy(&high, uuid.bytes().data(), 8);
    std::memcpy(&low, uuid.bytes().data() + 8, 8);
    // The bytes are mostly random already; mix the halves so structured UUIDs spread too.
    return static_cast<std::size_t>(high ^ (low * 0x9e3779b97f4a7c15ULL) ^ (low >> 29));
}
