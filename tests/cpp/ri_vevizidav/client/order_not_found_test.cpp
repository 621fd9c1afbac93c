// A request of an order the venue does not hold is OrderNotFound on every venue that documents such an answer, with
// the venue's code and words (zq_core/client/rest/order_not_found.h). One row per venue's answer, each through the
// factory's client against the venue's stand-in: its own answer to an unknown order where it gives one, else the
// venue's documented answer scripted once.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/market_table.h"
#include "ri_vevizidav/client/mexc_stand_ins.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/exchanges/okx.h"

namespace order_not_found_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

const CurrencyPair btc_usdt("BTC", "USDT");

struct Row {
    const char* venue;
    Exchange market;
    std::function<void()> answer_next = {};  // none: the stand-in's own answer to an order it does not hold
    bool amend = false;                      // an amendment of the unknown order, not its cancellation
    std::int64_t code = 0;                   // 0: a refusal named by a label alone (Gate.io's)
    std::string message;
};

TEST(OrderNotFound, AnUnknownOrderIsOrderNotFoundOnEveryVenue) {
    ASSERT_TRUE(binance_stand_ins().binance.serve_recorded_usdm_bodies());
    ASSERT_TRUE(mexc_stand_ins().mexc.serve_recorded_spot_bodies());
    ASSERT_TRUE(mexc_stand_ins().mexc.serve_recorded_futures_bodies());
    const std::vector<Row> rows = {
        {"Bybit derivatives", exchanges::BybitLinear, {}, false, 110001, "order not exists or too late to cancel"},
        {"Bybit spot", exchanges::BybitSpot,
         [] {
             bybit_stand_ins().bybit.fail_next("/v5/order/cancel",
                                               {.ret_code = 170213, .ret_msg = "Order does not exist."});
         },
         false, 170213, "Order does not exist."},
        {"OKX cancellation",
         exchanges::OkxLinear,
         {},
         false,
         51400,
         "Order cancellation failed as the order has been filled, canceled or does not exist"},
        {"OKX amendment",
         exchanges::OkxLinear,
         {},
         true,
         51503,
         "Order modification failed as the order has been filled, canceled or does not exist"},
        {"Binance", exchanges::BinanceLinear,
         [] {
             binance_stand_ins().binance.fail_once("DELETE /fapi/v1/order", 400,
                                                   R"({"code":-2011,"msg":"Unknown order sent."})");
         },
         false, -2011, "Unknown order sent."},
        {"MEXC spot", exchanges::MexcSpot,
         [] {
             mexc_stand_ins().mexc.fail_once("DELETE /api/v3/order", 400,
                                             R"({"code":-2011,"msg":"Unknown order sent"})");
         },
         false, -2011, "Unknown order sent"},
        {"MEXC futures", exchanges::MexcLinear,
         [] {
             mexc_stand_ins().mexc.fail_once("DELETE /fapi/v1/order", 200, R"({"code":2040,"msg":"order not exist"})");
         },
         false, 2040, "order not exist"},
        {"Gate.io", exchanges::GateIoSpot, {}, false, 0, "ORDER_NOT_FOUND: Order not found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.venue);
        auto client =
            run([&] { return create_rest_client(factory_stand_ins::account(row.market), new_string_cache(100)); });
        ASSERT_TRUE(client) << client.error().message();
        if (row.answer_next) row.answer_next();
        std::optional<RestClientError> failed;
        if (row.amend) {
            ReplaceOrderRequest amend;
            amend.currency_pair = btc_usdt;
            amend.order_id = ExchangeOrderId("404404");
            amend.quantity = 0.01;
            amend.price = 30000;
            auto amended = run([&] { return (*client)->replace_order(amend); });
            if (!amended) failed = amended.error();
        } else {
            auto cancelled = run([&] {
                return (*client)->cancel_order({btc_usdt, ExchangeOrderId("404404"), std::nullopt});
            });
            if (!cancelled) failed = cancelled.error();
        }
        ASSERT_TRUE(failed.has_value()) << "taken as done";
        const ExchangeError* error = failed->exchange() ? failed->exchange()->find<ExchangeError>() : nullptr;
        ASSERT_NE(error, nullptr) << failed->to_string();
        const std::optional<std::int64_t> code = row.code == 0 ? std::nullopt : std::optional<std::int64_t>(row.code);
        EXPECT_EQ(*error, ExchangeError::make(ExchangeErrorKind::OrderNotFound, row.message, code)) << error->message;
    }
}

}  // namespace
}  // namespace order_not_found_test
