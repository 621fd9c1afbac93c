#pragma once

// The KuCoin stand-ins of the factory tests (stand_ins.h): its spot and futures REST APIs, which hand out the private
// stream's tokens, and its private stream.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/kucoin_stand_in.h"
#include "support/kucoin_ws_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/exchanges/kucoin.h"

struct KucoinStandIns {
    // The exchange's markets, and the account the stand-ins take for each.
    static constexpr auto& markets = zq_core::domain::exchanges::kucoin_rows;
    static zq_core::domain::ExchangeCredentials account(zq_core::domain::Exchange market) {
        return zq_core::domain::ExchangeCredentials::make(market, zq_core::domain::Environment::Mainnet, "kucoin-key",
                                                          "kucoin-secret", "kucoin-passphrase");
    }

    explicit KucoinStandIns(const support::TestCa& ca)
        : kucoin_stream(ca, "wss://ws-api-spot.kucoin.com/"),
          kucoin(ca, "kucoin-key", "kucoin-secret", "kucoin-passphrase") {
        kucoin.serve_tokens([this] { return kucoin_stream.token_answer(); });
    }

    factory_stand_ins::Redirects redirects() const {
        return {{"https://api.kucoin.com", kucoin.origin()},
                {"https://api-futures.kucoin.com", kucoin.futures_origin()},
                {"wss://ws-api-spot.kucoin.com", kucoin_stream.origin()}};
    }

    support::KucoinPrivateStandIn kucoin_stream;
    support::KucoinStandIn kucoin;
};

inline KucoinStandIns& kucoin_stand_ins() { return factory_stand_ins::set<KucoinStandIns>(); }
