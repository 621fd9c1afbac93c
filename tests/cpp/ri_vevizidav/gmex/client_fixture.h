#pragma once

// The Gmex spot client against the local stand-in: the settings that point it there, its construction and a way to
// run its operations to the end.

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ri_vevizidav/gmex/spot/rest/client.h"
#include "support/gmex_stand_in.h"
#include "support/run_coroutine.h"
#include "support/stand_in_settings.h"
#include "support/test_ca.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/exchange_error.h"

class GmexClientTest : public ::testing::Test {
protected:
    using Client = ri_vevizidav::gmex::spot::rest::Client;

    support::TestCa ca;
    support::GmexStandIn gmex{ca, "planted-gmex-key"};
    zq_core::domain::SharedCache cache = zq_core::domain::new_string_cache(100);

    ri_vevizidav::gmex::ClientSettings settings() const {
        ri_vevizidav::gmex::ClientSettings s = support::stand_in_settings(ca, gmex.host());
        s.rest.body_timeout = std::chrono::seconds(5);
        return s;
    }

    ri_vevizidav::gmex::Result<Client> build(
        zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet,
        std::optional<std::string> client_id = std::nullopt) {
        ri_vevizidav::gmex::Result<Client> out = std::unexpected(zq_core::domain::GeneralError("not run"));
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            out = co_await Client::create("planted-gmex-key", "", environment, client_id, std::nullopt, cache,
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
