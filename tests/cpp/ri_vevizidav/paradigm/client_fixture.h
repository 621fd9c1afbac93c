#pragma once

// The Paradigm future-spread client against the local stand-in (the kit's fixture: support/market_client_test.h),
// built with the stand-in's account.

#include <string>

#include "ri_vevizidav/paradigm/future_spread_dashboard/rest/client.h"
#include "support/market_client_test.h"
#include "support/paradigm_stand_in.h"

// A Base64 secret ("planted-paradigm-secret" in bytes) and a key with characters a URL must encode.
inline constexpr const char* paradigm_secret = "cGxhbnRlZC1wYXJhZGlnbS1zZWNyZXQ=";
inline constexpr const char* paradigm_key = "planted key/+1";

class ParadigmClientTest : public support::MarketClientTest<support::ParadigmStandIn> {
protected:
    using Client = ri_vevizidav::paradigm::future_spread_dashboard::rest::Client;

    ParadigmClientTest() : MarketClientTest(paradigm_key, paradigm_secret) {}

    ri_vevizidav::paradigm::Result<Client> build(
        zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet,
        std::string secret = paradigm_secret) {
        return run([&] {
            return Client::create(paradigm_key, secret, environment, std::nullopt, std::nullopt, cache, settings());
        });
    }

    support::ParadigmStandIn& paradigm = stand_in;
};
