#pragma once

// The stand-ins of the factory tests: a set per exchange (<exchange>_stand_ins.h), which a test includes for the
// exchanges it reaches, and one instance of every set the program holds, built together before the program's first
// test and ended with the test program, before the statics are destroyed. The process reads
// KESTRELON_ENDPOINT_OVERRIDES once, so every set's redirections are set before any client is built, and the
// clients reach the stand-ins only through them. Each set also names its exchange's markets (the rows of its values
// header) and the account its stand-ins take for each, so that a case that walks every market of the registry
// (zq_core/domain/exchange.h, `all_exchanges`) builds each market's client with its own account (`account`).
//
//     struct NewexStandIns {
//         static constexpr auto& markets = zq_core::domain::exchanges::newex_rows;
//         static zq_core::domain::ExchangeCredentials account(zq_core::domain::Exchange market) {
//             return zq_core::domain::ExchangeCredentials::make(market, zq_core::domain::Environment::Mainnet,
//                                                               "newex-key", "newex-secret");
//         }
//         explicit NewexStandIns(const support::TestCa& ca) : newex(ca, "newex-key", "newex-secret") {}
//         factory_stand_ins::Redirects redirects() const { return {{"https://api.newex.com", newex.origin()}}; }
//         support::NewexStandIn newex;
//     };
//     inline NewexStandIns& newex_stand_ins() { return factory_stand_ins::set<NewexStandIns>(); }
//
// A set is held by the program when a test file of it names its accessor; an exchange added compiles its own set
// and the tests that include it, nothing else. A test builds clients through the factory and reaches the stand-ins
// in any order: the redirections are in place before it starts.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/debug.h"
#include "support/test_ca.h"
#include "support/test_main.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/exchange.h"

namespace factory_stand_ins {

// The exchange's origins and the stand-ins' that replace them, one pair per origin.
using Redirects = std::vector<std::pair<std::string, std::string>>;

namespace detail {

// One exchange's set as the program holds it.
class Held {
public:
    virtual ~Held() = default;
    virtual Redirects redirects() const = 0;
    // The account the set's stand-ins take for `market`; none when the market is not of its exchange.
    virtual std::optional<zq_core::domain::ExchangeCredentials> account(zq_core::domain::Exchange market) const = 0;
};

template <class Set>
class HeldSet final : public Held {
public:
    explicit HeldSet(const support::TestCa& ca) : set(ca) {}
    Redirects redirects() const override { return set.redirects(); }
    std::optional<zq_core::domain::ExchangeCredentials> account(zq_core::domain::Exchange market) const override {
        for (const auto& row : Set::markets) {
            if (row.names.value == market) return Set::account(market);
        }
        return std::nullopt;
    }
    Set set;
};

using Make = std::unique_ptr<Held> (*)(const support::TestCa& ca);

// The sets of the program, in the order their places were taken (before main).
inline std::vector<Make>& enrolled() {
    static std::vector<Make> makes;
    return makes;
}

struct Program;
inline Program& program();

// Builds the program's sets before its first test runs, whatever the test builds first.
class BuiltFirst final : public ::testing::Environment {
public:
    void SetUp() override { program(); }
};

inline std::size_t enrol(Make make) {
    [[maybe_unused]] static const bool built_first = (::testing::AddGlobalTestEnvironment(new BuiltFirst), true);
    enrolled().push_back(make);
    return enrolled().size() - 1;
}

// The place of a set among the program's: taken during static initialisation, by every program that names it.
template <class Set>
inline const std::size_t place = enrol([](const support::TestCa& ca) -> std::unique_ptr<Held> {
    return std::make_unique<HeldSet<Set>>(ca);
});

struct Program {
    support::TestCa ca;
    std::vector<std::unique_ptr<Held>> sets;  // by place

    Program() {
        ::setenv("SSL_CERT_FILE", ca.ca_file().c_str(), 1);
        for (const Make make : enrolled()) sets.push_back(make(ca));
        std::string overrides;
        for (const auto& set : sets) {
            for (const auto& [from, to] : set->redirects())
                overrides += (overrides.empty() ? "" : ",") + from + "=" + to;
        }
        ::setenv("KESTRELON_ENDPOINT_OVERRIDES", overrides.c_str(), 1);
    }
};

inline Program& program() {
    static Program* const instance = new Program();
    [[maybe_unused]] static const bool ended = support::at_test_program_end([] { delete instance; });
    return *instance;
}

}  // namespace detail

// The program's instance of `Set`.
template <class Set>
Set& set() {
    return static_cast<detail::HeldSet<Set>&>(*detail::program().sets.at(detail::place<Set>)).set;
}

// The account the stand-ins of `market`'s exchange take, from the set of the program that names the market; a
// market no set names fails the test, naming it, and gets an account without keys.
inline zq_core::domain::ExchangeCredentials account(zq_core::domain::Exchange market) {
    for (const auto& held : detail::program().sets) {
        if (auto found = held->account(market)) return std::move(*found);
    }
    ADD_FAILURE() << platform::text::debug(market) << ": no stand-in set of this test program names it: its exchange's "
                  << "set (tests/cpp/ri_vevizidav/client/<exchange>_stand_ins.h) names its markets (`markets`) and "
                  << "the account its stand-ins take (`account`), and a test of the program includes it";
    return zq_core::domain::ExchangeCredentials::make(market, zq_core::domain::Environment::Mainnet);
}

}  // namespace factory_stand_ins
