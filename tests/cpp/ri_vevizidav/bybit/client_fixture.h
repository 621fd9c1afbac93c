#pragma once

// A Bybit market client against the local stand-in (the kit's fixture: support/market_client_test.h), built with the
// stand-in's account; and the settings that point another test's client at a Bybit stand-in.

#include <string>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "ri_vevizidav/bybit/rest/market.h"
#include "support/bybit_stand_in.h"
#include "support/market_client_test.h"
#include "support/stand_in_settings.h"
#include "support/test_ca.h"

// The settings of a Bybit market client that sends to `bybit` and trusts `ca`; a short timeout and retry pause.
inline ri_vevizidav::bybit::rest::ClientSettings stand_in_settings(const support::TestCa& ca,
                                                                   const support::BybitStandIn& bybit) {
    return support::stand_in_settings(ca, bybit.host());
}

template <class Client>
class BybitClientTest : public support::MarketClientTest<support::BybitStandIn> {
protected:
    BybitClientTest() : MarketClientTest("test-key", "test-secret") {}

    // A client of the stand-in's account; the demo environment's client is sent to its own host.
    ri_vevizidav::bybit::rest::Result<Client> build(
        zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet) {
        auto s = settings();
        if (environment == zq_core::domain::Environment::Demo) s.rest_host.reset();
        return run([&] {
            return Client::create("test-key", "test-secret", environment, std::nullopt, std::nullopt, cache, s);
        });
    }

    // Every member of the documented body `documented` (a fixture's text) went out in `sent` with the same JSON
    // value, its type included ("positionIdx":0, not "0").
    static void expect_documented_members(const std::string& sent, const std::string& documented) {
        auto sent_body = platform::json::from_str<platform::json::Value>(sent);
        auto documented_body = platform::json::from_str<platform::json::Value>(documented);
        ASSERT_TRUE(sent_body && documented_body && documented_body->if_object()) << sent;
        for (const auto& [key, value] : *documented_body->if_object()) {
            const platform::json::Value* member = sent_body->find(key);
            ASSERT_NE(member, nullptr) << key << " is not in " << sent;
            EXPECT_EQ(platform::json::to_string(*member), platform::json::to_string(value)) << key;
        }
    }

    std::string header_of(const support::RecordedRequest& request, const std::string& name) const {
        for (const auto& [key, value] : request.headers) {
            if (key == name) return value;
        }
        return {};
    }

    support::BybitStandIn& bybit = stand_in;
};
