/*
 * Checks the records that pass between the trading code and the exchanges: ids, requests,
 * positions, subscriptions and the text forms of symbol enums, along with a bounded string cache
 * and the chaining of connect callbacks. Debug texts are compared whole, so renaming, adding or
 * reordering a field of a printed record shows up here. Each test builds its own values and shares
 * nothing with the others.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_id.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/subscription_message.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/domain/unified_account.h"

namespace zq_core::domain {
namespace records_test {
namespace {

using platform::text::debug;

// A generated id starts with the last eight hex digits of the bot's UUID, here "7c6d5e4f", which
// ties an order to its bot. The whole id is 8 + 13 + 7 = 28 characters.
TEST(ClientOrderId, GeneratedForm) {
    const auto bot = platform::text::Uuid::parse("01234567-89ab-cdef-0123-9a8b7c6d5e4f").value();
    const ClientOrderId a = ClientOrderId::generate(bot, exchanges::BybitLinear);
    EXPECT_EQ(a.value.substr(0, 8), "7c6d5e4f");
    EXPECT_EQ(a.value.size(), 8u + 13u + 7u);
    // The cast to unsigned char is needed because isalnum is undefined for a negative char. No
    // hyphen may appear in a Bybit id, though Gate.io linear ids open with "t-".
    for (char c : a.value) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << a.value;
    EXPECT_EQ(ClientOrderId::generate(bot, exchanges::GateIoLinear).value.substr(0, 2), "t-");
    // The prefix belongs to the market and not the brand: Gate.io spot margin goes without it.
    EXPECT_NE(ClientOrderId::generate(bot, exchanges::GateIoSpotMargin).value.substr(0, 2), "t-");
    // Two calls with the same bot and exchange must still give different ids.
    EXPECT_NE(ClientOrderId::generate(bot, exchanges::BybitLinear).value, a.value);
}

// An OrderId holds either kind of id. Its plain text drops which kind it was, and the debug form
// keeps it.
TEST(OrderId, TextsAndDebugForms) {
    const OrderId by_exchange = ExchangeOrderId("123");
    const OrderId by_client = ClientOrderId("abc");
    EXPECT_EQ(by_exchange.to_string(), "123");
    EXPECT_EQ(by_client.to_string(), "abc");
    EXPECT_EQ(debug(by_exchange), "Exchange(ExchangeOrderId(\"123\"))");
    EXPECT_EQ(debug(by_client), "Client(ClientOrderId(\"abc\"))");
    // The conversion keeps the text and changes only the kind, so an exchange id "123" comes back
    // as client id "123". It works on a copy, since the original is const.
    EXPECT_EQ(OrderId(by_exchange).into_client_order_id(), ClientOrderId("123"));
}

// The request is filled by position, so a field moved in the struct changes what these values
// mean. Absent optionals print as None, and a whole price keeps its ".0".
TEST(OrderRequest, DebugListsEveryFieldInOrder) {
    OrderRequest request{CurrencyPair("BTC", "USDT"),
                         OrderSide::Buy,
                         OrderType::limit(),
                         TimeInForce::GTC,
                         0.5,
                         std::nullopt,
                         25000.0,
                         false,
                         true,
                         false,
                         std::nullopt};
    EXPECT_EQ(debug(request),
              "OrderRequest { currency_pair: CurrencyPair { base: \"BTC\", quote: \"USDT\" }, side: Buy, order_type: "
              "Limit, time_in_force: GTC, quantity: 0.5, client_order_id: None, price: 25000.0, reduce_only: false, "
              "post_only: true, hedge_mode: false, extra_params: None }");
    CancelOrderRequest cancel{std::nullopt, ClientOrderId("c1"), std::nullopt};
    EXPECT_EQ(
        debug(cancel),
        "CancelOrderRequest { currency_pair: None, order_id: Client(ClientOrderId(\"c1\")), extra_params: None }");
}

// The signed amount is made positive first, so a short of -2 gives a quantity of 2 and a margin of
// 2 * 100 / 4 = 50. A leverage of zero yields infinity, not an error, so a caller has to look for
// it.
TEST(UnifiedPosition, InitialMarginFromMulDiv) {
    const double amount = -2.0;
    UnifiedPosition p;
    p.quantity = std::abs(amount);
    p.entry_price = 100.0;
    p.leverage = 4.0;
    p.initial_margin = mul_div(p.quantity, p.entry_price, p.leverage);
    EXPECT_EQ(p.quantity, 2.0);
    EXPECT_EQ(p.initial_margin, 50.0);
    EXPECT_EQ(mul_div(1.0, 1.0, 0.0), std::numeric_limits<double>::infinity());
}

// A get has two layers: value() unwraps the call's own result, and the optional inside is empty on
// a miss. With room for two, setting "a" again makes "b" the oldest, so "c" pushes out "b". A
// cache of size zero accepts a set but keeps nothing.
TEST(Cache, BoundedAndReplacing) {
    auto cache = new_string_cache(2);
    EXPECT_EQ(cache->get("a").value(), std::nullopt);
    ASSERT_TRUE(cache->set("a", "1"));
    ASSERT_TRUE(cache->set("b", "2"));
    ASSERT_TRUE(cache->set("a", "3"));  // replaces, and a is now the most recent
    ASSERT_TRUE(cache->set("c", "4"));  // evicts b
    EXPECT_EQ(cache->get("a").value(), "3");
    EXPECT_EQ(cache->get("b").value(), std::nullopt);
    EXPECT_EQ(cache->get("c").value(), "4");
    auto empty = new_string_cache(0);
    ASSERT_TRUE(empty->set("a", "1"));
    EXPECT_EQ(empty->get("a").value(), std::nullopt);
}

// Stands in for real connection options, as the chaining needs only an on_connected member. The
// empty lambda makes the default callable, where an empty std::function would throw.
struct FakeReconnectOptions {
    std::function<void()> on_connected = [] {};
};

// Each chaining wraps the callback already there and runs the new one before it: A, then B, gives
// "BA", and adding C gives "CBA". The options are moved in and must be taken back from the return
// value. The log is cleared between runs because the callbacks append to it.
TEST(ChainOnConnect, RunsNewestFirstThenThePrevious) {
    std::string log;
    FakeReconnectOptions options;
    options.on_connected = [&] { log += "A"; };
    options = chain_on_connect(std::move(options), [&] { log += "B"; });
    options.on_connected();
    EXPECT_EQ(log, "BA");
    log.clear();
    options = chain_on_connect(std::move(options), [&] { log += "C"; });
    options.on_connected();
    EXPECT_EQ(log, "CBA");
}

// Parameters print as a map, and an empty map still prints as "{}", so the field never vanishes
// from the text.
TEST(SubscriptionMessage, DebugWithParams) {
    SubscriptionMessage m{"orderbook", CurrencyPair("BTC", "USDT"), {{"depth", "50"}}};
    EXPECT_EQ(debug(m),
              "SubscriptionMessage { topic: \"orderbook\", currency_pair: CurrencyPair { base: \"BTC\", quote: "
              "\"USDT\" }, params: {\"depth\": \"50\"} }");
    m.params.clear();
    EXPECT_NE(debug(m).find("params: {}"), std::string::npos);
}

}  // namespace
}  // namespace records_test
}  // namespace zq_core::domain

namespace zq_core::domain {
namespace records_test {
namespace {

// "c" is read as Call, but the plural "CALLS" is refused, and the level action takes "REMOVE" but
// not "remove". The JSON reader refuses the same option text and names Put and Call as the
// choices.
TEST(SymbolInfoEnums, ReadForms) {
    EXPECT_EQ(option_type_from_text("c"), OptionType::Call);
    EXPECT_EQ(option_type_from_text("CALLS"), std::nullopt);
    EXPECT_EQ(level_action_from_text("REMOVE"), LevelAction::Remove);
    EXPECT_EQ(level_action_from_text("remove"), std::nullopt);
    auto bad = platform::json::from_str<OptionType>("\"CALLS\"");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message(), "unknown variant `CALLS`, expected `Put` or `Call`");

    // The kind an order's "option_type" names, as the letter of an option's name.
    for (const char* call : {"c", "C", "call", "Call", "CALL"}) EXPECT_EQ(option_letter_of_param(call), 'C');
    // Single letters and whole words both give the letter; an empty text or "calls" gives none, so
    // matching is on the whole text and not on its first letter.
    for (const char* put : {"p", "P", "put", "Put"}) EXPECT_EQ(option_letter_of_param(put), 'P');
    for (const char* other : {"x", "", "calls"}) EXPECT_EQ(option_letter_of_param(other), std::nullopt);
}

}  // namespace
}  // namespace records_test
}  // namespace zq_core::domain
