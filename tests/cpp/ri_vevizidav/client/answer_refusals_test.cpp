// A venue's refusal in a successful (2xx) answer is an error: the answer's own code, where it is not one that says the
// request was done, gives the error its kind, the venue's code and its words (zq_core/client/rest/refusal_codes.h:
// `answer_refusal`), never a placed order, an empty list or an answer that does not read. One row per venue's
// operation, each through the factory's client against the venue's stand-in answering that operation once so.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/bitmart_stand_ins.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/gmex_stand_ins.h"
#include "ri_vevizidav/client/kucoin_stand_ins.h"
#include "ri_vevizidav/client/market_table.h"
#include "ri_vevizidav/client/mexc_stand_ins.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "ri_vevizidav/client/zoomex_stand_ins.h"
#include "support/request_parts.h"
#include "support/zoomex_stand_in.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace answer_refusals_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

using Call = std::function<std::optional<RestClientError>(const UnifiedRestClient&)>;

template <class T>
std::optional<RestClientError> failure(const std::expected<T, RestClientError>& result) {
    if (!result) return result.error();
    return std::nullopt;
}

struct Row {
    const char* operation;
    ExchangeCredentials credentials;
    std::function<void()> answer_next;  // has the venue's stand-in answer the operation's next request so
    Call call;                          // none: the client's construction is the operation
    ExchangeErrorKind kind;
    std::int64_t code;
    std::string message;
};

const CurrencyPair btc("BTC", "USDT");

OrderRequest order(double quantity, const char* client_order_id) {
    return factory_test::limit_order(btc, quantity, 30000, ClientOrderId(client_order_id));
}

Call placing(double quantity, const char* client_order_id) {
    return [quantity, client_order_id](const UnifiedRestClient& c) {
        return failure(run([&] { return c.place_order(order(quantity, client_order_id)); }));
    };
}

Call listing() {
    return
        [](const UnifiedRestClient& c) { return failure(run([&] { return c.get_open_orders(btc, std::nullopt); })); };
}

Call cancelling() {
    return [](const UnifiedRestClient& c) {
        return failure(run([&] { return c.cancel_order({btc, ExchangeOrderId("12345"), std::nullopt}); }));
    };
}

Call cancelling_all() {
    return [](const UnifiedRestClient& c) {
        return failure(run([&] { return c.cancel_all_orders({btc, std::nullopt}); }));
    };
}

ExchangeCredentials with_key(Exchange exchange, const char* key, const char* secret) {
    return ExchangeCredentials::make(exchange, Environment::Mainnet, key, secret);
}

ExchangeCredentials with_passphrase(Exchange exchange, const std::string& prefix) {
    return ExchangeCredentials::make(exchange, Environment::Mainnet, prefix + "-key", prefix + "-secret",
                                     prefix + "-passphrase");
}

TEST(AnswerRefusals, ARefusalAnswered2xxIsTheVenuesRefusalOnEveryOperation) {
    ASSERT_TRUE(binance_stand_ins().binance.serve_recorded_usdm_bodies());
    ASSERT_TRUE(mexc_stand_ins().mexc.serve_recorded_spot_bodies());
    ASSERT_TRUE(bitmart_stand_ins().bitmart.serve_recorded_spot_bodies());
    ASSERT_TRUE(zoomex_stand_ins().zoomex.serve_recorded_bodies());
    auto& gmex = gmex_stand_ins().gmex;
    const auto gmex_next = [&gmex](const char* path, std::string body) {
        return [&gmex, path, body] { gmex.fail_next(path, support::json_answer(body)); };
    };
    const ExchangeCredentials gmex_account = with_key(exchanges::GmexSpot, "gmex-key", "");
    const std::string no_words = R"({"code":1002,"data":null})";
    const std::vector<Row> rows = {
        {"GMEX market list",
         gmex_account,
         gmex_next("/api/open/exchange/getMarketList", R"({"code":1005,"message":"system busy","data":[]})"),
         {},
         ExchangeErrorKind::Unknown,
         1005,
         "system busy"},
        {"GMEX placement", gmex_account,
         gmex_next("/api/open/exchange/storeEntrust", R"({"code":1001,"message":"insufficient balance","data":null})"),
         placing(0.05, "g-refused"), ExchangeErrorKind::Unknown, 1001, "insufficient balance"},
        // A refusal without words is quoted whole.
        {"GMEX placement refused without a message", gmex_account,
         gmex_next("/api/open/exchange/storeEntrust", no_words), placing(0.05, "g-unworded"),
         ExchangeErrorKind::Unknown, 1002, no_words},
        {"GMEX open orders", gmex_account,
         gmex_next("/api/open/exchange/getCurrentEntrust", R"({"code":1003,"message":"not logged in","data":null})"),
         listing(), ExchangeErrorKind::Unknown, 1003, "not logged in"},
        {"GMEX cancellation", gmex_account,
         gmex_next("/api/open/exchange/cancelEntrust", R"({"code":10001,"message":"invalid api-key","data":null})"),
         cancelling(), ExchangeErrorKind::Unknown, 10001, "invalid api-key"},
        {"OKX placement", with_passphrase(exchanges::OkxLinear, "okx"),
         [] {
             okx_stand_ins().okx.fail_next(
                 "/api/v5/trade/order",
                 {.raw_body =
                      R"({"code":"51008","msg":"Order failed. Insufficient USDT balance in account.","data":[]})"});
         },
         placing(0.05, "okx-refused"), ExchangeErrorKind::InsufficientFunds, 51008,
         "Order failed. Insufficient USDT balance in account."},
        {"Bybit open orders", with_key(exchanges::BybitLinear, "factory-key", "factory-secret"),
         [] {
             bybit_stand_ins().bybit.fail_next("/v5/order/realtime",
                                               {.ret_code = 10003, .ret_msg = "API key is invalid."});
         },
         listing(), ExchangeErrorKind::Authentication, 10003, "API key is invalid."},
        {"Binance futures placement", with_key(exchanges::BinanceLinear, "factory-key", "factory-secret"),
         [] {
             binance_stand_ins().binance.fail_once("POST /fapi/v1/order", 200,
                                                   R"({"code":-2019,"msg":"Margin is insufficient."})");
         },
         placing(0.5, "bn-refused"), ExchangeErrorKind::InsufficientFunds, -2019, "Margin is insufficient."},
        {"MEXC open orders", with_key(exchanges::MexcSpot, "mexc-key", "mexc-secret"),
         [] {
             mexc_stand_ins().mexc.fail_once("GET /api/v3/openOrders", 200,
                                             R"({"code":700002,"msg":"Signature for this request is not valid."})");
         },
         listing(), ExchangeErrorKind::Authentication, 700002, "Signature for this request is not valid."},
        {"KuCoin placement", with_passphrase(exchanges::KucoinSpot, "kucoin"),
         [] {
             kucoin_stand_ins().kucoin.fail_next("/api/v1/orders",
                                                 {.body = R"({"code":"400005","msg":"Invalid KC-API-SIGN"})"});
         },
         placing(0.05, "kc-refused"), ExchangeErrorKind::Authentication, 400005, "Invalid KC-API-SIGN"},
        {"Bitmart cancel-all in Bitmart's own form", with_key(exchanges::BitmartSpot, "bitmart-key", "bitmart-secret"),
         [] {
             bitmart_stand_ins().bitmart.fail_once(
                 "DELETE /api/v3/openOrders", 200,
                 R"({"code":30005,"message":"Header X-BM-SIGN is wrong","trace":"t","data":{}})");
         },
         cancelling_all(), ExchangeErrorKind::Authentication, 30005, "Header X-BM-SIGN is wrong"},
        {"Zoomex placement", with_key(exchanges::ZoomexLinear, "zoomex-key", "zoomex-secret"),
         [] {
             zoomex_stand_ins().zoomex.fail_next(
                 "POST /private/v1/order/create/usdt",
                 support::zoomex_answer(200, R"({"ret_code":10001,"ret_msg":"params error","result":{},)"
                                             R"("ext_info":null,"time_now":"1700000000.000000",)"
                                             R"("rate_limit_status":0,"rate_limit":0,"rate_limit_reset_ms":0})"));
         },
         placing(0.015, "zx-refused"), ExchangeErrorKind::Unknown, 10001, "params error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        std::optional<GeneralError> error;
        if (!row.call) {
            row.answer_next();
            auto client = run([&] { return create_rest_client(row.credentials, new_string_cache(100)); });
            ASSERT_FALSE(client) << "built from a refusal";
            error = client.error();
        } else {
            auto client = run([&] { return create_rest_client(row.credentials, new_string_cache(100)); });
            ASSERT_TRUE(client) << client.error().message();
            row.answer_next();
            const auto failed = row.call(**client);
            ASSERT_TRUE(failed.has_value()) << "taken as done";
            ASSERT_NE(failed->exchange(), nullptr) << failed->to_string();
            error = *failed->exchange();
        }
        const ExchangeError* refusal = error->find<ExchangeError>();
        ASSERT_NE(refusal, nullptr) << error->message();
        EXPECT_EQ(*refusal, ExchangeError::make(row.kind, row.message, row.code)) << error->message();
    }
}

}  // namespace
}  // namespace answer_refusals_test
