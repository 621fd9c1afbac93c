// The spot and spot-margin clients against the OKX stand-in: one instrument list between them, and the order
// operations of the margin market (the spot market shares them; the factory test drives both).

#include <gtest/gtest.h>

#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/okx/client_fixture.h"
#include "ri_vevizidav/okx/spot/rest/client.h"
#include "ri_vevizidav/okx/spotmargin/rest/client.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/unified_order.h"

namespace spot_client_test {
namespace {

using namespace zq_core::domain;
namespace okx = ri_vevizidav::okx;
using SpotClient = okx::spot::rest::Client;
using MarginClient = okx::spotmargin::rest::Client;
using support::OkxFailure;

// Adds to the shared client fixture what concerns the instrument list: the cache key that both
// markets use and a count of the requests made for the list.
class OkxSpotClientTest : public OkxClientTest<SpotClient> {
protected:
    // Built with the same function and the same name as the clients' own key. Were the name
    // changed on one side only, the cache checks below would look at an entry that no client
    // writes.
    const std::string key = *okx::symbol_info_cache_key(okx::ApiType::Spot, Environment::Mainnet,
                                                        okx::EndpointKind::Rest, "spot_symbol_info");

    std::size_t instrument_requests() const { return stand_in.requests("/api/v5/public/instruments").size(); }
};

// Building a client loads the instrument list, so the number of list requests tells whether a
// build used the cache. The order of the builds matters: the first one fills the entry that the
// next one reads.
TEST_F(OkxSpotClientTest, BothMarketsShareOneInstrumentListThroughTheCache) {
    auto spot = build<SpotClient>();
    ASSERT_TRUE(spot) << spot.error().message();
    ASSERT_EQ(instrument_requests(), 1u);
    EXPECT_EQ(stand_in.requests("/api/v5/public/instruments")[0].target, "/api/v5/public/instruments?instType=SPOT");
    // The cache answers on two levels: the outer result says whether the read worked, the inner
    // one whether a value was there. Both are needed before the entry counts as stored.
    ASSERT_TRUE(cache->get(key) && *cache->get(key));

    auto margin = build<MarginClient>();
    ASSERT_TRUE(margin) << margin.error().message();
    EXPECT_EQ(instrument_requests(), 1u);  // read from what the spot client stored
    EXPECT_EQ(spot->client_id(), "okx-spot");
    EXPECT_EQ(margin->client_id(), "okx-spot");
    EXPECT_EQ(SpotClient::exchange(), exchanges::OkxSpot);
    EXPECT_EQ(MarginClient::exchange(), exchanges::OkxSpotMargin);

    // Each lookup offers exactly the instruments its orders are checked against.
    for (const auto* symbols : {&spot->unified_symbol_info(), &margin->unified_symbol_info()}) {
        // The size is asserted before the first element is read, as an empty table has none.
        ASSERT_EQ(symbols->size(), 1u);
        EXPECT_EQ(symbols->begin()->first, "BTC-USDT");
    }
    EXPECT_EQ(spot->symbol_info().size(), 1u);
    EXPECT_EQ(margin->symbol_info().count("BTC-USDT"), 1u);
    auto one = margin->find_symbol_info(CurrencyPair("BTC", "USDT"));
    ASSERT_TRUE(one);
    // The list was fetched by the spot client, yet the entry names the margin market. What the two
    // share is the list itself; the exchange is set by each client in its own conversion.
    EXPECT_EQ(one->at("BTC-USDT").exchange, exchanges::OkxSpotMargin);
    // The lookup respects case, so a pair in lower case is not found and is quoted in the error as
    // it was given.
    EXPECT_EQ(margin->find_symbol_info(CurrencyPair("btc", "usdt")).error().message(),
              "Unable to find symbol info for btc-usdt");

    const std::string shown = platform::text::debug(*margin);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix check.
    EXPECT_EQ(shown.rfind("Client { rest_client: ExchangeClient", 0), 0u);
    EXPECT_EQ(shown.find("planted"), std::string::npos);

    // A cached text that does not read is fetched again and replaced.
    ASSERT_TRUE(cache->set(key, "{not json"));
    // The margin client meets the broken text, which costs the second request. The spot client
    // built next causes no third one, which shows that the good list was written back.
    ASSERT_TRUE(build<MarginClient>());
    EXPECT_EQ(instrument_requests(), 2u);
    ASSERT_TRUE(build<SpotClient>());
    EXPECT_EQ(instrument_requests(), 2u);

    // Testnet is refused before the list is fetched; the count below stays at 2 for both markets.
    EXPECT_EQ(build<SpotClient>(Environment::Testnet).error().message(), "Testnet is not supported on OKX");
    EXPECT_EQ(build<MarginClient>(Environment::Testnet).error().message(), "Testnet is not supported on OKX");
    EXPECT_EQ(instrument_requests(), 2u);
    EXPECT_EQ(stand_in.refused_requests(), 0u);
}

TEST_F(OkxSpotClientTest, AFailedInstrumentRequestBuildsNothingAndStoresNothing) {
    // Affects only the next request on this path. The code arrives in the body, and the client's
    // build has to turn it into an error of its own.
    stand_in.fail_next("/api/v5/public/instruments", OkxFailure{.code = 50011, .msg = "Too Many Requests"});
    auto failed = build<SpotClient>();
    ASSERT_FALSE(failed);
    // The error can hold different types, so the pointer is null when it is not an exchange error;
    // hence the check before it is used.
    const auto* error = failed.error().get_if<ExchangeError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind(), ExchangeErrorKind::RateLimit);
    // Had the refused answer been stored, later clients would have read it in place of a list.
    EXPECT_FALSE(*cache->get(key));
}

TEST_F(OkxSpotClientTest, MarginOrdersFollowTheStandIn) {
    // The capture starts before the first request so that the check at the end covers the log of
    // the whole sequence.
    platform::log::ScopedCapture capture;
    auto client = build<MarginClient>();
    ASSERT_TRUE(client) << client.error().message();
    OrderRequest buy;
    buy.currency_pair = CurrencyPair("BTC", "USDT");
    buy.side = OrderSide::Buy;
    buy.order_type = OrderType::market();
    buy.quantity = 0.001;
    buy.price = 30000;
    buy.reduce_only = true;
    buy.client_order_id = ClientOrderId("m1");
    auto placed = run([&] { return client->place_order(buy); });
    ASSERT_TRUE(placed) << placed.error().message();
    EXPECT_EQ(placed->exchange, exchanges::OkxSpotMargin);
    EXPECT_EQ(placed->symbol, "BTC/USDT");
    EXPECT_EQ(placed->quantity, 0.001);  // the request's, not the quote amount sent
    EXPECT_EQ(placed->is_reduce_only, std::nullopt);
    // A margin market buy is sized in the quote currency: 0.001 BTC at 30000 gives "sz" 30, in
    // USDT. The price is used for this and then not sent. The reduce-only wish of the request is
    // not sent either, which is why the result above reports none.
    EXPECT_EQ(stand_in.requests("/api/v5/trade/order")[0].body,
              R"({"ccy":"USDT","clOrdId":"m1","instId":"BTC-USDT","ordType":"market","quickMgnType":"auto_borrow",)"
              R"("side":"buy","sz":"30","tdMode":"cross"})");

    // OKX types an order of a spot instrument traded on margin MARGIN, a cash one SPOT: each market lists its own.
    auto spot = build<SpotClient>();
    ASSERT_TRUE(spot) << spot.error().message();
    // The copy keeps pair, side, quantity and price. It gets its own client id, by which the two
    // lists below tell the orders apart.
    OrderRequest cash = buy;
    cash.order_type = OrderType::limit();
    cash.client_order_id = ClientOrderId("s1");
    auto cash_placed = run([&] { return spot->place_order(cash); });
    ASSERT_TRUE(cash_placed) << cash_placed.error().message();
    auto open = run([&] { return client->get_open_orders(buy.currency_pair, ExtraParams{{"limit", "100"}}); });
    ASSERT_TRUE(open) << open.error().message();
    // Both orders are open on the same instrument at this point, so a count of one shows that the
    // type in the query separates them.
    ASSERT_EQ(open->size(), 1u);
    EXPECT_EQ((*open)[0].symbol, "BTC-USDT");
    EXPECT_EQ((*open)[0].client_order_id.value, "m1");
    EXPECT_EQ((*open)[0].exchange, exchanges::OkxSpotMargin);
    EXPECT_EQ((*open)[0].order_type, OrderType::market());
    EXPECT_EQ(stand_in.requests("/api/v5/trade/orders-pending")[0].target,
              "/api/v5/trade/orders-pending?instId=BTC-USDT&instType=MARGIN&limit=100");
    auto cash_open = run([&] { return spot->get_open_orders(buy.currency_pair, std::nullopt); });
    ASSERT_TRUE(cash_open) << cash_open.error().message();
    ASSERT_EQ(cash_open->size(), 1u);
    EXPECT_EQ((*cash_open)[0].client_order_id.value, "s1");
    // Without extra parameters no limit is sent. This is the second request on the path, hence
    // index 1.
    EXPECT_EQ(stand_in.requests("/api/v5/trade/orders-pending")[1].target,
              "/api/v5/trade/orders-pending?instId=BTC-USDT&instType=SPOT");
    // Clears the cash order, so that the count of open orders can reach zero once the margin order
    // is cancelled too.
    CancelOrderRequest cancel_cash{buy.currency_pair, ClientOrderId("s1"), std::nullopt};
    ASSERT_TRUE(run([&] { return spot->cancel_order(cancel_cash); }));

    // The cancellation's members travel in the body only.
    CancelOrderRequest cancel{buy.currency_pair, ClientOrderId("m1"), ExtraParams{{"instId", "ETH-USDT"}}};
    auto cancelled = run([&] { return client->cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    EXPECT_EQ(cancelled->exchange_order_id, placed->exchange_order_id);
    const auto cancels = stand_in.requests("/api/v5/trade/cancel-order");
    ASSERT_EQ(cancels.size(), 2u);  // the cash order's, then this one
    EXPECT_EQ(cancels[1].target, "/api/v5/trade/cancel-order");
    // The extra parameter names another instrument, but the pair of the request wins. Otherwise
    // the cancellation could reach an order on ETH-USDT.
    EXPECT_EQ(cancels[1].body, R"({"clOrdId":"m1","instId":"BTC-USDT"})");
    EXPECT_EQ(stand_in.open_order_count(), 0u);

    // OKX's verdict on the single order is the call's error; a code-0 answer without an entry is unreadable.
    auto again = run([&] { return client->cancel_order(cancel); });
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().get_if<ExchangeError>()->code, 51400);
    stand_in.fail_next("/api/v5/trade/order", OkxFailure{});
    auto empty = run([&] { return client->place_order(buy); });
    ASSERT_FALSE(empty);
    const auto* unreadable = empty.error().get_if<ExchangeError>();
    ASSERT_NE(unreadable, nullptr);
    // The order may or may not have been placed when the answer cannot be read, so this kind must
    // stay distinct from a refusal.
    EXPECT_EQ(unreadable->kind(), ExchangeErrorKind::ParsingError);
    EXPECT_TRUE(unreadable->message.starts_with("Unable to parse order: ")) << unreadable->message;

    auto balances = run([&] {
        return client->get_account_balance(std::vector<std::string>{"BTC", "USDT"}, std::nullopt);
    });
    ASSERT_TRUE(balances) << balances.error().message();
    ASSERT_FALSE(balances->empty());
    EXPECT_EQ((*balances)[0].exchange, exchanges::OkxSpotMargin);
    EXPECT_EQ(stand_in.requests("/api/v5/account/balance")[0].target, "/api/v5/account/balance?ccy=BTC,USDT");

    // A batch reports a refused entry beside the placed ones.
    stand_in.refuse_instrument("BTC-USDT");
    // The copy drops the client id, so the entry goes out without one and cannot clash with an
    // earlier order.
    OrderRequest sell = buy;
    sell.side = OrderSide::Sell;
    sell.client_order_id.reset();
    auto batch = run([&] { return client->place_batch_order({sell}); });
    // There are two levels of result: the call succeeds because the batch was answered, while the
    // single entry inside it carries its own error with OKX's code.
    ASSERT_TRUE(batch) << batch.error().message();
    ASSERT_EQ(batch->size(), 1u);
    ASSERT_FALSE((*batch)[0]);
    EXPECT_EQ((*batch)[0].error().code, 51008);
    // The refused order does not count here: it was a well-formed request with a negative verdict.
    EXPECT_EQ(stand_in.refused_requests(), 0u);

    // Each answer is logged under the market's own target; the secret and the passphrase never are.
    EXPECT_EQ(capture->count({.level = platform::log::Level::Debug,
                              .target = "ri_vevizidav::okx::spotmargin::rest::client",
                              .contains = "Raw response from [place_batch_order]: status: 200"}),
              1u);
    // No level or target is given, so this searches everything captured.
    EXPECT_EQ(capture->count({.contains = "planted"}), 0u);
}

// The cases here fail on the client's own checks. The number of requests is taken after the build,
// which itself sends one, and compared again at the end.
TEST_F(OkxSpotClientTest, RefusalsSendNothing) {
    auto client = build<SpotClient>();
    ASSERT_TRUE(client);
    const std::size_t before = stand_in.requests().size();
    platform::log::ScopedCapture capture;
    struct Limit {
        const char* value;
        const char* message;
    };
    // The values fail at two stages. 0 and 101 are read as numbers and then found out of range,
    // while 256 and the empty text already fail in the parse; 256 is the first value that does not
    // fit in eight unsigned bits.
    const Limit limits[] = {
        {"0", "Invalid limit request params input, must within 1 to 50!"},
        {"101", "Invalid limit request params input, must within 1 to 50!"},
        {"256", "Unable to parse limit value: \"256\", error: number too large to fit in target type"},
        {"", "Unable to parse limit value: \"\", error: cannot parse integer from empty string"},
    };
    for (const Limit& limit : limits) {
        auto open = run([&] { return client->get_open_orders(std::nullopt, ExtraParams{{"limit", limit.value}}); });
        ASSERT_FALSE(open) << limit.value;
        EXPECT_EQ(open.error().message(), limit.message);
    }
    CancelOrderRequest no_pair{std::nullopt, ExchangeOrderId("1"), std::nullopt};
    // The first entry is valid on its own. Since one entry lacks a pair the whole batch is refused
    // before anything is sent, so the caller never has to work out which part was cancelled.
    std::vector<CancelOrderRequest> batch{{CurrencyPair("BTC", "USDT"), ExchangeOrderId("1"), std::nullopt}, no_pair};
    EXPECT_EQ(run([&] { return client->cancel_batch_order(batch); }).error().message(), "Currency pair is required");
    EXPECT_EQ(
        run([&] { return client->cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }).error().message(),
        "OKX has no [cancel_all_orders]");
    // The refusal is also logged as a warning with the same text, once and under the spot client's
    // own target.
    EXPECT_EQ(capture->count({.level = platform::log::Level::Warn,
                              .target = "ri_vevizidav::okx::spot::rest::client",
                              .message = "OKX has no [cancel_all_orders]"}),
              1u);
    EXPECT_EQ(stand_in.requests().size(), before);
}

}  // namespace
}  // namespace spot_client_test
