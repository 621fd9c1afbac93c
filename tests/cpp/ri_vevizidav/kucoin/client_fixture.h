#pragma once

// A KuCoin market client against the local stand-in: the settings that point it there, its construction and a way
// to run its operations to the end.

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ri_vevizidav/kucoin/inverse/rest/client.h"
#include "ri_vevizidav/kucoin/linear/rest/client.h"
#include "ri_vevizidav/kucoin/spot/rest/client.h"
#include "ri_vevizidav/kucoin/spotmargin/rest/client.h"
#include "support/kucoin_stand_in.h"
#include "support/run_coroutine.h"
#include "support/stand_in_settings.h"
#include "support/test_ca.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/exchange_error.h"

// The settings of a KuCoin market client that sends to `kucoin` and trusts `ca`; a short body timeout too.
inline ri_vevizidav::kucoin::ClientSettings stand_in_settings(const support::TestCa& ca,
                                                              const support::KucoinStandIn& kucoin) {
    ri_vevizidav::kucoin::ClientSettings s;
    static_cast<zq_core::client::rest::MarketClientSettings&>(s) = support::stand_in_settings(ca, kucoin.host());
    s.rest.body_timeout = std::chrono::seconds(5);
    return s;
}

class KucoinClientTest : public ::testing::Test {
protected:
    support::TestCa ca;
    support::KucoinStandIn kucoin{ca, "test-key", "planted-secret", "planted-passphrase"};
    zq_core::domain::SharedCache cache = zq_core::domain::new_string_cache(100);

    ri_vevizidav::kucoin::ClientSettings settings() const { return stand_in_settings(ca, kucoin); }
    // The settings of a futures client: the stand-in's futures host.
    ri_vevizidav::kucoin::ClientSettings futures_settings() const {
        ri_vevizidav::kucoin::ClientSettings s = settings();
        s.rest_host = kucoin.futures_host();
        return s;
    }

    // A client of the stand-in's account.
    template <class Client>
    ri_vevizidav::kucoin::Result<Client> build(ri_vevizidav::kucoin::ClientSettings client_settings) {
        ri_vevizidav::kucoin::Result<Client> out = std::unexpected(zq_core::domain::GeneralError("not run"));
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            out = co_await Client::create(cache, "test-key", "planted-secret", "planted-passphrase", std::nullopt,
                                          zq_core::domain::Environment::Mainnet, std::move(client_settings));
        });
        return out;
    }
    template <class Client>
    ri_vevizidav::kucoin::Result<Client> build() {
        return build<Client>(settings());
    }
    template <class Client>
    ri_vevizidav::kucoin::Result<Client> build_futures() {
        return build<Client>(futures_settings());
    }

    template <class F>
    static auto run(F&& f) {
        return support::run_to_result(std::forward<F>(f));
    }

    static const zq_core::domain::ExchangeError* exchange_error(const zq_core::domain::GeneralError& e) {
        return e.get_if<zq_core::domain::ExchangeError>();
    }
};
