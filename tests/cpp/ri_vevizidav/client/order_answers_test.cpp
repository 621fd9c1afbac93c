// An order answer that does not say what happened is never a success. Over the documented answers of Binance, Bybit
// and OKX (tests/fixtures), each with the member an operation reports replaced by what tells nothing (an empty
// order id, a missing outcome, a 2xx body that is no answer of the venue's): a placement is MaybeSent naming its
// client order id (the order may exist), every other operation a ParsingError.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/market_table.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/okx.h"

namespace order_answers_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

// The documented body with `from` (which it must hold) replaced by `to`.
std::string with(const std::optional<std::string>& body, std::string_view from, std::string_view to) {
    // EXPECT and not ASSERT, because the fatal form returns without a value and this function
    // returns a string. A missing fixture is reported, goes on as an empty text and is reported
    // again by the search below.
    EXPECT_TRUE(body.has_value()) << "fixture missing";
    std::string text = body.value_or("");
    // The first occurrence alone is replaced. Where a fixture repeats a member, the caller passes
    // a pattern long enough to pick the entry it means.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Replacing at npos would throw out_of_range, so a body without the pattern is returned as it
    // was, after the failure has been recorded.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The error of a call, or of entry `entry` of a batch call; none when it succeeded.
template <class T>
std::optional<RestClientError> failure(const std::expected<T, RestClientError>& result) {
    if (!result) return result.error();
    return std::nullopt;
}
// Entries count from 0. An error of the whole call stands for whichever entry was asked about;
// otherwise the entry's own error is returned, or nothing when that entry succeeded.
std::optional<RestClientError> failure(const std::expected<std::vector<BatchOrderResponse>, RestClientError>& result,
                                       std::size_t entry) {
    if (!result) return result.error();
    // A batch result shorter than expected is a failure in itself. The empty return then also
    // makes check() report the case as taken for a success.
    if (entry >= result->size()) {
        ADD_FAILURE() << "no entry " << entry;
        return std::nullopt;
    }
    if (!(*result)[entry]) return (*result)[entry].error();
    return std::nullopt;
}

// One scripted answer, the operation that receives it, and the exact error it must end in. check()
// runs `answer_next` without testing it, so a case that scripts nothing still needs a callable.
struct Case {
    const char* what;
    Exchange market;
    std::function<void()> answer_next;  // scripts the stand-in's next answer
    std::function<std::optional<RestClientError>(const UnifiedRestClient&)> call;
    ExchangeErrorKind kind;
    std::string message;
};

// Runs the cases in order, each with a client of its own. The account is a function of the market
// because one test's cases can span two, such as OkxLinear and OkxSpot. A fatal check ends this
// function, so the cases after it do not run.
void check(const std::vector<Case>& cases, const std::function<ExchangeCredentials(Exchange)>& account) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto client = run([&] { return create_rest_client(account(c.market), new_string_cache(100)); });
        ASSERT_TRUE(client) << client.error().message();
        // Scripted once the client exists, so that a request made while building it cannot use up
        // the answer meant for the operation.
        c.answer_next();
        const auto error = c.call(**client);
        ASSERT_TRUE(error.has_value()) << "taken as a success";
        // The error is unwrapped in two steps, and either can give null: first the exchange side
        // of the REST error, then the ExchangeError within it. A transport failure, for one, must
        // not pass for the error expected here.
        const GeneralError* general = error->exchange();
        ASSERT_NE(general, nullptr) << error->to_string();
        const ExchangeError* exchange_error = general->get_if<ExchangeError>();
        ASSERT_NE(exchange_error, nullptr) << error->to_string();
        EXPECT_EQ(exchange_error->kind(), c.kind) << exchange_error->to_string();
        // The whole message is compared, so a placement that lost its client order id, or an
        // amendment that gained such a prefix, fails here even when the kind is right.
        EXPECT_EQ(exchange_error->message, c.message);
    }
}

// The quantity is left to the caller, as the venues' cases differ: 0.05 on OKX, 0.5 on Bybit and
// Binance. The client order id is what a MaybeSent message must repeat.
OrderRequest order(double quantity, const char* client_order_id) {
    return factory_test::limit_order(CurrencyPair("BTC", "USDT"), quantity, 30000, ClientOrderId(client_order_id));
}

// Defined ahead of the cancellation, which copies it: constants at namespace scope in one source
// file are initialized in the order they are written.
const CurrencyPair btc_usdt("BTC", "USDT");
// Carries the order id that OKX's recorded cancellation answers with, the one its case blanks out.
const CancelOrderRequest cancellation{btc_usdt, ExchangeOrderId("12345689"), std::nullopt};
// The whole message of an amendment or a cancellation, and the tail of a placement's message.
const std::string unnamed = "Unable to parse order: the answer names no exchange order id";

// The amendment of an order named by its exchange id, which the answer must then name.
ReplaceOrderRequest amendment(double quantity) {
    // The helper names the order by a client id; the next line overwrites that with an exchange
    // id, which is why the client id here reads "unused".
    ReplaceOrderRequest amend = factory_test::amendment(btc_usdt, ClientOrderId("unused"), quantity, 30000);
    amend.order_id = ExchangeOrderId("12344");
    return amend;
}
// Stands between the order's name and the reason. For "okx-1" the full text is: Order with client
// order id "okx-1": the order may have been sent: Unable to parse order: the answer names no
// exchange order id.
const std::string may_have_been_sent = "the order may have been sent: ";

TEST(OrderAnswers, OkxAnswersThatNameNoOrder) {
    auto& okx = okx_stand_ins().okx;
    const auto fixture = [](const char* path) { return support::read_fixture(std::string("okx/v5/") + path); };
    const auto next = [&okx](const char* path, std::string body) {
        return [&okx, path, body] { okx.fail_next(path, support::OkxFailure{.raw_body = body}); };
    };
    // The altered bodies are made while this list is built, before the first client exists, so a
    // missing fixture or pattern is reported without the trace of its case.
    const std::vector<Case> cases = {
        {"a placement acknowledged with an empty \"ordId\"", exchanges::OkxLinear,
         next("/api/v5/trade/order", with(fixture("trade/order.response.json"), R"("312269865356374016")", R"("")")),
         [](const UnifiedRestClient& c) { return failure(run([&] { return c.place_order(order(0.05, "okx-1")); })); },
         ExchangeErrorKind::MaybeSent, "Order with client order id \"okx-1\": " + may_have_been_sent + unnamed},
        {"an amendment acknowledged with an empty \"ordId\"", exchanges::OkxLinear,
         next("/api/v5/trade/amend-order", with(fixture("trade/amend-order.response.json"), R"("12344")", R"("")")),
         [](const UnifiedRestClient& c) { return failure(run([&] { return c.replace_order(amendment(0.05)); })); },
         ExchangeErrorKind::ParsingError, unnamed},
        {"a cancellation acknowledged with an empty \"ordId\"", exchanges::OkxLinear,
         next("/api/v5/trade/cancel-order",
              with(fixture("trade/cancel-order.response.json"), R"("12345689")", R"("")")),
         [](const UnifiedRestClient& c) { return failure(run([&] { return c.cancel_order(cancellation); })); },
         ExchangeErrorKind::ParsingError, unnamed},
        {"a placement acknowledged with a verdict that does not read", exchanges::OkxLinear,
         next("/api/v5/trade/order", with(fixture("trade/order.response.json"), R"("sCode": "0")", R"("sCode": "x")")),
         [](const UnifiedRestClient& c) { return failure(run([&] { return c.place_order(order(0.05, "okx-7")); })); },
         ExchangeErrorKind::MaybeSent,
         "Order with client order id \"okx-7\": " + may_have_been_sent +
             "Unable to parse order: unreadable sCode \"x\""},
        {"a batch entry acknowledged with an empty \"ordId\"", exchanges::OkxLinear,
         next("/api/v5/trade/batch-orders", with(fixture("trade/batch-orders.response.json"), R"("12344")", R"("")")),
         [](const UnifiedRestClient& c) {
             // The id "12344" belongs to the second entry of the recorded batch, so index 1 is
             // examined and the message must name "okx-4" and not "okx-3".
             return failure(run([&] { return c.place_batch_order({order(0.05, "okx-3"), order(0.05, "okx-4")}); }), 1);
         },
         ExchangeErrorKind::MaybeSent, "Order with client order id \"okx-4\": " + may_have_been_sent + unnamed},
        {"a batch answer without the second order's entry", exchanges::OkxLinear,
         next("/api/v5/trade/batch-orders", with(fixture("trade/batch-orders.response.json"), R"(,
        {
            "clOrdId":"oktswap7",
            "ordId":"12344",
            "tag":"",
            "ts":"1695190491421",
            "sCode":"0",
            "sMsg":"",
            "subCode": ""
        })",
                                                 "")),
         [](const UnifiedRestClient& c) {
             // The removed text begins with the comma before the second entry, which leaves valid
             // JSON holding one entry for two orders. The order left without an entry must still
             // come back as an error, naming "okx-6".
             return failure(run([&] { return c.place_batch_order({order(0.05, "okx-5"), order(0.05, "okx-6")}); }), 1);
         },
         ExchangeErrorKind::MaybeSent,
         "Order with client order id \"okx-6\": " + may_have_been_sent +
             "Unable to parse order: the answer states no outcome for this order"},
        {"an open order with an empty \"ordId\"", exchanges::OkxSpot,
         next("/api/v5/trade/orders-pending", with(fixture("trade/orders-pending.response.json"),
                                                   R"("ordId": "1752588852617379840")", R"("ordId": "")")),
         [](const UnifiedRestClient& c) {
             // A listing places nothing, so its failure is a plain ParsingError. One order without
             // an id fails the listing as a whole and is not skipped.
             return failure(run([&] { return c.get_open_orders(btc_usdt, std::nullopt); }));
         },
         ExchangeErrorKind::ParsingError, "Unable to parse open orders: an order names no exchange order id"},
    };
    check(cases, [](Exchange market) {
        return ExchangeCredentials::make(market, Environment::Mainnet, "okx-key", "okx-secret", "okx-passphrase");
    });
}

// OKX's code 2 says some orders of a batch were done; an answer whose entries do not all carry their verdict does not
// say which, so none may be taken as refused (or placed): the batch may have been placed, each order named.
TEST(OrderAnswers, OkxPartlyDoneBatchWithoutEveryVerdict) {
    auto& okx = okx_stand_ins().okx;
    // Built here and not through check(), because this test expects an error of the whole call and
    // pins the beginning of its text, not all of it.
    auto client = run([&] {
        return create_rest_client(ExchangeCredentials::make(exchanges::OkxLinear, Environment::Mainnet, "okx-key",
                                                            "okx-secret", "okx-passphrase"),
                                  new_string_cache(100));
    });
    ASSERT_TRUE(client) << client.error().message();
    // The first entry carries sCode "0" and an order id, the second has a message but no sCode.
    // The call must fail as a whole even though "okx-8", read alone, looks placed.
    okx.fail_next("/api/v5/trade/batch-orders",
                  support::OkxFailure{.raw_body = R"({"code":"2","msg":"Batch operation partially succeeded","data":[)"
                                                  R"({"clOrdId":"okx-8","ordId":"12345","sCode":"0","sMsg":""},)"
                                                  R"({"clOrdId":"okx-9","ordId":"","sMsg":"refused?"}]})"});

    auto placed = run([&] { return (*client)->place_batch_order({order(0.05, "okx-8"), order(0.05, "okx-9")}); });

    // Fatal, because error() may not be called on a result that holds a value.
    ASSERT_FALSE(placed) << "taken as answered per entry";
    // The message must name both ids in the order they were sent. The text after them is left
    // open.
    EXPECT_TRUE(placed.error().to_string().starts_with(
        "An error occurred while calling the exchange's rest API: Type: MaybeSent Message: Orders with client order "
        "ids \"okx-8\", \"okx-9\": "))
        << placed.error().to_string();
}

TEST(OrderAnswers, BybitAnswersThatNameNoOrderOrStateNoOutcome) {
    auto& bybit = bybit_stand_ins().bybit;
    const auto fixture = [](const char* path) { return support::read_fixture(std::string("bybit/v5/order/") + path); };
    const auto next = [&bybit](const char* path, std::string body) {
        return [&bybit, path, body] { bybit.fail_next(path, support::BybitFailure{.raw_body = body}); };
    };
    // The message counts entries from 1 while failure() counts from 0, so index 0 goes with "1"
    // and index 1 with "2" in the cases below.
    const std::string no_outcome = "Unable to parse order: retExtInfo states no outcome for entry ";
    const std::vector<Case> cases = {
        {"a placement answered with an empty \"orderId\"", exchanges::BybitLinear,
         next("/v5/order/create", with(fixture("create.response.json"), R"("1321003749386327552")", R"("")")),
         [](const UnifiedRestClient& c) { return failure(run([&] { return c.place_order(order(0.5, "bybit-1")); })); },
         ExchangeErrorKind::MaybeSent, "Order with client order id \"bybit-1\": " + may_have_been_sent + unnamed},
        {"an amendment answered with an empty \"orderId\"", exchanges::BybitLinear,
         next("/v5/order/amend", with(fixture("amend.response.json"),
                                      R"("orderId": "c6f055d9-7f21-4079-913d-e6523a9cfffa")", R"("orderId": "")")),
         [](const UnifiedRestClient& c) { return failure(run([&] { return c.replace_order(amendment(0.5)); })); },
         ExchangeErrorKind::ParsingError, unnamed},
        {"a cancellation answered with an empty \"orderId\"", exchanges::BybitLinear,
         next("/v5/order/cancel", with(fixture("cancel.response.json"),
                                       R"("orderId": "c6f055d9-7f21-4079-913d-e6523a9cfffa")", R"("orderId": "")")),
         [](const UnifiedRestClient& c) { return failure(run([&] { return c.cancel_order(cancellation); })); },
         ExchangeErrorKind::ParsingError, unnamed},
        {"a batch placement whose retExtInfo states no outcome", exchanges::BybitLinear,
         next("/v5/order/create-batch", with(fixture("create-batch.response.json"), R"("retExtInfo": {
        "list": [
            {
                "code": 0,
                "msg": "OK"
            },
            {
                "code": 0,
                "msg": "OK"
            }
        ]
    })",
                                             R"("retExtInfo": {})")),
         [](const UnifiedRestClient& c) {
             // The whole outcome list is gone, so neither order has a verdict although the
             // envelope is a success. The first entry is examined, hence "bybit-3" and entry 1.
             return failure(run([&] {
                                return c.place_batch_order({order(0.5, "bybit-3"), order(0.5, "bybit-4")});
                            }),
                            0);
         },
         ExchangeErrorKind::MaybeSent,
         "Order with client order id \"bybit-3\": " + may_have_been_sent + no_outcome + "1"},
        {"a batch placement whose retExtInfo code for an entry does not read", exchanges::BybitLinear,
         next("/v5/order/create-batch", with(fixture("create-batch.response.json"), R"("code": 0,
                "msg": "OK"
            }
        ])",
                                             R"("code": true,
                "msg": "OK"
            }
        ])")),
         [](const UnifiedRestClient& c) {
             // The pattern runs on to the bracket that closes the list, so it matches the last
             // entry and not the first, whose brace is followed by a comma. Its code becomes
             // `true`, which is not a number, and counts as no outcome for entry 2.
             return failure(run([&] {
                                return c.place_batch_order({order(0.5, "bybit-5"), order(0.5, "bybit-6")});
                            }),
                            1);
         },
         ExchangeErrorKind::MaybeSent,
         "Order with client order id \"bybit-6\": " + may_have_been_sent + no_outcome + "2"},
        {"a batch cancellation whose retExtInfo lacks the second entry", exchanges::BybitLinear,
         next("/v5/order/cancel-batch", with(fixture("cancel-batch.response.json"), R"(,
            {
                "code": 170213,
                "msg": "Order does not exist."
            })",
                                             "")),
         [](const UnifiedRestClient& c) {
             // The same cancellation is sent twice because the verdicts go by position. With the
             // second one cut out, entry 2 has no outcome; a cancellation is not a placement, so
             // the message has no order's name in front.
             return failure(run([&] { return c.cancel_batch_order({cancellation, cancellation}); }), 1);
         },
         ExchangeErrorKind::ParsingError, no_outcome + "2"},
        {"an open order with an empty \"orderId\"", exchanges::BybitLinear,
         next("/v5/order/realtime", with(fixture("realtime.response.json"),
                                         R"("orderId": "fd4300ae-7847-404e-b947-b46980a4d140")", R"("orderId": "")")),
         [](const UnifiedRestClient& c) {
             return failure(run([&] { return c.get_open_orders(btc_usdt, std::nullopt); }));
         },
         ExchangeErrorKind::ParsingError, "Unable to parse open orders: an order names no exchange order id"},
    };
    check(cases, [](Exchange market) {
        return ExchangeCredentials::make(market, Environment::Mainnet, "factory-key", "factory-secret");
    });
}

TEST(OrderAnswers, BinanceAnswersThatSayNothingOfTheOrders) {
    auto& binance = binance_stand_ins().binance;
    // Both sets of bodies are loaded, as the cases below run on the futures market and on the spot
    // market.
    ASSERT_TRUE(binance.serve_recorded_usdm_bodies());
    ASSERT_TRUE(binance.serve_recorded_spot_bodies());
    const auto next = [&binance](const char* route, std::string body) {
        return [&binance, route, body] { binance.fail_once(route, 200, body); };
    };
    // Shared by the first three cases, whose expected positions follow from the bodies: the page
    // fails at its first character (column 1), "{}" after its two characters (column 2), the empty
    // body at column 0.
    const auto cancel_all = [](const UnifiedRestClient& c) {
        return failure(run([&] { return c.cancel_all_orders({btc_usdt, std::nullopt}); }));
    };
    const std::vector<Case> cases = {
        {"a futures cancel-all answered by a proxy's page", exchanges::BinanceLinear,
         next("DELETE /fapi/v1/allOpenOrders", "<html>busy</html>"), cancel_all, ExchangeErrorKind::ParsingError,
         "Unable to parse cancel all order: expected value at line 1 column 1"},
        {"a futures cancel-all answered with an empty object", exchanges::BinanceLinear,
         next("DELETE /fapi/v1/allOpenOrders", "{}"), cancel_all, ExchangeErrorKind::ParsingError,
         "Unable to parse cancel all order: missing field `code` at line 1 column 2"},
        {"a spot cancel-all answered with an empty body", exchanges::BinanceSpot, next("DELETE /api/v3/openOrders", ""),
         cancel_all, ExchangeErrorKind::ParsingError,
         "Unable to parse cancel all order: EOF while parsing a value at line 1 column 0"},
        {"a batch answer without the third order's entry", exchanges::BinanceLinear, [] {},
         [](const UnifiedRestClient& c) {
             // This case scripts no answer and relies on the recorded batch body, which has no
             // entry for a third order. Three orders go out, and index 2 must come back as
             // MaybeSent naming "bn-3".
             return failure(
                 run([&] {
                     return c.place_batch_order({order(0.5, "bn-1"), order(0.5, "bn-2"), order(0.5, "bn-3")});
                 }),
                 2);
         },
         ExchangeErrorKind::MaybeSent,
         "Order with client order id \"bn-3\": " + may_have_been_sent +
             "Unable to parse order: the answer states no outcome for this order"},
    };
    // The futures and spot cases use the same key and secret; the market alone differs.
    check(cases, [](Exchange market) {
        return ExchangeCredentials::make(market, Environment::Mainnet, "factory-key", "factory-secret");
    });
}

}  // namespace
}  // namespace order_answers_test
