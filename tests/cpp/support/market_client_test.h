#pragma once

// What every exchange's client fixture shares: the test CA, the exchange's REST stand-in (made as
// `StandIn(ca, args...)`), the shared cache, the settings that point a client at the stand-in, a client's
// construction and its operations run to their end, and the exchange error inside a failure. The exchange's own
// fixture adds only its `build`: its client's `create` with the stand-in's account.
//
//     class GmexClientTest : public support::MarketClientTest<support::GmexStandIn> {
//     protected:
//         GmexClientTest() : MarketClientTest("planted-gmex-key") {}
//         auto build() {
//             return construct([&] { return Client::create("planted-gmex-key", "", ..., cache, settings()); });
//         }
//     };

#include <chrono>
#include <utility>

#include <gtest/gtest.h>

#include "support/run_coroutine.h"
#include "support/stand_in_settings.h"
#include "support/test_ca.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/exchange_error.h"

namespace support {

template <class StandIn>
class MarketClientTest : public ::testing::Test {
protected:
    template <class... Args>
    explicit MarketClientTest(Args&&... args) : stand_in(ca, std::forward<Args>(args)...) {}

    // A client of the stand-in's host that trusts the test CA, with a short body timeout.
    zq_core::client::rest::MarketClientSettings settings() const {
        auto s = stand_in_settings(ca, stand_in.host());
        s.rest.body_timeout = std::chrono::seconds(5);
        return s;
    }

    // What `start()` (a client's `create`, or one of its operations) yields once it has run to its end.
    template <class Start>
    static auto run(Start&& start) {
        return run_to_result(std::forward<Start>(start));
    }

    static const zq_core::domain::ExchangeError* exchange_error(const zq_core::domain::GeneralError& e) {
        return e.get_if<zq_core::domain::ExchangeError>();
    }

    TestCa ca;
    StandIn stand_in;
    zq_core::domain::SharedCache cache = zq_core::domain::new_string_cache(100);
};

}  // namespace support
