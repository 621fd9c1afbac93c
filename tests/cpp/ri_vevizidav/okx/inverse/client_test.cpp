#include "ri_vevizidav/okx/inverse/rest/client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/okx/client_fixture.h"
#include "ri_vevizidav/okx/linear/rest/client.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace inverse_client_test {
namespace {

namespace okx = ri_vevizidav::okx;
using namespace ri_vevizidav::okx::inverse::rest;
using namespace zq_core::domain;
namespace json = platform::json;
using support::OkxFailure;

// Builds an instrument by hand so that a test can choose each limit. The id is fixed and must
// match both the key of the table it is put in and the pair used by order below; fields not set
// here keep their defaults.
okx::models::SymbolInfoResult instrument(double contract_value, double multiplier, double min_size, double max_limit,
                                         double max_market) {
    okx::models::SymbolInfoResult r;
    r.instrument_id = "BTC-USD-SWAP";
    r.contract_value = contract_value;
    r.contract_multiplier = multiplier;
    r.min_size = min_size;
    r.max_limit_size = max_limit;
    r.max_market_size = max_market;
    return r;
}

// A BTC/USD buy at 30000. The price is set for every type, which lets a test show that a market
// entry leaves it out.
OrderRequest order(OrderType type, double quantity) {
    OrderRequest r;
    r.currency_pair = CurrencyPair("BTC", "USD");
    r.side = OrderSide::Buy;
    r.order_type = type;
    r.quantity = quantity;
    r.price = 30000;
    return r;
}

// Folds success and refusal into one text, the entry as JSON or the error message, so that a table
// can hold either as its expected value.
std::string entry_text(const okx::models::InstrumentTable& table, const OrderRequest& request) {
    auto entry = okx::order_entry(table, request, okx::inverse_swap_policy);
    return entry ? json::to_string(json::Value(std::move(*entry))) : entry.error().message();
}

// Whole contracts of the contract value, no multiplier; limit orders up to the limit size, market orders up to the
// market size, every other type refused whatever its size.
TEST(OkxInverseOrderEntry, PlacementSizeAndOrderTypeRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The text for the types refused outright. It names 2.0 contracts (250 / 100, cut to whole
    // ones) although 2 is below the market size of 10: here the type is the reason, not the size.
    const std::string stop_message =
        "The market order quantity(Cont) is invalid: 2.0, market order quantity must "
        "smaller than 10.0";
    struct Case {
        OrderType type;
        double quantity;
        double multiplier;
        std::string expected;  // "sz", or the refusal
    };
    // With a contract value of 100, 250 becomes 2.5 and is cut to 2 contracts. 99 is cut to 0,
    // below the minimum of 1; 5100 becomes 51, above the limit size of 50, and gets the same text.
    // The NaN row matters because every ordered comparison with NaN is false, so a check that only
    // looks for values too small or too large would let it through.
    const std::vector<Case> cases = {
        {OrderType::limit(), 250, 1, "2"},
        {OrderType::limit(), 250, 4, "2"},    // the multiplier counts for amendments only
        {OrderType::limit(), 5000, 1, "50"},  // at the limit size
        {OrderType::limit(), 1000, 1, "10"},  // a limit order may pass the market size
        {OrderType::limit(), 4000, 1, "40"},
        {OrderType::market(), 1000, 1, "10"},  // at the market size
        {OrderType::market(), 1100, 1,
         "The market order quantity(Cont) is invalid: 11.0, market order quantity must smaller than 10.0"},
        {OrderType::limit(), 5100, 1, "The quantity is invalid: 51.0, so quantity must be greater than: 1.0"},
        {OrderType::limit(), 99, 1, "The quantity is invalid: 0.0, so quantity must be greater than: 1.0"},
        {OrderType::limit(), -200, 1, "The quantity is invalid: -2.0, so quantity must be greater than: 1.0"},
        {OrderType::market(), nan, 1, "The quantity is invalid: NaN, so quantity must be greater than: 1.0"},
        {OrderType::stop_limit(Direction::Up, 31000), 250, 1, stop_message},
        {OrderType::stop_market(Direction::Down, 29000), 250, 1, stop_message},
        {OrderType::limit_maker(), 250, 1, stop_message},
        {OrderType::block_trade(), 250, 1, stop_message},
    };
    for (const auto& c : cases) {
        // The contract value is 100, the minimum 1, the limit size 50 and the market size 10.
        // Limit and market size differ on purpose, so that a check against the wrong one is
        // noticed.
        okx::models::InstrumentTable table{{"BTC-USD-SWAP", instrument(100, c.multiplier, 1, 50, 10)}};
        const std::string got = entry_text(table, order(c.type, c.quantity));
        // Every refusal in the table starts with this word and every size with a digit, so the
        // expected text itself tells which check applies.
        if (c.expected.starts_with("The ")) {
            EXPECT_EQ(got, c.expected) << c.quantity;
        } else {
            // The closing quote belongs to the search: without it an expected 2 would also be
            // found in 25.
            EXPECT_NE(got.find("\"sz\":\"" + c.expected + "\""), std::string::npos) << c.quantity << ": " << got;
        }
    }
    // The contract value is the divisor, so zero has to be refused before the number of contracts
    // is worked out.
    okx::models::InstrumentTable zero{{"BTC-USD-SWAP", instrument(0, 1, 1, 50, 10)}};
    EXPECT_EQ(entry_text(zero, order(OrderType::limit(), 250)), "The contract value is invalid: 0.0");
}

TEST(OkxInverseOrderEntry, EntryFieldsAndClientOrderIdRule) {
    // Sizes far above what is ordered, so that only the fields of the entry are under test.
    okx::models::InstrumentTable table{{"BTC-USD-SWAP", instrument(100, 1, 1, 100000, 10000)}};
    OrderRequest reduce = order(OrderType::market(), 250);
    reduce.reduce_only = true;
    reduce.client_order_id = ClientOrderId("abc123");
    // Extras are matched by exact name, so Ccy is dropped while ccy is passed on. The one
    // take-profit price fills both the order price and the trigger price.
    reduce.extra_params = ExtraParams{{"ccy", "BTC"}, {"Ccy", "ETH"}, {"takeProfitPrice", "35000"}};
    // The keys come out in alphabetical order. The market order has no px despite the price in the
    // request, and reduceOnly is the text "true", not a JSON boolean.
    EXPECT_EQ(entry_text(table, reduce),
              R"({"ccy":"BTC","clOrdId":"abc123","instId":"BTC-USD-SWAP","ordType":"market","reduceOnly":"true",)"
              R"("side":"buy","sz":"2","tdMode":"cross","tpOrdPx":"35000","tpTriggerPx":"35000"})");
    // In hedge mode the position side says what an order closes: a buy that only reduces must
    // belong to the short position. So posSide is short and reduceOnly is left out, while
    // post_only replaces the limit type.
    OrderRequest hedged = order(OrderType::limit(), 250);
    hedged.hedge_mode = true;
    hedged.reduce_only = true;
    hedged.post_only = true;
    EXPECT_EQ(entry_text(table, hedged),
              R"({"instId":"BTC-USD-SWAP","ordType":"post_only","posSide":"short","px":"30000","side":"buy",)"
              R"("sz":"2","tdMode":"cross"})");

    const std::string rule = "ClientOrderId can only exists a combination of case-sensitive alphanumerics";
    // One id for each way to break the rule: a hyphen, no characters, 33 characters, and letters
    // outside ASCII.
    for (const std::string& id : std::vector<std::string>{"my-1", "", std::string(33, 'a'), "ünïcode"}) {
        OrderRequest r = order(OrderType::limit(), 250);
        r.client_order_id = ClientOrderId(id);
        EXPECT_TRUE(entry_text(table, r).starts_with(rule)) << id;
    }
    // The longest id allowed, 32 characters, which together with the 33 above pins the limit from
    // both sides.
    OrderRequest longest = order(OrderType::limit(), 250);
    longest.client_order_id = ClientOrderId(std::string(32, 'Z'));
    EXPECT_NE(entry_text(table, longest).find(std::string(32, 'Z')), std::string::npos);
}

// An amendment counts contracts with the multiplier and stays within every size limit, whatever the order type.
TEST(OkxInverseOrderEntry, BatchAmendmentCountsWithTheContractMultiplier) {
    struct Case {
        double quantity, multiplier, max_limit, max_market;
        std::string expected;  // "newSz", or the refusal
    };
    // 250 holds 2 whole contracts of 100, and with a multiplier of 4 the new size is 2 / 4 = 0.5;
    // dividing 250 by 400 would give 0.625. 5000 is 50 contracts, within the limit size of 100 but
    // above the market size of 10, so it is refused. 50 is less than one contract and is refused
    // too.
    const std::vector<Case> cases = {
        {250, 1, 100, 100, "2"},
        {250, 4, 100, 100, "0.5"},
        {10000, 1, 100, 100, "100"},
        {5000, 1, 100, 10,
         "The quantity is invalid: 5000.0, one contract value is: 100.0, so quantity must be greater than: 100.0"},
        {50, 1, 100, 100,
         "The quantity is invalid: 50.0, one contract value is: 100.0, so quantity must be greater than: 100.0"},
    };
    for (const auto& c : cases) {
        // The minimum is 0.1 here and not 1, since otherwise the 0.5 of the second row would be
        // refused.
        okx::models::InstrumentTable table{
            {"BTC-USD-SWAP", instrument(100, c.multiplier, 0.1, c.max_limit, c.max_market)}};
        ReplaceOrderRequest amend;
        amend.currency_pair = CurrencyPair("BTC", "USD");
        amend.quantity = c.quantity;
        // A price of 0 is not taken as absent: it goes out as newPx "0".
        amend.price = 0;
        // This id names the order to change and goes out as clOrdId.
        amend.order_id = ClientOrderId("c1");
        amend.client_order_id = ClientOrderId("not valid!");  // not read by an amendment
        auto entry = okx::amend_entry(table, amend, okx::inverse_swap_policy);
        if (c.expected.starts_with("The ")) {
            ASSERT_FALSE(entry) << c.quantity;
            EXPECT_EQ(entry.error().message(), c.expected);
        } else {
            ASSERT_TRUE(entry) << entry.error().message();
            EXPECT_EQ(json::to_string(json::Value(std::move(*entry))),
                      R"({"clOrdId":"c1","instId":"BTC-USD-SWAP","newPx":"0","newSz":")" + c.expected + "\"}");
        }
    }
}

TEST(OkxInverseModels, InstrumentConversionAndOrderReports) {
    // Loads a recorded list of swaps, so the conversion is checked on the form OKX answers in and
    // not on values made up here.
    KN_LOAD_FIXTURE(text, "okx/v5/public/instruments.swap-inverse.response.json");
    auto instruments = json::from_str<okx::models::Response<okx::models::SymbolInfoResult>>(*text);
    ASSERT_TRUE(instruments) << instruments.error().display();
    auto unified = okx::models::to_unified_symbol_info(instruments->result, exchanges::OkxInverse);
    ASSERT_TRUE(unified);
    struct Expected {
        std::string id;
        CurrencyPair pair;
        int price_precision;
        double min_qty, max_qty;
    };
    // Both maxima stand for 10000 contracts: 10000 × 100 USD for BTC and 10000 × 10 USD for ETH.
    for (const Expected& e : std::vector<Expected>{{"BTC-USD-SWAP", CurrencyPair("BTC", "USD"), 1, 100, 1000000},
                                                   {"ETH-USD-SWAP", CurrencyPair("ETH", "USD"), 2, 10, 100000}}) {
        const UnifiedSymbolInfo& info = unified->at(e.id);
        EXPECT_EQ(info.symbol, e.pair);
        EXPECT_EQ(info.exchange, exchanges::OkxInverse);
        EXPECT_EQ(info.quantity_precision, 0);
        EXPECT_EQ(info.price_precision, e.price_precision);
        EXPECT_DOUBLE_EQ(info.min_qty, e.min_qty);  // minSz × contract value: the quantity an order may place
        EXPECT_DOUBLE_EQ(info.max_qty, e.max_qty);
        // The amounts are the same for both instruments although their contract values differ, so
        // unlike the quantities they are not multiplied by the contract value.
        EXPECT_DOUBLE_EQ(info.max_amount, 10000);
        EXPECT_DOUBLE_EQ(info.min_amount, 1.0);
        // One contract is the smallest order as well as the contract value in USD, which is why
        // the expected minimum quantity can be reused here and for the step.
        EXPECT_EQ(info.quanto_multiplier, e.min_qty);
        // A lot in USD (contract value × lot size), which no count of decimals says: orders are cut to it.
        EXPECT_EQ(info.quantity_step, e.min_qty);
    }

    // Open orders: "ordType" in any letter case, no reduce-only flag, quantities (what filled too) back in the placed
    // unit.
    const okx::models::InstrumentTable table = okx::models::instrument_table(instruments->result);
    struct OpenCase {
        std::string ord_type;
        OrderType type;
        TimeInForce time_in_force;
    };
    // A type that is not known still yields an order, as a limit order with time in force UNKNOWN.
    // Dropping it would hide an order that is open on the exchange.
    for (const OpenCase& c : std::vector<OpenCase>{{"LIMIT", OrderType::limit(), TimeInForce::GTC},
                                                   {"Market", OrderType::market(), TimeInForce::GTC},
                                                   {"POST_ONLY", OrderType::limit(), TimeInForce::PostOnly},
                                                   {"IOC", OrderType::limit(), TimeInForce::IOC},
                                                   {"fok", OrderType::limit(), TimeInForce::FOK},
                                                   // Each documented type as what it is.
                                                   {"optimal_limit_ioc", OrderType::market(), TimeInForce::IOC},
                                                   {"mmp", OrderType::limit(), TimeInForce::GTC},
                                                   {"mmp_and_post_only", OrderType::limit(), TimeInForce::PostOnly},
                                                   {"op_fok", OrderType::limit(), TimeInForce::FOK},
                                                   {"elp", OrderType::limit(), TimeInForce::GTC},
                                                   {"a type added since", OrderType::limit(), TimeInForce::UNKNOWN}}) {
        okx::models::GetOrderResult record;
        record.instrument_id = "BTC-USD-SWAP";
        record.order_type = c.ord_type;
        // 3 contracts of 100 USD must be reported as 300, and the 1 filled as 100.
        record.size = 3;
        record.accumulated_filled_size = 1;
        record.average_price = 60000.0;
        // Set so that the check for false below means something: the flag is present in the record
        // and the report still leaves it out.
        record.reduce_only = true;
        // The table supplies the contract value for the conversion, found through the record's
        // instrument id.
        auto orders =
            okx::models::to_unified_orders({record}, exchanges::OkxInverse, &table, okx::inverse_swap_policy.report);
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].order_type, c.type) << c.ord_type;
        EXPECT_EQ(orders[0].time_in_force, c.time_in_force) << c.ord_type;
        EXPECT_FALSE(orders[0].is_reduce_only);
        EXPECT_EQ(orders[0].quantity, 300.0);
        EXPECT_EQ(orders[0].filled_quantity, 100.0);  // in the placed unit as well
        EXPECT_EQ(orders[0].average_price, 60000.0);
        // The filled value stays empty even though filled quantity and average price are both
        // known; it is not worked out from them.
        EXPECT_EQ(orders[0].filled_value, std::nullopt);
        EXPECT_EQ(orders[0].symbol, "BTC-USD-SWAP");
    }

    OrderRequest request = order(OrderType::limit(), 250);
    request.side = OrderSide::Sell;
    request.reduce_only = true;
    // The answer to a placement holds little more than ids, so pair, side and quantity are taken
    // from the request. The quantity is therefore the 250 asked for and not the 200 that 2
    // contracts amount to, and the symbol is the pair and not the instrument id.
    auto placed = okx::models::to_unified_order(okx::models::CreateOrderResult{"1", "c1", {}, "0", ""}, request,
                                                exchanges::OkxInverse, okx::inverse_swap_policy.report);
    EXPECT_EQ(placed.symbol, "BTC/USD");
    EXPECT_EQ(placed.side, OrderSide::Sell);
    EXPECT_EQ(placed.quantity, 250.0);
    EXPECT_FALSE(placed.is_reduce_only);
}

// The acknowledgements read OKX's per-entry verdict ("sCode", "sMsg") and keep their written keys.
TEST(OkxInverseModels, AcknowledgementsInOkxsFormAndTheirWrittenForm) {
    // Reads a text into the record type and writes it out again. The first argument only carries
    // the type and its value is not used; a text that cannot be read gives the error instead, so
    // refusals can be checked by the same call.
    const auto round_trip = [](auto record_type, const std::string& text) {
        using Record = decltype(record_type);
        auto read = json::from_str<Record>(text);
        return read ? json::to_string(*read) : read.error().display();
    };
    // Keys are renamed on writing, and ts, for which the record has no field, disappears.
    EXPECT_EQ(round_trip(okx::models::CreateOrderResult{},
                         R"({"clOrdId":"c1","ordId":"9","tag":"","ts":"1","sCode":"51008","sMsg":"no"})"),
              R"({"order_id":"9","order_link_id":"c1","tag":"","s_code":"51008","s_msg":"no"})");
    // Fields that are absent but optional are written as null, not left out.
    EXPECT_EQ(round_trip(okx::models::CreateBatchOrderResult{}, R"({"clOrdId":"c1","ordId":"9"})"),
              R"({"order_id":"9","order_link_id":"c1","tag":null,"s_code":null,"s_msg":null})");
    // For a cancellation the verdict is written as code and msg, while a placement writes s_code
    // and s_msg. The next check shows that code and msg are accepted on reading too.
    EXPECT_EQ(round_trip(okx::models::CancelOrderResult{}, R"({"clOrdId":"","ordId":"9","sCode":"0","sMsg":""})"),
              R"({"order_id":"9","order_link_id":"","code":"0","msg":""})");
    EXPECT_EQ(round_trip(okx::models::CancelBatchOrderResult{}, R"({"clOrdId":"","ordId":"9","code":"0","msg":""})"),
              R"({"order_id":"9","order_link_id":"","code":"0","msg":""})");
    EXPECT_EQ(round_trip(okx::models::ReplaceBatchOrderResult{},
                         R"({"clOrdId":"c1","ordId":"9","reqId":"r","sCode":"0","sMsg":""})"),
              R"({"order_id":"9","order_link_id":"c1","request_id":"r","s_code":"0","s_msg":""})");
    // A written form reads back; a field given twice, or missing where it is required, is refused.
    const std::string written = R"({"order_id":"9","order_link_id":"c1","tag":"","s_code":"1","s_msg":"x"})";
    EXPECT_EQ(round_trip(okx::models::CreateOrderResult{}, written), written);
    // code and sCode are two names of one field, so giving both counts as a duplicate even though
    // the values agree.
    EXPECT_NE(round_trip(okx::models::CancelBatchOrderResult{},
                         R"({"clOrdId":"","ordId":"9","code":"0","sCode":"0","msg":""})")
                  .find("duplicate field `code`"),
              std::string::npos);
    EXPECT_NE(
        round_trip(okx::models::ReplaceBatchOrderResult{}, R"({"clOrdId":"c1","ordId":"9","sCode":"0","sMsg":""})")
            .find("missing field `request_id`"),
        std::string::npos);
}

// Adds a maker of valid limit orders to the common client tests; the client type given here is the
// one that build creates by default.
class OkxInverseClientTest : public OkxClientTest<Client> {
protected:
    // Quantity is in USD. A test that places several orders must pass an id for each, since the
    // ids are how it names them later in amendments and cancellations.
    static OrderRequest limit_buy(double qty, std::string base = "BTC", std::string id = "inv1") {
        OrderRequest r = order(OrderType::limit(), qty);
        r.currency_pair = CurrencyPair(std::move(base), "USD");
        r.client_order_id = ClientOrderId(std::move(id));
        return r;
    }
};

// One SWAP list serves both markets: the second client reads it from the cache, and each keeps its own instruments:
// it places, sizes and lists nothing of the other market's (OKX answers both markets' pending orders to "SWAP").
TEST_F(OkxInverseClientTest, SharesTheSwapListWithTheLinearClientAndKeepsItsOwnInstruments) {
    // The result needs some value before the coroutine assigns the real one. Starting with an
    // error means that a coroutine that never ran fails the assertion below.
    Result<ri_vevizidav::okx::linear::rest::Client> linear = std::unexpected(GeneralError("not run"));
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        // Uses the fixture's cache and settings, so this client fills the cache that the inverse
        // client is then built from.
        linear = co_await ri_vevizidav::okx::linear::rest::Client::create(
            cache, "test-key", "planted-secret", "planted-passphrase", std::nullopt, Environment::Mainnet, settings());
    });
    ASSERT_TRUE(linear) << linear.error().message();
    auto inverse = build();
    ASSERT_TRUE(inverse) << inverse.error().message();
    // Two clients and one download: the second was served from the cache.
    EXPECT_EQ(okx.requests("/api/v5/public/instruments").size(), 1u);
    EXPECT_EQ(inverse->client_id(), "okx-inverse_contract");
    EXPECT_EQ(Client::exchange(), exchanges::OkxInverse);

    auto btc = inverse->find_symbol_info(CurrencyPair("BTC", "USD"), ExtraParams{{"any", "thing"}});
    ASSERT_TRUE(btc);
    ASSERT_EQ(btc->size(), 1u);
    EXPECT_EQ(btc->at("BTC-USD-SWAP").symbol, CurrencyPair("BTC", "USD"));
    EXPECT_EQ(btc->at("BTC-USD-SWAP").min_qty, 100.0);
    EXPECT_EQ(inverse->find_symbol_info(CurrencyPair("FOO", "USD")).error().message(),
              "Unable to find symbol info for FOO-USD-SWAP");
    // The debug text has to start like this, which is a prefix test by searching backwards from
    // position 0.
    EXPECT_EQ(platform::text::debug(*inverse).rfind("Client { rest_client: ", 0), 0u);
    // Secret and passphrase both begin with this word, so one search covers them.
    EXPECT_EQ(platform::text::debug(*inverse).find("planted"), std::string::npos);
    // Each client keeps two instruments of the shared list; the checks that follow make sure that
    // they are not the same two.
    for (const auto* table : {&linear->unified_symbol_info(), &inverse->unified_symbol_info()}) {
        EXPECT_EQ(table->size(), 2u);
    }
    EXPECT_FALSE(linear->unified_symbol_info().contains("BTC-USD-SWAP"));
    EXPECT_FALSE(inverse->symbol_info().contains("BTC-USDT-SWAP"));

    // An order of 5 contracts on each market: 0.05 BTC of BTC-USDT-SWAP, 500 USD of BTC-USD-SWAP.
    OrderRequest linear_buy = limit_buy(0.05, "BTC", "lin1");
    linear_buy.currency_pair = CurrencyPair("BTC", "USDT");
    ASSERT_TRUE(run([&] { return linear->place_order(linear_buy); }));
    ASSERT_TRUE(run([&] { return inverse->place_order(limit_buy(500)); }));
    // Brings the open orders of both clients into one form, so that a single loop can check them
    // against their own instrument and quantity.
    struct Listed {
        std::vector<zq_core::domain::UnifiedOrder<okx::models::GetOrderResult>> orders;
        std::string inst_id;
        double quantity;
    };
    // Both orders are open by now, so each client is offered the other market's order as well and
    // has to leave it out.
    auto linear_open = run([&] { return linear->get_open_orders(std::nullopt, std::nullopt); });
    auto inverse_open = run([&] { return inverse->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_TRUE(linear_open && inverse_open);
    for (const Listed& listed :
         {Listed{*linear_open, "BTC-USDT-SWAP", 0.05}, Listed{*inverse_open, "BTC-USD-SWAP", 500}}) {
        ASSERT_EQ(listed.orders.size(), 1u) << listed.inst_id;
        EXPECT_EQ(listed.orders[0].symbol, listed.inst_id);
        EXPECT_DOUBLE_EQ(*listed.orders[0].quantity, listed.quantity);
    }
    // The two clients send the same request, which names no market, so the separation can only
    // come from the filter on the client's side.
    for (const auto& request : okx.requests("/api/v5/trade/orders-pending")) {
        EXPECT_EQ(request.target, "/api/v5/trade/orders-pending?instType=SWAP");
    }

    // The other market's pair is no instrument of this one: refused before sending.
    const std::size_t sent = okx.requests("/api/v5/trade/order").size();
    auto other = run([&] { return linear->place_order(limit_buy(500)); });
    ASSERT_FALSE(other);
    // This kind of error tells a caller that the order cannot exist on the exchange; the unchanged
    // number of requests below backs it up.
    EXPECT_TRUE(is_refused_before_sending(other.error())) << other.error().message();
    EXPECT_EQ(other.error().message(), R"(This currency pair is invalid: CurrencyPair { base: "BTC", quote: "USD" })");
    EXPECT_EQ(okx.requests("/api/v5/trade/order").size(), sent);
    EXPECT_EQ(okx.refused_requests(), 0u);
}

TEST_F(OkxInverseClientTest, PlacesListsAndCancelsOrdersInTheContractValuesUnit) {
    auto client = build();
    ASSERT_TRUE(client);
    // 250 USD is 2.5 contracts and goes out as 2. The placed order reports the 250 of the request,
    // whereas the open order read back later reports 200.
    OrderRequest request = limit_buy(250);
    // The flag has to reach the exchange, as the body below shows, although neither the placed nor
    // the listed order reports it.
    request.reduce_only = true;
    auto placed = run([&] { return client->place_order(request); });
    ASSERT_TRUE(placed) << placed.error().message();
    EXPECT_EQ(placed->exchange, exchanges::OkxInverse);
    EXPECT_EQ(placed->symbol, "BTC/USD");
    EXPECT_EQ(placed->quantity, 250.0);
    EXPECT_FALSE(placed->is_reduce_only);
    EXPECT_EQ(placed->orig.order_link_id, "inv1");
    ASSERT_EQ(okx.requests("/api/v5/trade/order").size(), 1u);
    EXPECT_EQ(okx.requests("/api/v5/trade/order")[0].target, "/api/v5/trade/order");
    EXPECT_EQ(okx.requests("/api/v5/trade/order")[0].body,
              R"({"clOrdId":"inv1","instId":"BTC-USD-SWAP","ordType":"limit","px":"30000","reduceOnly":"true",)"
              R"("side":"buy","sz":"2","tdMode":"cross"})");

    auto open = run([&] { return client->get_open_orders(CurrencyPair("BTC", "USD"), std::nullopt); });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_EQ(open->size(), 1u);
    EXPECT_EQ((*open)[0].symbol, "BTC-USD-SWAP");
    EXPECT_EQ((*open)[0].quantity, 200.0);  // 2 contracts of 100 USD
    EXPECT_FALSE((*open)[0].is_reduce_only);
    EXPECT_EQ(okx.requests("/api/v5/trade/orders-pending")[0].target,
              "/api/v5/trade/orders-pending?instId=BTC-USD-SWAP&instType=SWAP");

    CancelOrderRequest cancel;
    cancel.currency_pair = CurrencyPair("BTC", "USD");
    cancel.order_id = placed->exchange_order_id;
    // An instId among the extras must not redirect the cancellation to another instrument; the
    // body below still names the BTC swap.
    cancel.extra_params = ExtraParams{{"instId", "ETH-USD-SWAP"}};
    auto cancelled = run([&] { return client->cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    EXPECT_EQ(cancelled->client_order_id.value, "inv1");
    EXPECT_EQ(okx.requests("/api/v5/trade/cancel-order")[0].body,
              R"({"instId":"BTC-USD-SWAP","ordId":")" + placed->exchange_order_id.value + "\"}");
    EXPECT_EQ(okx.open_order_count(), 0u);
    EXPECT_EQ(okx.refused_requests(), 0u);
}

// Each batch answered with code 2: the entries done and the one refused, each on its own.
TEST_F(OkxInverseClientTest, BatchesAnsweredWithCodeTwoReportEveryEntry) {
    auto client = build();
    ASSERT_TRUE(client);
    okx.refuse_instrument("ETH-USD-SWAP");
    // The failing order stands between two good ones, so results that were shifted or cut short at
    // the first failure would be noticed. 30 USD of ETH are 3 contracts of 10.
    std::vector<OrderRequest> requests{limit_buy(250, "BTC", "b1"), limit_buy(30, "ETH", "e1"),
                                       limit_buy(1000, "BTC", "b2")};
    auto placed = run([&] { return client->place_batch_order(requests); });
    ASSERT_TRUE(placed) << placed.error().message();
    ASSERT_EQ(placed->size(), 3u);
    // Both entries must hold an order before the lines below reach into them.
    ASSERT_TRUE((*placed)[0] && (*placed)[2]);
    EXPECT_EQ((*placed)[2]->client_order_id.value, "b2");
    // Unlike a single placement, a batch entry is built from the acknowledgement alone, so symbol,
    // quantity and side stay empty.
    EXPECT_FALSE((*placed)[0]->symbol || (*placed)[0]->quantity || (*placed)[0]->side);
    ASSERT_FALSE((*placed)[1]);
    EXPECT_EQ((*placed)[1].error().code, 51008);
    EXPECT_NE(okx.requests("/api/v5/trade/batch-orders")[0].body.find(R"("instId":"ETH-USD-SWAP","ordType")"),
              std::string::npos);

    std::vector<ReplaceOrderRequest> amends(2);
    amends[0].currency_pair = CurrencyPair("BTC", "USD");
    amends[0].order_id = ClientOrderId("b1");
    amends[0].quantity = 500;
    amends[0].price = 29000;
    // A copy with another id: the same change aimed at an order that does not exist, so only the
    // id can explain the different outcome.
    amends[1] = amends[0];
    amends[1].order_id = ExchangeOrderId("404");
    auto amended = run([&] { return client->replace_batch_order(amends); });
    ASSERT_TRUE(amended) << amended.error().message();
    ASSERT_EQ(amended->size(), 2u);
    EXPECT_TRUE((*amended)[0]);
    ASSERT_FALSE((*amended)[1]);
    EXPECT_EQ((*amended)[1].error().code, 51503);
    // 500 USD are 5 contracts. Depending on the kind of id an entry has clOrdId or ordId, and the
    // sorted keys put them at different ends.
    EXPECT_EQ(okx.requests("/api/v5/trade/amend-batch-orders")[0].body,
              R"([{"clOrdId":"b1","instId":"BTC-USD-SWAP","newPx":"29000","newSz":"5"},)"
              R"({"instId":"BTC-USD-SWAP","newPx":"29000","newSz":"5","ordId":"404"}])");

    std::vector<CancelOrderRequest> cancels(2);
    cancels[0].currency_pair = CurrencyPair("BTC", "USD");
    cancels[0].order_id = ClientOrderId("b1");
    cancels[1].currency_pair = CurrencyPair("BTC", "USD");
    cancels[1].order_id = ClientOrderId("gone");
    auto cancelled = run([&] { return client->cancel_batch_order(cancels); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    ASSERT_EQ(cancelled->size(), 2u);
    EXPECT_TRUE((*cancelled)[0]);
    EXPECT_FALSE((*cancelled)[1]);
    // b1 has been cancelled and e1 was never accepted, which leaves b2.
    EXPECT_EQ(okx.open_order_count(), 1u);  // b2
    EXPECT_EQ(okx.refused_requests(), 0u);
}

// Every call here must fail inside the client, whether the operation is not offered or an argument
// is wrong. A single count at the end covers them all.
TEST_F(OkxInverseClientTest, RefusedOperationsSendNothing) {
    auto client = build();
    ASSERT_TRUE(client);
    const std::size_t before = okx.requests().size();
    ReplaceOrderRequest amend;
    amend.currency_pair = CurrencyPair("BTC", "USD");
    amend.quantity = 250;
    EXPECT_EQ(run([&] { return client->replace_order(amend); }).error().message(),
              "OkxInverse does not support replace_order");
    EXPECT_EQ(run([&] { return client->get_order_book_snapshot(std::nullopt, std::nullopt); }).error().message(),
              "OkxInverse does not support get_order_book_snapshot");
    EXPECT_EQ(run([&] { return client->get_open_positions(std::nullopt, std::nullopt); }).error().message(),
              "okx_inverse API does not support get open positions yet!");
    EXPECT_EQ(
        run([&] { return client->cancel_all_orders(CurrencyPair("BTC", "USD"), std::nullopt); }).error().message(),
        "OKX has no [cancel_all_orders]");
    // Valid in all but its type, so the refusal comes from the rule that only limit and market
    // orders are taken.
    OrderRequest stop = limit_buy(250);
    stop.order_type = OrderType::stop_market(Direction::Up, 31000);
    EXPECT_TRUE(run([&] { return client->place_order(stop); })
                    .error()
                    .message()
                    .starts_with("The market order quantity(Cont) is invalid: 2.0"));
    // One invalid entry stops the whole batch before sending, the valid order included. That
    // differs from a refusal by the exchange, which is reported entry by entry.
    std::vector<OrderRequest> batch{limit_buy(250), limit_buy(250, "BTC", "bad id")};
    EXPECT_TRUE(run([&] { return client->place_batch_order(batch); })
                    .error()
                    .message()
                    .starts_with("ClientOrderId can only exists"));
    EXPECT_EQ(run([&] { return client->place_order(limit_buy(250, "XRP")); }).error().message(),
              "This currency pair is invalid: CurrencyPair { base: \"XRP\", quote: \"USD\" }");
    // The limit is checked before sending and 0 lies just below the range.
    EXPECT_EQ(run([&] {
                  return client->get_open_orders(std::nullopt, ExtraParams{{"limit", "0"}});
              })
                  .error()
                  .message(),
              "Invalid limit request params input, must within 1 to 100!");
    EXPECT_EQ(okx.requests().size(), before);
}

// A funding rate takes two requests, first the rate and then the mark price. The test runs the
// good case and then breaks each step in turn; every armed failure applies to one answer only, so
// the order of the steps matters.
TEST_F(OkxInverseClientTest, FundingRateOfTheLoadedInstrumentWithItsMarkPrice) {
    auto client = build();
    ASSERT_TRUE(client);
    auto rate = run([&] { return client->get_funding_rate(CurrencyPair("BTC", "USD")); });
    ASSERT_TRUE(rate) << rate.error().message();
    EXPECT_EQ(rate->exchange, exchanges::OkxInverse);
    EXPECT_EQ(rate->symbol, CurrencyPair("BTC", "USD"));
    EXPECT_EQ(rate->mark_price, 84230.5);
    // Neither of the two answers supplies an index price, so the field stays empty and is not set
    // to 0.
    EXPECT_FALSE(rate->index_price);
    EXPECT_DOUBLE_EQ(rate->funding_rate, 0.0000182221218054);
    EXPECT_EQ(rate->next_funding_time.time_since_epoch(), std::chrono::milliseconds(1743609600000));  // fundingTime
    EXPECT_EQ(okx.requests("/api/v5/public/funding-rate")[0].target, "/api/v5/public/funding-rate?instId=BTC-USD-SWAP");
    EXPECT_EQ(okx.requests("/api/v5/public/mark-price")[0].target,
              "/api/v5/public/mark-price?instId=BTC-USD-SWAP&instType=SWAP");

    // A funding answer without a record ends before the mark price is asked for.
    okx.fail_next("/api/v5/public/funding-rate", OkxFailure{});
    auto empty = run([&] { return client->get_funding_rate(CurrencyPair("BTC", "USD")); });
    ASSERT_FALSE(empty);
    ASSERT_NE(exchange_error(empty.error()), nullptr);
    EXPECT_EQ(exchange_error(empty.error())->kind(), ExchangeErrorKind::ParsingError);
    EXPECT_EQ(exchange_error(empty.error())->message, "Unable to parse mark price data: the answer holds no data");
    // Still the one request of the successful call above, so the failed call stopped after its
    // first step.
    EXPECT_EQ(okx.requests("/api/v5/public/mark-price").size(), 1u);

    // The instrument is looked up by the id in the answer, not by the one asked for. An answer
    // about an instrument that is not loaded is therefore an error and is not reported as BTC/USD.
    okx.fail_next("/api/v5/public/funding-rate",
                  OkxFailure{.data_json = R"([{"instType":"SWAP","instId":"XRP-USD-SWAP","fundingRate":"0.1",)"
                                          R"("fundingTime":"1","nextFundingRate":"","nextFundingTime":""}])"});
    EXPECT_EQ(run([&] { return client->get_funding_rate(CurrencyPair("BTC", "USD")); }).error().message(),
              "cannot find symbol info for symbol: XRP-USD-SWAP");
    // Here the funding answer is good and the second request is refused. The call fails as a
    // whole, with the kind that belongs to the exchange's code, and returns no rate without its
    // mark price.
    okx.fail_next("/api/v5/public/mark-price", OkxFailure{.code = 50011, .msg = "Too Many Requests"});
    auto limited = run([&] { return client->get_funding_rate(CurrencyPair("BTC", "USD")); });
    ASSERT_FALSE(limited);
    EXPECT_EQ(exchange_error(limited.error())->kind(), ExchangeErrorKind::RateLimit);

    // The ccy extra is not passed on: the target below has no query, so the balances are asked for
    // without a currency filter.
    auto balances = run([&] { return client->get_account_balance(std::nullopt, ExtraParams{{"ccy", "ETH"}}); });
    ASSERT_TRUE(balances) << balances.error().message();
    ASSERT_FALSE(balances->empty());
    EXPECT_EQ((*balances)[0].exchange, exchanges::OkxInverse);
    EXPECT_EQ(okx.requests("/api/v5/account/balance")[0].target, "/api/v5/account/balance");
    EXPECT_EQ(okx.refused_requests(), 0u);
}

}  // namespace
}  // namespace inverse_client_test
