// An order named by an empty id is refused before anything is sent, on every exchange: a cancellation by either id,
// an amendment, and each of their batches. An empty id names no order (in a path it names the order collection,
// where a DELETE cancels every order), so the exchange would answer for another order, for none, or for all.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/bitmart_stand_ins.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/gmex_stand_ins.h"
#include "ri_vevizidav/client/kucoin_stand_ins.h"
#include "ri_vevizidav/client/market_table.h"
#include "ri_vevizidav/client/mexc_stand_ins.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "ri_vevizidav/client/paradigm_stand_ins.h"
#include "ri_vevizidav/client/zoomex_stand_ins.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/paradigm.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace order_ids_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

// One exchange's account on its stand-in, and how many requests the stand-in has seen.
struct Venue {
    // Also the source of the exchange name that labels failures, so the test needs no separate
    // field for it.
    ExchangeCredentials credentials;
    CurrencyPair pair;
    std::function<std::size_t()> sent;
};

std::vector<Venue> venues() {
    EXPECT_TRUE(binance_stand_ins().binance.serve_recorded_usdm_bodies());
    EXPECT_TRUE(mexc_stand_ins().mexc.serve_recorded_spot_bodies());
    EXPECT_TRUE(bitmart_stand_ins().bitmart.serve_recorded_spot_bodies());
    EXPECT_TRUE(zoomex_stand_ins().zoomex.serve_recorded_bodies());
    // Covers the exchanges whose credentials are a key and a secret. The OKX and KuCoin entries
    // also need a passphrase, so they call make directly.
    const auto with_key = [](Exchange exchange, const char* key, const char* secret) {
        return ExchangeCredentials::make(exchange, Environment::Mainnet, key, secret);
    };
    const CurrencyPair usdt("BTC", "USDT");
    return {
        {with_key(exchanges::BinanceLinear, "factory-key", "factory-secret"), usdt,
         [] { return binance_stand_ins().binance.requests().size(); }},
        {with_key(exchanges::BybitLinear, "factory-key", "factory-secret"), usdt,
         [] { return bybit_stand_ins().bybit.requests().size(); }},
        {ExchangeCredentials::make(exchanges::OkxLinear, Environment::Mainnet, "okx-key", "okx-secret",
                                   "okx-passphrase"),
         usdt, [] { return okx_stand_ins().okx.requests().size(); }},
        {with_key(exchanges::GateIoLinear, "gateio-key", "gateio-secret"), usdt,
         [] { return gateio_stand_ins().gateio.requests().size(); }},
        {ExchangeCredentials::make(exchanges::KucoinSpot, Environment::Mainnet, "kucoin-key", "kucoin-secret",
                                   "kucoin-passphrase"),
         usdt,
         [] {
             return kucoin_stand_ins().kucoin.requests().size() + kucoin_stand_ins().kucoin.futures_requests().size();
         }},
        {with_key(exchanges::MexcSpot, "mexc-key", "mexc-secret"), usdt,
         [] { return mexc_stand_ins().mexc.requests().size(); }},
        {with_key(exchanges::BitmartSpot, "bitmart-key", "bitmart-secret"), usdt,
         [] { return bitmart_stand_ins().bitmart.requests().size(); }},
        {with_key(exchanges::GmexSpot, "gmex-key", ""), usdt, [] { return gmex_stand_ins().gmex.requests().size(); }},
        {with_key(exchanges::ParadigmFutureSpreadDashboard, "paradigm-key", "cGFyYWRpZ20tc2VjcmV0"), usdt,
         [] { return paradigm_stand_ins().paradigm.requests().size(); }},
        {with_key(exchanges::ZoomexLinear, "zoomex-key", "zoomex-secret"), usdt,
         [] { return zoomex_stand_ins().zoomex.requests().size(); }},
    };
}

TEST(OrderIds, AnEmptyOrderIdIsRefusedBeforeAnythingIsSentOnEveryExchange) {
    // Compared as the whole text, and the same for every exchange and both kinds of id, so an
    // error worded by an exchange's own answer would not match.
    const std::string refusal = "An error occurred while calling the exchange's rest API: Invalid order id: \"\"";
    for (const Venue& venue : venues()) {
        // The same assertions run for each exchange, so the trace is what tells which one failed.
        SCOPED_TRACE(platform::text::debug(venue.credentials.exchange()));
        auto client = run([&] { return create_rest_client(venue.credentials, new_string_cache(100)); });
        // A fatal failure leaves the whole test, so the exchanges after this one are not tried.
        ASSERT_TRUE(client) << client.error().message();
        // Taken after the client is created, so requests made during creation don't count. The
        // test compares with this baseline and not with zero: if 3 requests were seen here, 3 must
        // be seen at the end.
        const std::size_t before = venue.sent();

        for (const OrderId& empty : {OrderId(ExchangeOrderId("")), OrderId(ClientOrderId(""))}) {
            const CancelOrderRequest cancel{venue.pair, empty, std::nullopt};
            auto cancelled = run([&] { return (*client)->cancel_order(cancel); });
            // Fatal, so that error() is never read from a call that succeeded.
            ASSERT_FALSE(cancelled);
            EXPECT_EQ(cancelled.error().to_string(), refusal);
            // Built complete with a usable id, which the next line overwrites, so the empty id is
            // what the refusal has to come from.
            ReplaceOrderRequest amend = factory_test::amendment(venue.pair, ClientOrderId("kn-1"), 0.01, 30000);
            amend.order_id = empty;
            auto amended = run([&] { return (*client)->replace_order(amend); });
            ASSERT_FALSE(amended);
            EXPECT_EQ(amended.error().to_string(), refusal);

            // The named order stands first in the batch. A client that checked and sent orders one
            // at a time would send this one before reaching the empty id, and the count below
            // would rise; the batch must be refused as a whole.
            const CancelOrderRequest named{venue.pair, ExchangeOrderId("8389765"), std::nullopt};
            auto batch_cancelled = run([&] { return (*client)->cancel_batch_order({named, cancel}); });
            ASSERT_FALSE(batch_cancelled);
            EXPECT_EQ(batch_cancelled.error().to_string(), refusal);
            auto batch_amended = run([&] { return (*client)->replace_batch_order({amend}); });
            ASSERT_FALSE(batch_amended);
            EXPECT_EQ(batch_amended.error().to_string(), refusal);
        }
        // Covers eight calls for each exchange, four for each of the two empty ids. It catches a
        // client that returns the right refusal but has already sent something.
        EXPECT_EQ(venue.sent(), before);
    }
}

}  // namespace
}  // namespace order_ids_test
