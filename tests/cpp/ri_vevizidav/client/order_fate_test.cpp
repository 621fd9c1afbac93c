// An order whose request may have reached the exchange without an answer that says what became of it fails, on
// every exchange, as "may have been sent" naming its client order id: never as a send, timeout or parsing error a
// strategy would retry on. The exchange gets the request once, and the order is found by that id.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/gmex_stand_ins.h"
#include "ri_vevizidav/client/kucoin_stand_ins.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "ri_vevizidav/client/rest_client_factory.h"
#include "ri_vevizidav/client/zoomex_stand_ins.h"
#include "support/request_parts.h"
#include "support/run_coroutine.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace order_fate_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using support::AnswerFault;
using support::RecordedRequest;
using support::run_to_result;

// One exchange's stand-in and an order its market takes.
struct Venue {
    ExchangeCredentials credentials;
    std::string order_path;
    OrderRequest order;
    std::function<void(std::string, AnswerFault)> fault_next;
    std::function<std::vector<RecordedRequest>()> requests;
    bool keeps_orders;  // its open orders follow the orders placed
};

// The exchange's error a REST failure carries; none when it carries none.
const ExchangeError* exchange_error_of(const zq_core::client::rest::RestClientError& failure) {
    const GeneralError* general = failure.exchange();
    return general != nullptr ? general->get_if<ExchangeError>() : nullptr;
}

// A placement that failed as one that may have been sent, naming its client order id `id`, with the exchange's
// `code` and `text`.
template <class Placed>
void expect_maybe_sent(const Placed& placed, const std::string& id, const std::string& text, std::int64_t code) {
    ASSERT_FALSE(placed.has_value());
    const ExchangeError* error = exchange_error_of(placed.error());
    ASSERT_NE(error, nullptr) << placed.error().to_string();
    EXPECT_EQ(*error, ExchangeError::make(
                          ExchangeErrorKind::MaybeSent,
                          "Order with client order id \"" + id + "\": the order may have been sent: " + text, code))
        << error->to_string();
}

OrderRequest limit_order(CurrencyPair pair, double quantity) {
    OrderRequest order;
    order.currency_pair = std::move(pair);
    order.order_type = OrderType::limit();
    order.quantity = quantity;
    order.price = 30000;
    return order;
}

std::vector<Venue> venues() {
    EXPECT_TRUE(binance_stand_ins().binance.serve_recorded_usdm_bodies());
    return {
        {ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet, "factory-key", "factory-secret"),
         "/v5/order/create", limit_order(CurrencyPair("BTC", "USDT"), 0.5),
         [](std::string path, AnswerFault fault) { bybit_stand_ins().bybit.fault_next(std::move(path), fault); },
         [] { return bybit_stand_ins().bybit.requests(); }, true},
        {ExchangeCredentials::make(exchanges::BinanceLinear, Environment::Mainnet, "factory-key", "factory-secret"),
         "/fapi/v1/order", limit_order(CurrencyPair("BTC", "USDT"), 0.5),
         [](std::string path, AnswerFault fault) { binance_stand_ins().binance.fault_next(std::move(path), fault); },
         [] { return binance_stand_ins().binance.requests(); }, false},
        {ExchangeCredentials::make(exchanges::OkxLinear, Environment::Mainnet, "okx-key", "okx-secret",
                                   "okx-passphrase"),
         "/api/v5/trade/order", limit_order(CurrencyPair("BTC", "USDT"), 0.05),
         [](std::string path, AnswerFault fault) { okx_stand_ins().okx.fault_next(std::move(path), fault); },
         [] { return okx_stand_ins().okx.requests(); }, true},
    };
}

// A deadline the late answer outlasts, long enough for the order to go out on a busy machine.
FactorySettings short_deadlines() {
    FactorySettings settings;
    settings.of(exchanges::BybitLinear).rest.request_timeout = std::chrono::seconds(2);
    settings.of(exchanges::BinanceLinear).rest.request_timeout = std::chrono::seconds(2);
    settings.of(exchanges::OkxLinear).rest.request_timeout = std::chrono::seconds(2);
    return settings;
}

bool used_before(const std::vector<RecordedRequest>& requests, std::size_t upto, std::size_t connection) {
    for (std::size_t i = 0; i < upto; ++i) {
        if (requests[i].connection == connection) return true;
    }
    return false;
}

TEST(OrderFate, AnOrderWhoseAnswerIsLostMayHaveBeenSentAndNamesItsClientOrderId) {
    struct Case {
        const char* what;
        AnswerFault fault;
        bool fresh_connection;
    };
    const Case cases[] = {
        {"dropped unanswered on a reused connection", AnswerFault::Drop, false},
        {"dropped unanswered on a fresh connection", AnswerFault::Drop, true},
        {"answered after the deadline", AnswerFault::Late, false},
        {"answered 502 by a gateway", AnswerFault::BadGateway, false},
        {"answered with a truncated body", AnswerFault::Truncated, false},
        {"answered with a page that is not JSON", AnswerFault::NotJson, false},
    };
    int next_id = 0;
    for (Venue& venue : venues()) {
        SCOPED_TRACE(platform::text::debug(venue.credentials.exchange()));
        // Built once on this cache, a client of the venue loads nothing more: its first request opens a connection.
        auto cache = new_string_cache(100);
        auto warm = run_to_result([&] { return create_rest_client(venue.credentials, cache, short_deadlines()); });
        ASSERT_TRUE(warm) << warm.error().message();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::unique_ptr<UnifiedRestClient> fresh;
            if (c.fresh_connection) {
                auto built =
                    run_to_result([&] { return create_rest_client(venue.credentials, cache, short_deadlines()); });
                ASSERT_TRUE(built) << built.error().message();
                fresh = std::move(*built);
            } else {
                // An answered request leaves a connection in the pool for the order.
                ASSERT_TRUE(
                    run_to_result([&] { return (*warm)->get_open_orders(venue.order.currency_pair, std::nullopt); }));
            }
            const UnifiedRestClient& client = fresh ? *fresh : **warm;
            const std::size_t before = venue.requests().size();
            OrderRequest order = venue.order;
            const std::string id = "fate-" + std::to_string(++next_id);
            order.client_order_id = ClientOrderId(id);
            venue.fault_next(venue.order_path, c.fault);

            auto placed = run_to_result([&] { return client.place_order(order); });

            ASSERT_FALSE(placed.has_value());
            const ExchangeError* error = exchange_error_of(placed.error());
            ASSERT_NE(error, nullptr) << placed.error().to_string();
            EXPECT_EQ(error->kind(), ExchangeErrorKind::MaybeSent) << error->to_string();
            EXPECT_TRUE(error->message.starts_with("Order with client order id \"" + id + "\": ")) << error->message;
            EXPECT_NE(error->message.find("may have been sent: "), std::string::npos) << error->message;
            EXPECT_TRUE(placed.error().to_string().starts_with(
                "An error occurred while calling the exchange's rest API: Type: MaybeSent Message: Order with "));

            const auto requests = venue.requests();
            ASSERT_EQ(requests.size(), before + 1);  // the order, once, and nothing else
            EXPECT_TRUE(requests.back().target.starts_with(venue.order_path)) << requests.back().target;
            EXPECT_EQ(used_before(requests, before, requests.back().connection), !c.fresh_connection);
            if (venue.keeps_orders) {
                auto open =
                    run_to_result([&] { return client.get_open_orders(venue.order.currency_pair, std::nullopt); });
                ASSERT_TRUE(open) << open.error().to_string();
                const bool found =
                    std::ranges::any_of(*open, [&](const UnifiedGetOrder& o) { return o.client_order_id.value == id; });
                EXPECT_TRUE(found) << "the order is found by its client order id";
            }
        }
    }
}

// A refusal says the order was not placed, whatever status it comes with: it keeps its type, code and text and is
// never taken for an order that may have been sent, a 4xx answer whose body does not read included.
TEST(OrderFate, ARefusedPlacementIsNeverMaybeSent) {
    auto& bybit = bybit_stand_ins().bybit;
    auto credentials =
        ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet, "factory-key", "factory-secret");
    auto client = run_to_result([&] { return create_rest_client(credentials, new_string_cache(100)); });
    ASSERT_TRUE(client) << client.error().message();
    const ExchangeErrorType throttled = ExchangeErrorType::rate_limit(std::nullopt);
    const auto refused = [](std::int64_t code, std::string text) {
        return support::BybitFailure{.ret_code = code, .ret_msg = std::move(text)};
    };
    const auto answered = [](unsigned status, std::string body) {
        return support::BybitFailure{.status = status, .raw_body = std::move(body)};
    };
    const std::string page = "<html>\r\n<head><title>403 Forbidden</title></head>\r\n<body>access too frequent</body>";
    struct Case {
        support::BybitFailure answer;
        ExchangeError error;
    };
    const Case cases[] = {
        {refused(110004, "Insufficient wallet balance"),
         ExchangeError::make(ExchangeErrorKind::InsufficientFunds, "Insufficient wallet balance", 110004)},
        {refused(110012, "Insufficient available balance"),
         ExchangeError::make(ExchangeErrorKind::InsufficientFunds, "Insufficient available balance", 110012)},
        {refused(10004, "error sign!"), ExchangeError::make(ExchangeErrorKind::Authentication, "error sign!", 10004)},
        {refused(10001, "params error"),
         ExchangeError::make(ExchangeErrorKind::UnviableParameter, "params error", 10001)},
        {refused(110094, "Order does not meet minimum order value"),
         ExchangeError::make(ExchangeErrorKind::InvalidOrder, "Order does not meet minimum order value", 110094)},
        {refused(110017, "Reduce-only rule not satisfied"),
         ExchangeError::make(ExchangeErrorKind::InvalidOrder, "Reduce-only rule not satisfied", 110017)},
        {answered(403, "access too frequent"), ExchangeError::make(throttled, "access too frequent", std::nullopt)},
        {answered(403, page),
         ExchangeError::make(
             throttled, R"(<html>\r\n<head><title>403 Forbidden</title></head>\r\n<body>access too frequent</body>)",
             std::nullopt)},
        {answered(400, "<html><body>400 Bad Request</body></html>"),
         ExchangeError::make(ExchangeErrorKind::Unknown,
                             "status 400, content: <html><body>400 Bad Request</body></html>", std::nullopt)},
    };
    int next_id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.message);
        OrderRequest order = limit_order(CurrencyPair("BTC", "USDT"), 0.5);
        order.client_order_id = ClientOrderId("refused-" + std::to_string(++next_id));
        bybit.fail_next("/v5/order/create", c.answer);
        const auto before = bybit.requests("/v5/order/create").size();  // the stand-in is shared by every test

        auto placed = run_to_result([&] { return (*client)->place_order(order); });

        ASSERT_FALSE(placed.has_value());
        const ExchangeError* error = exchange_error_of(placed.error());
        ASSERT_NE(error, nullptr) << placed.error().to_string();
        EXPECT_EQ(*error, c.error) << error->to_string();
        EXPECT_EQ(bybit.requests("/v5/order/create").size(), before + 1);  // sent once, never again
    }
}

// An answer in which the exchange says it failed to serve the placement (Bybit's 10000 "Server Timeout", 10016
// "Internal server error.") does not say the order was refused: it may have been made, whether the exchange made it
// (the order then rests, found by its client order id) or not. It is MaybeSent naming that id, with the exchange's code
// and text, and sent once.
TEST(OrderFate, AnOrderTheExchangeFailedToServeMayHaveBeenSentWithTheExchangesCode) {
    auto& bybit = bybit_stand_ins().bybit;
    auto credentials =
        ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet, "factory-key", "factory-secret");
    auto client = run_to_result([&] { return create_rest_client(credentials, new_string_cache(100)); });
    ASSERT_TRUE(client) << client.error().message();
    struct Case {
        std::int64_t code;
        std::string text;
        bool made;  // the exchange made the order, and answered so
    };
    const Case cases[] = {{10000, "Server Timeout", true},
                          {10016, "Internal server error.", true},
                          {10000, "Server Timeout", false},
                          {10016, "Internal server error.", false}};
    int next_id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.made ? ", made" : ", not made"));
        OrderRequest order = limit_order(CurrencyPair("BTC", "USDT"), 0.5);
        const std::string id = "unserved-" + std::to_string(++next_id);
        order.client_order_id = ClientOrderId(id);
        if (c.made) {
            bybit.answer_next(
                "/v5/order/create",
                support::ScriptedResponse{.headers = {{"Content-Type", "application/json"}},
                                          .body = R"({"retCode":)" + std::to_string(c.code) + R"(,"retMsg":")" +
                                                  c.text + R"(","result":{},"retExtInfo":{},"time":1})"});
        } else {
            bybit.fail_next("/v5/order/create", support::BybitFailure{.ret_code = c.code, .ret_msg = c.text});
        }
        const auto before = bybit.requests("/v5/order/create").size();

        auto placed = run_to_result([&] { return (*client)->place_order(order); });

        ASSERT_NO_FATAL_FAILURE(expect_maybe_sent(placed, id, c.text, c.code));
        EXPECT_EQ(bybit.requests("/v5/order/create").size(), before + 1);
        auto open = run_to_result([&] { return (*client)->get_open_orders(order.currency_pair, std::nullopt); });
        ASSERT_TRUE(open) << open.error().to_string();
        EXPECT_EQ(std::ranges::any_of(*open, [&](const UnifiedGetOrder& o) { return o.client_order_id.value == id; }),
                  c.made);
    }
}

// OKX's and KuCoin's failures to serve say neither that the order was placed nor that it was not, whatever the status
// they come with: OKX's 50004 "Endpoint request timeout (does not mean that the request was successful or failed
// ...)" under 200 or 400, its 50001 "Service temporarily unavailable" under 200, KuCoin's 500000 under 200. Each is
// MaybeSent naming the client order id, with the exchange's code and text, sent once.
TEST(OrderFate, OkxAndKucoinFailuresToServeMayHaveBeenSent) {
    const std::string timeout =
        "Endpoint request timeout (does not mean that the request was successful or failed, please check the request "
        "result)";
    struct Case {
        Exchange market;
        unsigned status;
        std::int64_t code;
        std::string text;
    };
    const Case cases[] = {
        {exchanges::OkxLinear, 200, 50004, timeout},
        {exchanges::OkxLinear, 400, 50004, timeout},
        {exchanges::OkxLinear, 200, 50001, "Service temporarily unavailable. Please try again later."},
        {exchanges::KucoinLinear, 200, 500000, "Internal Server Error"},
    };
    int next_id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::text::debug(c.market) + " " + std::to_string(c.status) + " " + std::to_string(c.code));
        const bool okx = c.market == exchanges::OkxLinear;
        auto client = run_to_result(
            [&] { return create_rest_client(factory_stand_ins::account(c.market), new_string_cache(100)); });
        ASSERT_TRUE(client) << client.error().message();
        OrderRequest order =
            okx ? limit_order(CurrencyPair("BTC", "USDT"), 0.05) : limit_order(CurrencyPair("BTC", "USDC"), 0.003);
        if (!okx) order.extra_params = ExtraParams{{"leverage", "2"}};
        const std::string id = "unserved" + std::to_string(++next_id);
        order.client_order_id = ClientOrderId(id);
        const auto sent = [&] {
            return okx ? okx_stand_ins().okx.requests("/api/v5/trade/order").size()
                       : kucoin_stand_ins().kucoin.futures_requests("/api/v1/orders").size();
        };
        if (okx) {
            okx_stand_ins().okx.fail_next("/api/v5/trade/order",
                                          support::OkxFailure{.status = c.status, .code = c.code, .msg = c.text});
        } else {
            kucoin_stand_ins().kucoin.fail_next("/api/v1/orders",
                                                support::KucoinFailure{.status = c.status,
                                                                       .body = R"({"code":")" + std::to_string(c.code) +
                                                                               R"(","msg":")" + c.text + R"("})"});
        }
        const auto before = sent();

        auto placed = run_to_result([&] { return (*client)->place_order(order); });

        ASSERT_NO_FATAL_FAILURE(expect_maybe_sent(placed, id, c.text, c.code));
        EXPECT_EQ(sent(), before + 1);
    }
}

// A batch whose answer is lost names every order it held.
TEST(OrderFate, ABatchWhoseAnswerIsLostNamesEachOrder) {
    auto& bybit = bybit_stand_ins().bybit;
    auto credentials =
        ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet, "factory-key", "factory-secret");
    auto client = run_to_result([&] { return create_rest_client(credentials, new_string_cache(100)); });
    ASSERT_TRUE(client) << client.error().message();
    OrderRequest first = limit_order(CurrencyPair("BTC", "USDT"), 0.5);
    first.client_order_id = ClientOrderId("batch-1");
    OrderRequest second = first;
    second.client_order_id.reset();
    bybit.fault_next("/v5/order/create-batch", AnswerFault::Drop);
    const auto before = bybit.requests("/v5/order/create-batch").size();  // the stand-in is shared by every test

    auto placed = run_to_result([&] { return (*client)->place_batch_order({first, second}); });

    ASSERT_FALSE(placed.has_value());
    EXPECT_TRUE(placed.error().to_string().starts_with(
        "An error occurred while calling the exchange's rest API: Type: MaybeSent Message: Orders with client order "
        "ids \"batch-1\", none: POST request, request_id: "))
        << placed.error().to_string();
    EXPECT_EQ(bybit.requests("/v5/order/create-batch").size(), before + 1);
}

// Where the market client makes the client order id up (KuCoin spot and futures, Gmex), it is decided before the order
// goes out: a lost answer names the id that was sent, and a placed order carries it.
TEST(OrderFate, AClientOrderIdTheMarketMakesUpIsNamedAndReturned) {
    struct Market {
        ExchangeCredentials credentials;
        OrderRequest order;  // without a client order id
        const char* path;
        const char* id_key;  // where the body carries the id
        std::function<void(std::string, AnswerFault)> fault_next;
        std::function<std::vector<RecordedRequest>(std::string_view)> requests;
    };
    const auto kucoin = [](Exchange exchange) {
        return ExchangeCredentials::make(exchange, Environment::Mainnet, "kucoin-key", "kucoin-secret",
                                         "kucoin-passphrase");
    };
    OrderRequest futures_order = limit_order(CurrencyPair("BTC", "USDC"), 0.003);
    futures_order.extra_params = ExtraParams{{"leverage", "2"}};
    std::vector<Market> markets = {
        {kucoin(exchanges::KucoinSpot), limit_order(CurrencyPair("BTC", "USDT"), 0.05), "/api/v1/orders", "clientOid",
         [](std::string path, AnswerFault fault) { kucoin_stand_ins().kucoin.fault_next(std::move(path), fault); },
         [](std::string_view path) { return kucoin_stand_ins().kucoin.requests(path); }},
        {kucoin(exchanges::KucoinLinear), futures_order, "/api/v1/orders", "clientOid",
         nullptr,  // the stand-in's futures host answers every order
         [](std::string_view path) { return kucoin_stand_ins().kucoin.futures_requests(path); }},
        {ExchangeCredentials::make(exchanges::GmexSpot, Environment::Mainnet, "gmex-key", ""),
         limit_order(CurrencyPair("BTC", "USDT"), 0.05), "/api/open/exchange/storeEntrust", "client_order_id",
         [](std::string path, AnswerFault fault) { gmex_stand_ins().gmex.fault_next(std::move(path), fault); },
         [](std::string_view path) { return gmex_stand_ins().gmex.requests(path); }},
    };
    for (Market& market : markets) {
        SCOPED_TRACE(platform::text::debug(market.credentials.exchange()));
        auto client = run_to_result([&] { return create_rest_client(market.credentials, new_string_cache(100)); });
        ASSERT_TRUE(client) << client.error().message();
        const auto sent_id = [&] {
            return support::json_text(support::json_of(market.requests(market.path).back().body), market.id_key);
        };

        std::string id;
        if (market.fault_next) {
            market.fault_next(market.path, AnswerFault::Drop);
            auto lost = run_to_result([&] { return (*client)->place_order(market.order); });
            ASSERT_FALSE(lost);
            id = sent_id();
            ASSERT_FALSE(id.empty());
            EXPECT_NE(lost.error().to_string().find("Order with client order id \"" + id + "\": "), std::string::npos)
                << lost.error().to_string();
        }

        auto placed = run_to_result([&] { return (*client)->place_order(market.order); });
        ASSERT_TRUE(placed) << placed.error().to_string();
        EXPECT_EQ(placed->client_order_id.value, sent_id());
        EXPECT_NE(placed->client_order_id.value, id);  // one id per order

        // The stand-ins are shared by the program's tests: the orders go again.
        for (const std::string& placed_id : {id, placed->client_order_id.value}) {
            if (placed_id.empty()) continue;
            const CancelOrderRequest cancel{market.order.currency_pair, ClientOrderId(placed_id), std::nullopt};
            auto cancelled = run_to_result([&] { return (*client)->cancel_order(cancel); });
            EXPECT_TRUE(cancelled) << cancelled.error().to_string();
        }
    }
}

// A placement answered 2xx with nothing of the order (an empty object, the envelope without its payload, an empty
// order id) may have been placed: MaybeSent, naming the client order id, on every venue whose answers say so.
TEST(OrderFate, APlacementAnsweredWithNothingOfTheOrderMayHaveBeenSent) {
    ASSERT_TRUE(binance_stand_ins().binance.serve_recorded_usdm_bodies());
    ASSERT_TRUE(zoomex_stand_ins().zoomex.serve_recorded_bodies());
    struct Market {
        ExchangeCredentials credentials;
        OrderRequest order;
        std::function<void(std::string)> answer_next;  // with this 200 body
        std::vector<std::string> bodies;
    };
    const auto with_key = [](Exchange exchange, const char* key, const char* secret) {
        return ExchangeCredentials::make(exchange, Environment::Mainnet, key, secret);
    };
    const auto with_passphrase = [](Exchange exchange, const char* prefix) {
        const std::string p(prefix);
        return ExchangeCredentials::make(exchange, Environment::Mainnet, p + "-key", p + "-secret", p + "-passphrase");
    };
    const CurrencyPair btc("BTC", "USDT");
    std::vector<Market> markets = {
        {with_key(exchanges::BinanceLinear, "factory-key", "factory-secret"),
         limit_order(btc, 0.5),
         [](std::string body) { binance_stand_ins().binance.fail_once("POST /fapi/v1/order", 200, std::move(body)); },
         {"{}", ""}},
        {with_passphrase(exchanges::OkxLinear, "okx"),
         limit_order(btc, 0.05),
         [](std::string body) { okx_stand_ins().okx.fail_next("/api/v5/trade/order", {.raw_body = std::move(body)}); },
         {"{}", R"({"code":"0","msg":""})", R"({"code":"0","msg":"","data":[]})"}},
        {with_key(exchanges::GateIoLinear, "gateio-key", "gateio-secret"),
         limit_order(btc, 0.0003),
         [](std::string body) {
             gateio_stand_ins().gateio.fail_next("/api/v4/futures/usdt/orders", {200, std::move(body)});
         },
         {"{}", ""}},
        {with_passphrase(exchanges::KucoinSpot, "kucoin"),
         limit_order(btc, 0.05),
         [](std::string body) { kucoin_stand_ins().kucoin.fail_next("/api/v1/orders", {.body = std::move(body)}); },
         {"{}", R"({"code":"200000"})", R"({"code":"200000","data":{}})",
          R"({"code":"200000","data":{"orderId":""}})"}},
        {with_key(exchanges::ZoomexLinear, "zoomex-key", "zoomex-secret"),
         limit_order(btc, 0.015),
         [](std::string body) {
             zoomex_stand_ins().zoomex.fail_next("POST /private/v1/order/create/usdt",
                                                 support::zoomex_answer(200, std::move(body)));
         },
         {"{}", R"({"ret_code":0,"ret_msg":"OK"})"}},
    };
    int next_id = 0;
    for (Market& market : markets) {
        SCOPED_TRACE(platform::text::debug(market.credentials.exchange()));
        auto client = run_to_result([&] { return create_rest_client(market.credentials, new_string_cache(100)); });
        ASSERT_TRUE(client) << client.error().message();
        for (const std::string& body : market.bodies) {
            SCOPED_TRACE(body);
            OrderRequest order = market.order;
            const std::string id = "t-told-nothing-" + std::to_string(++next_id);
            order.client_order_id = ClientOrderId(id);
            market.answer_next(body);

            auto placed = run_to_result([&] { return (*client)->place_order(order); });

            ASSERT_FALSE(placed.has_value()) << "taken as placed";
            EXPECT_TRUE(placed.error().to_string().starts_with(
                "An error occurred while calling the exchange's rest API: Type: MaybeSent Message: Order with client "
                "order id \"" +
                id + "\": "))
                << placed.error().to_string();
        }
    }
}

}  // namespace
}  // namespace order_fate_test
