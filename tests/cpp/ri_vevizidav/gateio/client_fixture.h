#pragma once

// A Gate.io market client against the local stand-in. The stand-in serves the futures host and the cross-margin
// host alike, reached through KESTRELON_ENDPOINT_OVERRIDES (read once per process, so one stand-in serves the whole
// test program, set up by the first test that needs it, and the kit's fixture, whose stand-in lives for one test,
// does not fit); the clients' settings trust the test CA.

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ri_vevizidav/gateio/rest/connection.h"
#include "support/gateio_stand_in.h"
#include "support/market_client_test.h"
#include "support/stand_in_settings.h"
#include "support/test_ca.h"
#include "support/test_main.h"

struct GateIoStandIns {
    support::TestCa ca;
    support::GateIoStandIn gate{ca, "test-key", "planted-secret"};
    GateIoStandIns() {
        const std::string overrides =
            "https://fx-api.gateio.ws=" + gate.origin() + ",https://api.gateio.ws=" + gate.origin();
        ::setenv("KESTRELON_ENDPOINT_OVERRIDES", overrides.c_str(), 1);
    }
};

inline GateIoStandIns& gateio_stand_ins() {
    static GateIoStandIns* const instance = new GateIoStandIns();
    [[maybe_unused]] static const bool ended = support::at_test_program_end([] { delete instance; });
    return *instance;
}

// The kit's runs (support/market_client_test.h: the cache, `run`, `exchange_error`) on the program's stand-in.
template <class Client>
class GateIoClientTest : public support::MarketClientRuns {
protected:
    support::GateIoStandIn& gate = gateio_stand_ins().gate;
    const std::size_t refused_before = gate.refused_requests();

    // Requests the stand-in refused since the test began.
    std::size_t refused_requests() const { return gate.refused_requests() - refused_before; }

    // Settings that trust the test CA, with the environment's hosts (redirected to the stand-in).
    ri_vevizidav::gateio::ClientSettings settings() const {
        ri_vevizidav::gateio::ClientSettings s = support::stand_in_settings(gateio_stand_ins().ca, gate.host());
        s.rest_host.reset();
        s.rest.body_timeout = std::chrono::seconds(5);
        return s;
    }

    ri_vevizidav::gateio::Result<Client> build(
        zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet,
        std::optional<std::string> client_id = std::nullopt, std::string secret = "planted-secret") {
        return run([&] {
            return Client::create("test-key", secret, environment, client_id, std::nullopt, cache, settings());
        });
    }
};
