#pragma once

// The Paradigm future-spread client against the local stand-in: the settings that point it there, its construction
// and a way to run its operations to the end.

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ri_vevizidav/paradigm/future_spread_dashboard/rest/client.h"
#include "support/paradigm_stand_in.h"
#include "support/run_coroutine.h"
#include "support/stand_in_settings.h"
#include "support/test_ca.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/exchange_error.h"

// A Base64 secret ("planted-paradigm-secret" in bytes) and a key with characters a URL must encode.
inline constexpr const char* paradigm_secret = "cGxhbnRlZC1wYXJhZGlnbS1zZWNyZXQ=";
inline constexpr const char* paradigm_key = "planted key/+1";

class ParadigmClientTest : public ::testing::Test {
protected:
    using Client = ri_vevizidav::paradigm::future_spread_dashboard::rest::Client;

    support::TestCa ca;
    support::ParadigmStandIn paradigm{ca, paradigm_key, paradigm_secret};
    zq_core::domain::SharedCache cache = zq_core::domain::new_string_cache(100);

    ri_vevizidav::paradigm::ClientSettings settings() const {
        ri_vevizidav::paradigm::ClientSettings s = support::stand_in_settings(ca, paradigm.host());
        s.rest.body_timeout = std::chrono::seconds(5);
        return s;
    }

    ri_vevizidav::paradigm::Result<Client> build(
        zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet,
        std::string secret = paradigm_secret) {
        ri_vevizidav::paradigm::Result<Client> out = std::unexpected(zq_core::domain::GeneralError("not run"));
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            out = co_await Client::create(paradigm_key, secret, environment, std::nullopt, std::nullopt, cache,
                                          settings());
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
