#pragma once

// A local MEXC REST stand-in on loopback HTTPS. MEXC takes Binance's request form ("X-MBX-APIKEY", an empty body,
// "timestamp" and, last, "signature" = hex HMAC-SHA256 of the query before it), so it is the Binance stand-in's
// checker and recorder (binance_stand_in.h: 400 {"code":-1022,...} on a bad signature, fail_once, drop_once,
// fault_next, requests) serving MEXC's routes: the spot host's "/api/v3/" and the wallet route, and the futures
// host's contract list ("/api/v1/contract/detail") and "/fapi/" routes. One stand-in serves both hosts.

#include <string>

#include "support/binance_stand_in.h"
#include "support/test_ca.h"

namespace support {

class MexcStandIn : public BinanceStandIn {
public:
    MexcStandIn(const TestCa& ca, std::string api_key, std::string api_secret)
        : BinanceStandIn(ca, std::move(api_key), std::move(api_secret)) {}

    // The spot routes: exchange information and depth (public) from MEXC's documented bodies
    // (tests/fixtures/mexc/spot), the documented symbol wrapped in an answer beside a BTCUSDT symbol written from
    // the record's field table; placement, cancel and open orders from MEXC's documented answers; the wallet from
    // the Binance spot body (the same record); cancel-all answered with the cancelled order. False when a fixture
    // cannot be read.
    bool serve_recorded_spot_bodies();
    // The futures routes: the contract list (public) from MEXC's documented answer (tests/fixtures/mexc/futures),
    // the documented BTC_USDT contract beside a BTC_USD one written from the record's field table; placement,
    // cancel, cancel-all, open orders, positions, account and depth from the Binance USD-M bodies (the records
    // both venues share), the open orders gaining a STOP_MARKET row and the positions a zero-amount row of a
    // symbol the contract list lacks. False when a fixture cannot be read.
    bool serve_recorded_futures_bodies();
};

// The BTCUSDT symbol the stand-in lists beside the documented one: base size step 0.0001, market amounts 5 to
// 2000000, quote asset precision 2.
extern const char* const mexc_btcusdt_symbol;

// The coin-margined contract the stand-in lists beside the documented one: BTC_USD, contract size 100, price
// unit 0.1, volumes 1 to 100000.
extern const char* const mexc_btc_usd_contract;

}  // namespace support
