#pragma once

// An OKX market client against the local stand-in: the settings that point it there, its construction and a way
// to run its operations to the end.

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ri_vevizidav/okx/rest/connection.h"
#include "support/okx_stand_in.h"
#include "support/run_coroutine.h"
#include "support/stand_in_settings.h"
#include "support/test_ca.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/exchange_error.h"

// The settings of an OKX market client that sends to `okx` and trusts `ca`; a short body timeout too.
inline ri_vevizidav::okx::ClientSettings stand_in_settings(const support::TestCa& ca, const support::OkxStandIn& okx) {
    ri_vevizidav::okx::ClientSettings s = support::stand_in_settings(ca, okx.host());
    s.rest.body_timeout = std::chrono::seconds(5);
    return s;
}

template <class Client>
class OkxClientTest : public ::testing::Test {
protected:
    support::TestCa ca;
    support::OkxStandIn okx{ca, "test-key", "planted-secret", "planted-passphrase"};
    zq_core::domain::SharedCache cache = zq_core::domain::new_string_cache(100);

    ri_vevizidav::okx::ClientSettings settings() const { return stand_in_settings(ca, okx); }

    // A client of the stand-in's account; `Built`: another market's client on the same stand-in and cache.
    template <class Built = Client>
    ri_vevizidav::okx::Result<Built> build(
        zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet,
        std::optional<std::string> client_id = std::nullopt) {
        ri_vevizidav::okx::Result<Built> out = std::unexpected(zq_core::domain::GeneralError("not run"));
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            out = co_await Built::create(cache, "test-key", "planted-secret", "planted-passphrase", client_id,
                                         environment, settings());
        });
        return out;
    }

    template <class F>
    static auto run(F&& f) {
        return support::run_to_result(std::forward<F>(f));
    }

    static const zq_core::domain::ExchangeError* exchange_error(const zq_core::domain::GeneralError& e) {
        return e.get_if<zq_core::domain::ExchangeError>();
    }
};
