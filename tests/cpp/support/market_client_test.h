#pragma once

// What every exchange's client fixture shares: the test CA, the exchange's REST stand-in (made as
// `StandIn(ca, args...)`), the shared cache, the settings that point a client at the stand-in, a client's
// construction and its operations run to their end, the exchange error inside a failure, and the case's log,
// captured as the stream fixtures capture theirs (a passing case prints none of it; a failed wait shows it, and a
// case reads it through `capture`). The exchange's own fixture adds only its `build`: its client's `create` with the
// stand-in's account.
//
//     class GmexClientTest : public support::MarketClientTest<support::GmexStandIn> {
//     protected:
//         GmexClientTest() : MarketClientTest("planted-gmex-key") {}
//         auto build() {
//             return run([&] { return Client::create("planted-gmex-key", "", ..., cache, settings()); });
//         }
//     };
//
// A fixture whose stand-in serves the whole test program (its hosts redirected once per process) derives from
// `MarketClientRuns`, the part without the CA and the stand-in.

#include <chrono>
#include <utility>

#include <gtest/gtest.h>

#include "platform/log/capture_sink.h"
#include "support/run_coroutine.h"
#include "support/stand_in_settings.h"
#include "support/test_ca.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/exchange_error.h"

namespace support {

// The log capture, the cache, `run` and `exchange_error` of a client fixture, whatever its stand-in.
class MarketClientRuns : public ::testing::Test {
protected:
    // First, so that it holds the lines of the stand-in's start and end too.
    platform::log::ScopedCapture capture;

    // What `start()` (a client's `create`, or one of its operations) yields once it has run to its end.
    template <class Start>
    static auto run(Start&& start) {
        return run_to_result(std::forward<Start>(start));
    }

    static const zq_core::domain::ExchangeError* exchange_error(const zq_core::domain::GeneralError& e) {
        return e.get_if<zq_core::domain::ExchangeError>();
    }

    zq_core::domain::SharedCache cache = zq_core::domain::new_string_cache(100);
};

// `Settings`: the exchange's client settings, the common ones or an extension of them.
template <class StandIn, class Settings = zq_core::client::rest::MarketClientSettings>
class MarketClientTest : public MarketClientRuns {
protected:
    template <class... Args>
    explicit MarketClientTest(Args&&... args) : stand_in(ca, std::forward<Args>(args)...) {}

    // A client of the stand-in's host that trusts the test CA, with a short body timeout.
    Settings settings() const {
        Settings s;
        static_cast<zq_core::client::rest::MarketClientSettings&>(s) = stand_in_settings(ca, stand_in.host());
        s.rest.body_timeout = std::chrono::seconds(5);
        return s;
    }

    TestCa ca;
    StandIn stand_in;
};

}  // namespace support
