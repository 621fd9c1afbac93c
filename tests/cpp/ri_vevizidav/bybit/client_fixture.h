#pragma once

// A Bybit market client against the local stand-in: the settings that point it there, its construction and a
// way to run its operations to the end.

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ri_vevizidav/bybit/rest/market.h"
#include "support/bybit_stand_in.h"
#include "support/run_coroutine.h"
#include "support/stand_in_settings.h"
#include "support/test_ca.h"
#include "zq_core/domain/cache.h"

// The settings of a Bybit market client that sends to `bybit` and trusts `ca`; a short timeout and retry pause.
inline ri_vevizidav::bybit::rest::ClientSettings stand_in_settings(const support::TestCa& ca,
                                                                   const support::BybitStandIn& bybit) {
    return support::stand_in_settings(ca, bybit.host());
}

template <class Client>
class BybitClientTest : public ::testing::Test {
protected:
    support::TestCa ca;
    support::BybitStandIn bybit{ca, "test-key", "test-secret"};
    zq_core::domain::SharedCache cache = zq_core::domain::new_string_cache(100);

    ri_vevizidav::bybit::rest::ClientSettings settings() const { return stand_in_settings(ca, bybit); }

    ri_vevizidav::bybit::rest::Result<Client> build(
        zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet) {
        ri_vevizidav::bybit::rest::Result<Client> out = std::unexpected(zq_core::domain::GeneralError("not run"));
        auto s = settings();
        if (environment == zq_core::domain::Environment::Demo) s.rest_host.reset();
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            out = co_await Client::create("test-key", "test-secret", environment, std::nullopt, std::nullopt, cache, s);
        });
        return out;
    }

    template <class F>
    static auto run(F&& f) {
        return support::run_to_result(std::forward<F>(f));
    }

    std::string header_of(const support::RecordedRequest& request, const std::string& name) const {
        for (const auto& [key, value] : request.headers) {
            if (key == name) return value;
        }
        return {};
    }
};
