#pragma once

// A local Bitmart REST stand-in on loopback HTTPS, one host for the three markets. The system speaks Binance's
// request form to Bitmart ("X-MBX-APIKEY", an empty body, "timestamp" and, last, "signature" = hex HMAC-SHA256 of
// the query before it), so it is the Binance stand-in's checker and recorder (binance_stand_in.h: 400
// {"code":-1022,...} on a bad signature, fail_once, drop_once, fault_next, requests) serving Bitmart's routes: its
// own symbol details and the spot routes of the request form. The futures routes join it with the futures markets.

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
};

// The symbol the stand-in lists beside the documented BTC_USDT, written from the record's field table under the
// record's own names: ETH_USDT, quote increment 0.01, base minimum 0.001, minimum buy amount 5.
extern const char* const bitmart_eth_usdt_symbol;

}  // namespace support
