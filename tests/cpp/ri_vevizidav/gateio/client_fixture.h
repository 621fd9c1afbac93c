#pragma once

// A Gate.io market client against the local stand-in. The stand-in serves the futures host and the cross-margin
// host alike, reached through KESTRELON_ENDPOINT_OVERRIDES (read once per process, so one stand-in serves the whole
// test program, set up by the first test that needs it); the clients' settings trust the test CA. A way to run the
// client's operations to the end.

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ri_vevizidav/gateio/rest/connection.h"
#include "support/gateio_stand_in.h"
#include "support/run_coroutine.h"
#include "support/stand_in_settings.h"
#include "support/test_ca.h"
#include "support/test_main.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/exchange_error.h"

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

template <class Client>
class GateIoClientTest : public ::testing::Test {
protected:
    support::GateIoStandIn& gate = gateio_stand_ins().gate;
    zq_core::domain::SharedCache cache = zq_core::domain::new_string_cache(100);
    const std::size_t bad_signatures_before = gate.bad_signatures();

    // Requests the stand-in refused for their signature since the test began.
    std::size_t bad_signatures() const { return gate.bad_signatures() - bad_signatures_before; }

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
        ri_vevizidav::gateio::Result<Client> out = std::unexpected(zq_core::domain::GeneralError("not run"));
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            out = co_await Client::create("test-key", secret, environment, client_id, std::nullopt, cache, settings());
        });
        return out;
    }

    template <class F>
    static auto run(F&& f) {
        return support::run_to_result(std::forward<F>(f));
    }

    static const zq_core::domain::ExchangeError* exchange_error(const zq_core::domain::GeneralError& e) {
        return e.find<zq_core::domain::ExchangeError>();
    }
};
