#pragma once

// A 16-byte UUID value: random version-4 generation, the hyphenated text form and parsing it.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace platform::text {

// Why a text is not a hyphenated UUID. `text()` gives the message.
enum class UuidParseError : std::uint8_t {
    InvalidLength,     // not 36 characters
    InvalidCharacter,  // a character other than a hexadecimal digit where one belongs
    InvalidGroups,     // hyphens missing or misplaced (groups must be 8-4-4-4-12)
};

[[nodiscard]] std::string_view text(UuidParseError error) noexcept;

class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil UUID (all zero).
    constexpr Uuid() noexcept = default;
    explicit constexpr Uuid(const Bytes& bytes) noexcept : bytes_(bytes) {}

    // A random version-4 (RFC 4122 variant) UUID from a fast per-thread generator seeded from
    // the operating system's random source (and reseeded in a forked child).
    [[nodiscard]] static Uuid new_v4() noexcept;

    // Reads the hyphenated form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", digits in either case.
    [[nodiscard]] static std::expected<Uuid, UuidParseError> parse(std::string_view text) noexcept;

    [[nodiscard]] constexpr const Bytes& bytes() const noexcept { return bytes_; }
    [[nodiscard]] constexpr bool is_nil() const noexcept { return bytes_ == Bytes{}; }
    // The version number held in the UUID (4 for `new_v4`).
    [[nodiscard]] constexpr unsigned version() const noexcept { return bytes_[6] >> 4; }

    // The lower-case hyphenated form, 36 characters. Display and debug forms are this text.
    [[nodiscard]] std::string to_string() const;
    void write(std::string& out) const;

    friend constexpr bool operator==(const Uuid&, const Uuid&) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(const Uuid&, const Uuid&) noexcept = default;

private:
    Bytes bytes_{};
};

}  // namespace platform::text

template <>
struct std::hash<platform::text::Uuid> {
    std::size_t operator()(const platform::text::Uuid& uuid) const noexcept;
};

namespace platform::text {

// Display and debug forms are both the hyphenated text (so `{}` and `{:?}` in {fmt} give it too).
template <>
struct Display<Uuid> {
    static void write(std::string& out, const Uuid& uuid) { uuid.write(out); }
};
template <>
struct Debug<Uuid> {
    static void write(std::string& out, const Uuid& uuid) { uuid.write(out); }
};

template <>
struct Display<UuidParseError> {
    static void write(std::string& out, UuidParseError error) { out.append(text(error)); }
};
// The variant name: "InvalidLength", "InvalidCharacter", "InvalidGroups".
template <>
struct Debug<UuidParseError> {
    static void write(std::string& out, UuidParseError error);
};

}  // namespace platform::text
