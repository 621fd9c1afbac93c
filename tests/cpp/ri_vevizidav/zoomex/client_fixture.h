#pragma once

// A Zoomex market client against the local stand-in (the kit's fixture: support/market_client_test.h), which serves
// the recorded bodies; built with the stand-in's account.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ri_vevizidav/zoomex/rest/market.h"
#include "support/market_client_test.h"
#include "support/request_parts.h"
#include "support/zoomex_stand_in.h"
#include "zq_core/domain/environment.h"

template <class Client>
class ZoomexClientTest : public support::MarketClientTest<support::ZoomexStandIn> {
protected:
    ZoomexClientTest() : MarketClientTest("test-key", "planted-secret") {}

    void SetUp() override { ASSERT_TRUE(zoomex.serve_recorded_bodies()); }

    ri_vevizidav::zoomex::rest::Result<Client> build(
        zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet,
        std::optional<std::string> client_id = std::nullopt, std::string secret = "planted-secret") {
        return run([&] {
            return Client::create("test-key", secret, environment, client_id, std::nullopt, cache, settings());
        });
    }

    // The parameter names of a recorded request's query, in their order.
    static std::vector<std::string> query_names(const support::RecordedRequest& request) {
        std::vector<std::string> names;
        for (const auto& pair : support::query_pairs(request.target)) names.push_back(pair.first);
        return names;
    }

    support::ZoomexStandIn& zoomex = stand_in;
};
