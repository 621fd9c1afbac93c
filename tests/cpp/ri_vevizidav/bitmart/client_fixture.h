#pragma once

// What the Bitmart REST client tests share: the Binance client fixture (binance/client_fixture.h: the test account,
// a string cache, settings that reach the stand-in, building a client, awaiting one operation) on the Bitmart
// stand-in, which the fixture names `bitmart`.

#include "ri_vevizidav/binance/client_fixture.h"
#include "support/bitmart_stand_in.h"

namespace support {

template <class Client>
class BitmartClientFixture : public BinanceClientFixture<Client, BitmartStandIn> {
protected:
    BitmartStandIn& bitmart = this->binance;
};

}  // namespace support
