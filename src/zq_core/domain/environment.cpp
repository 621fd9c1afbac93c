/*
 * Turns an Environment into its texts and a text back into an Environment, both from one constant
 * table. The enumerator's number is the table index, so the rows must keep the enum's order. The
 * JSON description in the header spells the same texts separately, so a changed spelling belongs
 * in both places.
 */
#include "zq_core/domain/environment.h"

#include <array>

namespace zq_core::domain {
namespace {

struct EnvironmentRow {
    Environment value;
    std::string_view name;
    std::string_view written;
    std::string_view upper;
};

constexpr std::array<EnvironmentRow, 3> kEnvironmentRows{{
    {Environment::Mainnet, "Mainnet", "mainnet", "MAINNET"},
    {Environment::Testnet, "Testnet", "testnet", "TESTNET"},
    {Environment::Demo, "Demo", "demo", "DEMO"},
}};

const EnvironmentRow& row(Environment environment) {
    const auto index = static_cast<std::size_t>(environment);
    // A number outside the table, such as 7, gets row 0 and so reads as Mainnet instead of
    // indexing past the end.
    return kEnvironmentRows[index < kEnvironmentRows.size() ? index : 0];
}

}  // namespace

std::string_view environment_name(Environment environment) { return row(environment).name; }

std::string_view environment_written(Environment environment) { return row(environment).written; }

std::optional<Environment> environment_from_text(std::string_view text) {
    for (const auto& r : kEnvironmentRows) {
        if (text == r.upper || text == r.name || text == r.written) return r.value;
    }
    return std::nullopt;
}

}  // namespace zq_core::domain
