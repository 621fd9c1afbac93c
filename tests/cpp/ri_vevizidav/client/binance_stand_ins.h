#pragma once

// The Binance stand-ins of the factory tests (stand_ins.h): its REST API and its user-data stream.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/binance_stand_in.h"
#include "support/binance_ws_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/exchanges/binance.h"

struct BinanceStandIns {
    // The exchange's markets, and the account the stand-ins take for each.
    static constexpr auto& markets = zq_core::domain::exchanges::binance_rows;
    static zq_core::domain::ExchangeCredentials account(zq_core::domain::Exchange market) {
        return zq_core::domain::ExchangeCredentials::make(market, zq_core::domain::Environment::Mainnet, "factory-key",
                                                          "factory-secret");
    }

    explicit BinanceStandIns(const support::TestCa& ca)
        : binance(ca, "factory-key", "factory-secret"), binance_stream(ca) {}

    factory_stand_ins::Redirects redirects() const {
        return {{"https://fapi.binance.com", binance.origin()},
                {"https://dapi.binance.com", binance.origin()},
                {"https://api.binance.com", binance.origin()},
                {"https://eapi.binance.com", binance.origin()},
                {"wss://fstream.binance.com", binance_stream.origin()},
                {"wss://dstream.binance.com", binance_stream.origin()},
                {"wss://nbstream.binance.com", binance_stream.origin()}};
    }

    support::BinanceStandIn binance;
    support::BinanceUserStreamStandIn binance_stream;
};

inline BinanceStandIns& binance_stand_ins() { return factory_stand_ins::set<BinanceStandIns>(); }
