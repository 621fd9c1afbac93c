#pragma once

// The stand-ins of every exchange (stand_ins.h), for a case with a row per market of the registry: every set named,
// so that the program holds it and gives each market's account (`factory_stand_ins::account`), and the stand-ins that
// serve their exchange's recorded answers serving them, so that each market's client builds.

#include <gtest/gtest.h>

#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/bitmart_stand_ins.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/gmex_stand_ins.h"
#include "ri_vevizidav/client/kucoin_stand_ins.h"
#include "ri_vevizidav/client/mexc_stand_ins.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "ri_vevizidav/client/paradigm_stand_ins.h"
#include "ri_vevizidav/client/zoomex_stand_ins.h"

namespace factory_test {

// Whether every stand-in that serves recorded answers serves them (each one that does not fails the case).
inline bool serve_every_market() {
    (void)bybit_stand_ins();
    (void)gateio_stand_ins();
    (void)gmex_stand_ins();
    (void)kucoin_stand_ins();
    (void)okx_stand_ins();
    (void)paradigm_stand_ins();
    auto& binance = binance_stand_ins().binance;
    auto& mexc = mexc_stand_ins().mexc;
    auto& bitmart = bitmart_stand_ins().bitmart;
    bool all = true;
    const auto served = [&all](bool serving, const char* which) {
        EXPECT_TRUE(serving) << which << " does not serve its recorded answers";
        all = all && serving;
    };
    served(binance.serve_recorded_spot_bodies(), "Binance spot");
    served(binance.serve_recorded_usdm_bodies(), "Binance USD-M");
    served(binance.serve_recorded_coinm_bodies(), "Binance COIN-M");
    served(binance.serve_recorded_option_bodies(), "Binance options");
    served(mexc.serve_recorded_spot_bodies(), "MEXC spot");
    served(mexc.serve_recorded_futures_bodies(), "MEXC futures");
    served(bitmart.serve_recorded_spot_bodies(), "BitMart spot");
    served(bitmart.serve_recorded_futures_bodies(), "BitMart futures");
    served(zoomex_stand_ins().zoomex.serve_recorded_bodies(), "Zoomex");
    return all;
}

}  // namespace factory_test
