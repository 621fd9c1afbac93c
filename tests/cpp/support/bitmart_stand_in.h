#pragma once

// A local Bitmart REST stand-in on loopback HTTPS, one host for the three markets. The system speaks Binance's
// request form to Bitmart ("X-MBX-APIKEY", an empty body, "timestamp" and, last, "signature" = hex HMAC-SHA256 of
// the query before it), so it is the Binance stand-in's checker and recorder (binance_stand_in.h: 400
// {"code":-1022,...} on a bad signature, fail_once, drop_once, fault_next, requests) serving Bitmart's routes: its
// own symbol details and contract details, and the spot and USD-M futures routes of the request form.

#include <string>

#include "support/binance_stand_in.h"
#include "support/test_ca.h"

namespace support {

class BitmartStandIn : public BinanceStandIn {
public:
    BitmartStandIn(const TestCa& ca, std::string api_key, std::string api_secret)
        : BinanceStandIn(ca, std::move(api_key), std::move(api_secret)) {}

    // The spot routes: the symbol details (public) from Bitmart's documented answer (tests/fixtures/bitmart/spot),
    // its symbol list extended by bitmart_eth_usdt_symbol; the depth (public) from the body written from the depth
    // record's table; placement, cancel, open orders and the wallet from the Binance spot bodies (the same records);
    // cancel-all answered with the cancelled order. False when a fixture cannot be read.
    bool serve_recorded_spot_bodies();
    // The futures routes: the contract details (public) from Bitmart's documented answer
    // (tests/fixtures/bitmart/futures), its list extended by bitmart_btc_usd_contract; the depth (public), placement,
    // cancel, cancel-all, open orders, positions and the account from the Binance USD-M bodies as the venues of
    // that form answer them (serve_venue_usdm_bodies: a STOP_MARKET open order, a zero-amount position of XRPUSDT,
    // which the contract list lacks). False when a fixture cannot be read.
    bool serve_recorded_futures_bodies();
    // The futures orders as the venue keeps them: a placement is answered with the USD-M order record of what was
    // sent (its "type" and "side" echoed as sent, trigger from "stopPrice", id 1, 2, ...) and kept; the open
    // orders list the kept orders (of "symbol" when given); cancel-all drops the symbol's orders and answers
    // {"code":200,"msg":...}. Set after serve_recorded_futures_bodies.
    void keep_futures_orders();
};

// The symbol the stand-in lists beside the documented BTC_USDT, written from the record's field table under the
// record's own names: ETH_USDT, quote increment 0.01, base minimum 0.001, minimum buy amount 5.
extern const char* const bitmart_eth_usdt_symbol;

// The contract the stand-in lists beside the documented BTCUSDT, written from the record's field table: BTCUSD,
// base BTC, quote USD, contract size 1, price step 0.5, volumes 1 to 10000.
extern const char* const bitmart_btc_usd_contract;

}  // namespace support
