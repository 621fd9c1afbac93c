#pragma once

// What the MEXC REST client tests share: the Binance client fixture (binance/client_fixture.h: the test account, a
// string cache, settings that reach the stand-in, building a client, awaiting one operation) on the MEXC stand-in,
// which the fixture names `mexc`.

#include "ri_vevizidav/binance/client_fixture.h"
#include "support/mexc_stand_in.h"

namespace support {

template <class Client>
class MexcClientFixture : public BinanceClientFixture<Client, MexcStandIn> {
protected:
    MexcStandIn& mexc = this->binance;
};

}  // namespace support
