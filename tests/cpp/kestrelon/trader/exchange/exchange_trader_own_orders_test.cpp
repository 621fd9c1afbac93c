// A copy-trading follower's trader books only the orders it placed, wherever an update of another reaches it: its
// stream does not deliver one, and `handle_order_update`, handed one directly, books nothing of it; an order it sent is
// its own whatever its placement's answer said.

#include "exchange_trader_fixture.h"

namespace kestrelon::trader::exchange_trader_test {
namespace trader_exchange_trader_own_orders_test {
namespace {

using zq_core::domain::OrderRequest;

const CurrencyPair kBtc("BTC", "USDT");

// A limit buy of 0.5 BTC/USDT at 27000 under client order id `client_id`.
OrderRequest limit_buy(std::string client_id) {
    OrderRequest request;
    request.currency_pair = kBtc;
    request.order_type = OrderType::limit();
    request.quantity = 0.5;
    request.price = 27000;
    request.client_order_id = zq_core::domain::ClientOrderId(std::move(client_id));
    return request;
}

TEST_F(ExchangeTraderTest, AFollowersTraderBooksTheOrdersItSentWhateverTheirAnswerAndNothingOfAnyOther) {
    // An update of the follower's account: order `exchange_id` under client order id `client` (none for one placed
    // by hand), a limit of 0.5 BTC/USDT with `filled` filled.
    const auto account_order = [](std::string exchange_id, std::string client, OrderStatus status, double filled) {
        UnifiedOrderUpdate update = order_in(std::move(exchange_id), status, filled);
        update.client_order_id = std::move(client);
        return update;
    };
    auto trader = built(follower_params("auth0|user0"));
    ASSERT_TRUE(trader);
    auto trades = run(trader->subscribe_trade());
    ASSERT_TRUE(trades.has_value());

    // The account's other orders, in every state that books a trade and in those that do not.
    const std::vector<UnifiedOrderUpdate> others = {
        account_order("ex-hand", "", OrderStatus::Filled, 0.5),
        account_order("ex-other-1", "other-1", OrderStatus::Created, 0),
        account_order("ex-other-1", "other-1", OrderStatus::PartiallyFilled, 0.2),
        account_order("ex-other-1", "other-1", OrderStatus::Filled, 0.5),
        account_order("ex-other-2", "other-2", OrderStatus::PartiallyFilledCancelled, 0.3),
    };
    const std::string rule =
        "an update handed to a follower's trader of an order the follower did not place books nothing";
    for (const auto& other : others) {
        SCOPED_TRACE(other.exchange_order_id + " " + platform::text::debug(other.status));
        EXPECT_FALSE(trader->books_order(other.client_order_id, other.exchange_order_id, other.exit_of)) << rule;
        ASSERT_TRUE(run(trader->handle_order_update(other)).has_value());
        auto position = trader->position(kBtc);
        ASSERT_TRUE(position.has_value());
        EXPECT_EQ(position->long_.quantity, 0) << rule;
        EXPECT_EQ(trades->len(), 0u) << rule;
    }
    const auto history = trader->state().trades.find(kBtc);
    EXPECT_TRUE(history == trader->state().trades.end() || history->second.size() == 0) << rule;

    // Its own order's fill, handed alike, is booked; so is one of an order whose placement was refused: a fill under
    // the client order id it went out with is the follower's, whatever the placement's answer said (the exchange may
    // have answered so for an order it made).
    ASSERT_TRUE(run(trader->place_order(limit_buy("client-own"))).has_value());
    fakes->refuse_next_request = GeneralError("Response has an error Unknown, on exchange_account_id bybit-linear_v5");
    ASSERT_FALSE(run(trader->place_order(limit_buy("client-refused"))).has_value());
    double held = 0;
    for (const auto& [exchange_id, client_id] : {std::pair{"ex-1", "client-own"}, {"ex-2", "client-refused"}}) {
        SCOPED_TRACE(client_id);
        ASSERT_TRUE(trader->books_order(client_id, exchange_id, std::nullopt));
        ASSERT_TRUE(run(trader->handle_order_update(account_order(exchange_id, client_id, OrderStatus::Filled, 0.5)))
                        .has_value());
        auto trade = next_of(*trades);
        ASSERT_TRUE(trade.has_value());
        EXPECT_EQ(trade->quantity, 0.5);
        held += 0.5;
        auto position = trader->position(kBtc);
        ASSERT_TRUE(position.has_value());
        EXPECT_EQ(position->long_.quantity, held);
    }
    run(trader->close());
}

// What fails as a follower's trader is made or opens its stream is said naming the follower, as its other lines are.
TEST_F(ExchangeTraderTest, TheErrorsOfAFollowersTradersStartNameTheFollower) {
    fakes->refuse_client = GeneralError("BitmartSpot has no REST client yet");
    ASSERT_FALSE(build(follower_params("auth0|user0")).has_value());
    EXPECT_TRUE(capture->logged({.level = Level::Error,
                                 .message = "[follower \"auth0|user0\"] Failed creating an exchange rest client: "
                                            "BitmartSpot has no REST client yet"}))
        << capture->report();
    fakes->refuse_client.reset();
    auto trader = built(follower_params("auth0|user0"));
    ASSERT_TRUE(trader);
    fakes->refuse_next_request = GeneralError("open orders unavailable");
    ASSERT_FALSE(run(trader->subscribe_order_update()).has_value());
    EXPECT_TRUE(capture->logged({.level = Level::Error,
                                 .message = "[follower \"auth0|user0\"] Failed to read the open orders of BTC/USDT as "
                                            "the order stream opened: An error occurred while calling the exchange's "
                                            "rest API: open orders unavailable"}))
        << capture->report();
    run(trader->close());
}

}  // namespace
}  // namespace trader_exchange_trader_own_orders_test
}  // namespace kestrelon::trader::exchange_trader_test
