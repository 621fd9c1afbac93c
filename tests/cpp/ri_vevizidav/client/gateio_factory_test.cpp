// The factory's Gate.io markets: every unified operation of each market through create_rest_client, a row per
// market, and the symbol information the local trader loads.

#include <algorithm>

#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/market_table.h"
#include "support/gateio_stand_in.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/gateio.h"

namespace gateio_factory_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

// The same key and secret serve every Gate.io market, so the tests choose a market by its Exchange
// value alone.
ExchangeCredentials account(Exchange exchange) {
    return ExchangeCredentials::make(exchange, Environment::Mainnet, "gateio-key", "gateio-secret");
}

// Stands before the errors of calls that fail at the exchange and of operations a market does not
// offer. Refused order terms begin with the other text instead, so the two constants also tell
// which way a call failed.
const std::string prefix = "An error occurred while calling the exchange's rest API: ";
// What a refusal of the order's terms, made before anything is sent, begins with.
const std::string before_sending = "Refused before sending: ";

// Follows one order through its life on the linear market: placed, amended, found among the open
// orders and cancelled. The trigger order, the batch, the reads and the refused operations come
// after it, and the later steps rely on the ids and the state left by the earlier ones.
TEST(GateIoFactory, EveryUnifiedOperationOfEveryMarketReachesTheStandIn) {
    auto& gate = gateio_stand_ins().gateio;
    const auto bad_before = gate.refused_requests();
    factory_test::walk_markets({
        {account(exchanges::GateIoLinear),
         new_string_cache(100),
         "gateio-linear_contract",
         {},
         [&](const UnifiedRestClient& c) {
             EXPECT_EQ(run([&] { return c.base_url(); }), "fx-api.gateio.ws");
             OrderRequest order;
             order.currency_pair = CurrencyPair("BTC", "USDT");
             order.order_type = OrderType::limit();
             // Three times the smallest quantity of this contract, which is 0.0001 in the symbol
             // information checked further down.
             order.quantity = 0.0003;
             order.price = 27000;
             order.client_order_id = ClientOrderId("t-f1");
             auto placed = run([&] { return c.place_order(order); });
             // A failed ASSERT leaves just this lambda, which is enough to keep the lines below
             // from reading a result that is not there.
             ASSERT_TRUE(placed) << placed.error().to_string();
             EXPECT_EQ(placed->exchange, exchanges::GateIoLinear);
             // The client order id has to come back as it was given, in the member where this
             // exchange carries it.
             EXPECT_EQ(*placed->orig.find("text")->if_string(), "t-f1");
             // Taken from the answer and used for both the amendment and the cancellation, so
             // these reach the order that was really placed.
             const std::string id = placed->exchange_order_id.value;

             ReplaceOrderRequest amend;
             amend.currency_pair = order.currency_pair;
             // Quantity and price both change, from 0.0003 to 0.0005 and from 27000 to 27100, so
             // the list of open orders can show that each of them arrived.
             amend.quantity = 0.0005;
             amend.price = 27100;
             amend.order_id = ExchangeOrderId(id);
             auto amended = run([&] { return c.replace_order(amend); });
             ASSERT_TRUE(amended) << amended.error().to_string();
             auto open = run([&] { return c.get_open_orders(order.currency_pair, std::nullopt); });
             // Exactly one: the amendment has to change the order in place and not leave a second
             // one beside it.
             ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
             EXPECT_EQ((*open)[0].price, 27100.0);
             // Compared with a tolerance of a few units in the last place, as 0.0005 has no exact
             // binary form. The price, a whole number, is compared exactly.
             EXPECT_DOUBLE_EQ((*open)[0].quantity, 0.0005);
             auto cancelled = run([&] { return c.cancel_order({order.currency_pair, ExchangeOrderId(id), {}}); });
             ASSERT_TRUE(cancelled) << cancelled.error().to_string();
             EXPECT_NE(cancelled->orig.find("status"), nullptr);

             // A sell stop-loss goes out as a trigger order with rule 2 and "reduce_only".
             OrderRequest stop = order;
             // The stop is a copy of the first order, so pair, quantity and client order id stay
             // the same and just the type, the side and the reduce-only flag differ.
             stop.order_type = OrderType::stop_market(Direction::Down, 25000);
             stop.side = OrderSide::Sell;
             stop.reduce_only = true;
             ASSERT_TRUE(run([&] { return c.place_order(stop); }));
             // The last request at this path is the one just sent, so it has to be read before
             // another trigger order goes out.
             const auto trigger = platform::json::from_str<platform::json::Value>(
                 gate.requests("/api/v4/futures/usdt/price_orders").back().body);
             ASSERT_TRUE(trigger);
             EXPECT_EQ(trigger->find("trigger")->find("rule")->if_number()->as_f64(), 2);
             EXPECT_TRUE(*trigger->find("initial")->find("reduce_only")->if_bool());

             // A batch with a refused entry: the placed orders beside that entry's error.
             gate.refuse_contract("ETH_USDT");
             // The refused entry is put between two good ones, so the results also show that order
             // is kept: entries 0 and 2 succeed and entry 1 holds the error.
             OrderRequest refused = order;
             refused.currency_pair = CurrencyPair("ETH", "USDT");
             refused.quantity = 0.01;
             OrderRequest second = order;
             // A client order id of its own, because the first order of the same batch goes out
             // with t-f1.
             second.client_order_id = ClientOrderId("t-f2");
             auto batch = run([&] { return c.place_batch_order({order, refused, second}); });
             // The call as a whole succeeds although one entry was refused, and it gives one
             // result per entry, so a caller has to look at each of them.
             ASSERT_TRUE(batch && batch->size() == 3) << (batch ? "" : batch.error().to_string());
             EXPECT_TRUE((*batch)[0] && (*batch)[2] && !(*batch)[1]);

             // Cancel-all of one side: in the signed query, no body.
             ASSERT_TRUE(run([&] {
                 return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, ExtraParams{{"side", "bid"}}});
             }));
             const auto all = gate.requests("/api/v4/futures/usdt/orders").back();
             // The exact text fixes the order of the parameters as well. The caller gave the pair
             // and the side, while settle is added by the client.
             EXPECT_EQ(all.target, "/api/v4/futures/usdt/orders?contract=BTC_USDT&settle=usdt&side=bid");
             EXPECT_TRUE(all.body.empty());

             auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
             ASSERT_TRUE(positions && positions->size() == 1) << (positions ? "" : positions.error().to_string());
             auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
             ASSERT_TRUE(balances) << balances.error().to_string();
             EXPECT_EQ(balances->front().exchange, exchanges::GateIoLinear);  // the cross-margin account, as its own
             auto symbols = run([&] { return c.find_symbol_info(CurrencyPair("BTC", "USDT"), std::nullopt); });
             ASSERT_TRUE(symbols && symbols->size() == 1);
             auto rate = run([&] { return c.get_funding_rate(order.currency_pair); });
             ASSERT_TRUE(rate) << rate.error().to_string();
             EXPECT_EQ(rate->exchange, exchanges::GateIoLinear);

             // From here on every call has to be refused by the client itself. The count is
             // compared after the last of them, so one request from any of them would show.
             const std::size_t sent = gate.requests().size();
             EXPECT_EQ(
                 run([&] { return c.get_order_book_snapshot(order.currency_pair, std::nullopt); }).error().to_string(),
                 prefix + "GateIoLinear does not support get_order_book_snapshot");
             // The amendment is the one that was accepted above, so the refusal concerns the
             // operation and not its content. Its text differs from the one before: not
             // implemented yet is told apart from not supported.
             EXPECT_EQ(run([&] { return c.replace_batch_order({amend}); }).error().to_string(),
                       prefix + "GateIoLinear has yet to implement replace_batch_order");
             // An empty batch is refused as well, and not answered with an empty list of results.
             EXPECT_EQ(run([&] { return c.cancel_batch_order({}); }).error().to_string(),
                       prefix + "GateIoLinear has yet to implement cancel_batch_order");
             OrderRequest block = order;
             // Everything but the type is taken from an order that was accepted, so the type is
             // the one possible ground for the refusal.
             block.order_type = OrderType::block_trade();
             EXPECT_EQ(run([&] { return c.place_order(block); }).error().to_string(),
                       before_sending + "GateIoLinear does not support order type BlockTrade");
             EXPECT_EQ(gate.requests().size(), sent);
         }},
    });
    EXPECT_EQ(gate.refused_requests(), bad_before);
}

// The BTC-settled futures and the options: every unified operation, the refused ones with their texts and no
// request.
TEST(GateIoFactory, BtcSettledAndOptionMarketsReachTheStandIn) {
    auto& gate = gateio_stand_ins().gateio;
    const auto bad_before = gate.refused_requests();
    // Compares the texts of refused calls and then the number of requests. The calls stand in the
    // argument list, so all of them have run before this body starts, while sent was read before
    // them; the last check therefore covers the whole group at once.
    const auto refused = [&](const std::vector<std::pair<std::string, std::string>>& rows, std::size_t sent) {
        for (const auto& [got, expected] : rows) EXPECT_EQ(got, prefix + expected);
        EXPECT_EQ(gate.requests().size(), sent);
    };
    // A success becomes "done", which matches no expected text, so a call that should have been
    // refused shows up as a plain mismatch and error() is never asked of a result that has none.
    const auto text = [](const auto& result) { return result ? std::string("done") : result.error().to_string(); };
    // Names one option contract. The date is in milliseconds: 1638230400000 is 18961 whole days
    // after the start of 1970, which is 30 November 2021, and so the contract reads
    // BTC_USDT-20211130-65000-C below.
    const ExtraParams call{{"option_delivery_date", "1638230400000"}, {"option_price", "65000"}, {"option_type", "C"}};
    factory_test::walk_markets({
        {account(exchanges::GateIoInverse),
         new_string_cache(100),
         "gateio-inverse_contract",
         {},
         [&](const UnifiedRestClient& c) {
             const CurrencyPair pair("BTC", "USD");
             auto placed =
                 run([&] { return c.place_order(factory_test::limit_order(pair, 10, 27000, ClientOrderId("t-i1"))); });
             ASSERT_TRUE(placed) << placed.error().to_string();
             EXPECT_EQ(placed->exchange, exchanges::GateIoInverse);
             EXPECT_EQ(*placed->orig.find("text")->if_string(), "t-i1");
             auto open = run([&] { return c.get_open_orders(pair, std::nullopt); });
             // Unlike the linear walk, this one accepts other open orders in the list and looks at
             // the last entry.
             ASSERT_TRUE(open && !open->empty()) << (open ? "" : open.error().to_string());
             EXPECT_DOUBLE_EQ(open->back().quantity, 10);
             auto cancelled = run([&] {
                 return c.cancel_order({pair, ExchangeOrderId(placed->exchange_order_id.value), {}});
             });
             ASSERT_TRUE(cancelled) << cancelled.error().to_string();
             auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
             ASSERT_TRUE(balances && balances->size() == 1) << (balances ? "" : balances.error().to_string());
             EXPECT_EQ(balances->front().exchange, exchanges::GateIoInverse);
             // Looks at the last request of all, so it has to stay directly after the balance
             // call. The path shows that the BTC account is asked, not the cross-margin one.
             EXPECT_EQ(gate.requests().back().target, "/api/v4/futures/btc/accounts");
             auto symbols = run([&] { return c.find_symbol_info(pair, std::nullopt); });
             ASSERT_TRUE(symbols && symbols->size() == 1);
             auto rate = run([&] { return c.get_funding_rate(pair); });
             ASSERT_TRUE(rate) << rate.error().to_string();
             EXPECT_EQ(rate->exchange, exchanges::GateIoInverse);

             const std::size_t sent = gate.requests().size();
             OrderRequest stop = factory_test::limit_order(pair, 10, 27000);
             stop.order_type = OrderType::stop_limit(Direction::Up, 26000);
             // Kept out of the group below because refused() puts the other opening text before
             // each of its rows.
             EXPECT_EQ(text(run([&] { return c.place_order(stop); })),
                       before_sending + "GateIoInverse does not support order type StopLimit");
             // The texts are not all built alike: the one for open positions names the market as
             // gate_io_inverse and does not follow the pattern of the others, so each is written
             // out in full.
             refused(
                 {{text(run([&] { return c.replace_order(factory_test::amendment(pair, ClientOrderId("t"), 1, 1)); })),
                   "GateIoInverse does not support replace_order"},
                  {text(run([&] {
                       return c.cancel_all_orders(CancelAllOrdersRequest{pair, std::nullopt});
                   })),
                   "GateIoInverse has yet to implement cancel_all_orders"},
                  {text(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); })),
                   "gate_io_inverse API does not support get open positions yet!"},
                  {text(run([&] { return c.get_order_book_snapshot(pair, std::nullopt); })),
                   "GateIoInverse does not support get_order_book_snapshot"},
                  {text(run([&] { return c.place_batch_order({}); })),
                   "GateIoInverse has yet to implement place_batch_order"},
                  {text(run([&] { return c.replace_batch_order({}); })),
                   "GateIoInverse has yet to implement replace_batch_order"},
                  {text(run([&] { return c.cancel_batch_order({}); })),
                   "GateIoInverse has yet to implement cancel_batch_order"}},
                 sent);
         }},
        {account(exchanges::GateIoOption),
         new_string_cache(100),
         "gateio-option",
         {},
         [&](const UnifiedRestClient& c) {
             const CurrencyPair pair("BTC", "USDT");
             OrderRequest order = factory_test::limit_order(pair, 0.0002, 100, ClientOrderId("t-o1"));
             // Without these extras the pair would name just the underlying and not the contract
             // to trade.
             order.extra_params = call;
             auto placed = run([&] { return c.place_order(order); });
             ASSERT_TRUE(placed) << placed.error().to_string();
             EXPECT_EQ(placed->exchange, exchanges::GateIoOption);
             EXPECT_EQ(*placed->orig.find("order_status")->if_string(), "open");
             // The open orders are asked with the same extras as the placement, so the list is
             // that of the contract just ordered.
             auto open = run([&] { return c.get_open_orders(pair, call); });
             ASSERT_TRUE(open && !open->empty()) << (open ? "" : open.error().to_string());
             // Pair, expiry date, strike and type are joined into the name, which shows that the
             // extras were turned into the right contract.
             EXPECT_EQ(open->back().symbol, "BTC_USDT-20211130-65000-C");
             auto cancelled = run([&] {
                 // The exchange's id is enough here, and the extras that name the contract are not
                 // needed.
                 return c.cancel_order({pair, ExchangeOrderId(placed->exchange_order_id.value), {}});
             });
             ASSERT_TRUE(cancelled) << cancelled.error().to_string();
             // A cancel-all without extras: the underlying in the signed query, no body.
             ASSERT_TRUE(run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{pair, std::nullopt}); }));
             const auto all = gate.requests("/api/v4/options/orders").back();
             EXPECT_EQ(all.target, "/api/v4/options/orders?underlying=BTC_USDT");
             EXPECT_TRUE(all.body.empty());
             auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
             ASSERT_TRUE(positions && positions->size() == 1) << (positions ? "" : positions.error().to_string());
             auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
             ASSERT_TRUE(balances) << balances.error().to_string();
             EXPECT_EQ(balances->front().exchange, exchanges::GateIoOption);  // the options account's own
             auto symbols = run([&] { return c.find_symbol_info(pair, call); });
             ASSERT_TRUE(symbols && symbols->size() == 1) << (symbols ? "" : symbols.error().to_string());
             EXPECT_EQ(run([&] { return c.base_url(); }), "fx-api.gateio.ws");

             // Read after the symbol lookup and the other calls that may send something, so the
             // comparison inside refused() covers nothing but the refusals.
             const std::size_t sent = gate.requests().size();
             refused(
                 {{text(run([&] { return c.replace_order(factory_test::amendment(pair, ClientOrderId("t"), 1, 1)); })),
                   "GateIoOption does not support replace_order"},
                  {text(run([&] { return c.get_order_book_snapshot(pair, std::nullopt); })),
                   "GateIoOption does not support get_order_book_snapshot"},
                  {text(run([&] { return c.get_funding_rate(pair); })),
                   "GateIoOption has yet to implement get_funding_rate"},
                  {text(run([&] { return c.place_batch_order({}); })),
                   "GateIoOption has yet to implement place_batch_order"},
                  {text(run([&] { return c.replace_batch_order({}); })),
                   "GateIoOption has yet to implement replace_batch_order"},
                  {text(run([&] { return c.cancel_batch_order({}); })),
                   "GateIoOption has yet to implement cancel_batch_order"}},
                 sent);
         }},
    });
    // Covers both walks of this test, the inverse one and the option one.
    EXPECT_EQ(gate.refused_requests(), bad_before);
}

// No Gate.io market sends a quantity that is not above 0: a BTC-settled sell of -25 would buy 25 contracts.
TEST(GateIoFactory, NoMarketSendsAQuantityThatIsNotAboveZero) {
    auto& gate = gateio_stand_ins().gateio;
    const ExtraParams call{{"option_delivery_date", "1638230400000"}, {"option_price", "65000"}, {"option_type", "C"}};
    // One market with a pair it trades. The extras are needed for the option market alone, where
    // an order without them would not name a contract.
    struct Market {
        Exchange exchange;
        CurrencyPair pair;
        std::optional<ExtraParams> extras;
    };
    const Market markets[] = {
        {exchanges::GateIoLinear, {"BTC", "USDT"}, std::nullopt},
        {exchanges::GateIoInverse, {"BTC", "USD"}, std::nullopt},
        {exchanges::GateIoOption, {"BTC", "USDT"}, call},
        {exchanges::GateIoSpot, {"BTC", "USDT"}, std::nullopt},
        {exchanges::GateIoSpotMargin, {"BTC", "USDT"}, std::nullopt},
    };
    for (const Market& market : markets) {
        SCOPED_TRACE(platform::text::debug(market.exchange));
        // The client is built before any count is taken, so the requests it makes to load its
        // contracts are not mistaken for an order.
        auto client = run([&] { return create_rest_client(account(market.exchange), new_string_cache(100)); });
        ASSERT_TRUE(client) << client.error().message();
        // Two quantities on two sides give four orders for each market, twenty in all. Zero is
        // tried as well as a negative number, since the rule is above 0 and not just not negative.
        for (const double quantity : {-25.0, 0.0}) {
            for (const OrderSide side : {OrderSide::Buy, OrderSide::Sell}) {
                OrderRequest order = factory_test::limit_order(market.pair, quantity, 27000);
                order.side = side;
                order.extra_params = market.extras;
                // Read anew before each order, so a request that slips out is blamed on the order
                // that caused it.
                const std::size_t sent = gate.requests().size();
                auto placed = run([&] { return (*client)->place_order(order); });
                // Has to be an ASSERT, because the next check reads the error, which a placed
                // order does not have.
                ASSERT_FALSE(placed) << quantity;
                // The text repeats the quantity as it was given, so -25 is told with its sign and
                // not as 25 contracts on the other side.
                EXPECT_EQ(placed.error().to_string(),
                          before_sending + "The quantity is invalid: " + platform::text::debug(quantity));
                EXPECT_EQ(gate.requests().size(), sent);
            }
        }
    }
    // An amendment to such a quantity is refused too.
    auto linear = run([&] { return create_rest_client(account(exchanges::GateIoLinear), new_string_cache(100)); });
    // A new client is needed, as those of the loop end with their turn.
    ASSERT_TRUE(linear) << linear.error().message();
    const std::size_t sent = gate.requests().size();
    // No order with the id 1 is placed in this test. The quantity has to be refused first, before
    // the exchange could answer anything about the id.
    auto amended = run([&] {
        return (*linear)->replace_order(
            factory_test::amendment(CurrencyPair("BTC", "USDT"), ClientOrderId("1"), -25, 27000));
    });
    ASSERT_FALSE(amended);
    EXPECT_EQ(amended.error().to_string(), before_sending + "The quantity is invalid: -25.0");
    EXPECT_EQ(gate.requests().size(), sent);
}

// A linear, an inverse and an options client on one cache and environment each load and keep their own contracts.
TEST(GateIoFactory, MarketsOnOneCacheKeepTheirOwnContracts) {
    // The one cache is handed to every client below, so lists kept under a common key would be
    // mixed up between the markets.
    const SharedCache cache = new_string_cache(100);
    // The names of each row are written in sorted order, because the keys are sorted before they
    // are compared.
    std::vector<std::pair<Exchange, std::vector<std::string>>> rows = {
        {exchanges::GateIoLinear, {"BTC_USDT", "ETH_USDT"}},
        {exchanges::GateIoInverse, {"BTC_USD"}},
        {exchanges::GateIoOption,
         {"BTC_USDT-20211130-65000-C", "BTC_USDT-20211216-5000-P", "ETH_USDT-20211216-3000-C"}},
    };
    for (int round = 0; round < 2; ++round) {  // the second round finds the lists of the first in the cache
        for (const auto& [exchange, names] : rows) {
            SCOPED_TRACE(platform::text::debug(exchange));
            // The client ends with its turn of the loop, so in the second round nothing but the
            // cache can carry a list over from the first.
            auto client = run([&] { return create_rest_client(account(exchange), cache); });
            ASSERT_TRUE(client) << client.error().message();
            // Without a pair or extras the whole list comes back, so a contract of another market
            // would show up as an extra name.
            auto symbols = run([&] { return (*client)->find_symbol_info(std::nullopt, std::nullopt); });
            ASSERT_TRUE(symbols);
            std::vector<std::string> keys;
            for (const auto& [key, info] : *symbols) {
                keys.push_back(key);
                // The name alone does not prove the source, so each entry also has to carry the
                // market of the client that was asked.
                EXPECT_EQ(info.exchange, exchange) << key;
            }
            // Sorted so that the order in which the result is walked plays no part.
            std::sort(keys.begin(), keys.end());
            EXPECT_EQ(keys, names);
        }
    }
    // The three markets share a host, so the host alone would not keep them apart; the kind of
    // contract in the key does that.
    for (const char* key : {"fx-api.gateio.ws_linear_contract_symbol_info",
                            "fx-api.gateio.ws_inverse_contract_symbol_info", "fx-api.gateio.ws_option_symbol_info"}) {
        const auto cached = cache->get(key);
        // Both steps are needed: the lookup itself has to succeed, and it has to have found a
        // value.
        EXPECT_TRUE(cached && *cached) << key;
    }
}

TEST(GateIoFactory, SymbolInfoComesFromTheStandInAndDemoIsRefused) {
    auto& gate = gateio_stand_ins().gateio;
    const auto before = gate.requests("/api/v4/futures/usdt/contracts").size();
    // No account is passed, and the cache is new and empty, so the contracts have to be fetched.
    // That is the one request added to the count below.
    auto info = run(
        [&] { return get_symbol_info(exchanges::GateIoLinear, CurrencyPair("BTC", "USDT"), new_string_cache(100)); });
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_DOUBLE_EQ(info->min_qty, 0.0001);
    EXPECT_EQ(info->tick_size, 0.1);
    EXPECT_EQ(gate.requests("/api/v4/futures/usdt/contracts").size(), before + 1);
    // The header that would carry a signature is empty: the list is read without a key.
    EXPECT_TRUE(support::header_of(gate.requests("/api/v4/futures/usdt/contracts").back(), "SIGN").empty());
    auto demo = run([&] {
        // Made without a key or a secret. The environment has to be refused before either could
        // matter.
        return create_rest_client(ExchangeCredentials::make(exchanges::GateIoLinear, Environment::Demo),
                                  new_string_cache(1));
    });
    ASSERT_FALSE(demo);
    // This comes from building the client and not from calling an operation, so neither of the two
    // opening texts stands before it.
    EXPECT_EQ(demo.error().message(), "not implemented: Demo environment is not supported on GateIO");
    // Still one more than at the start, so the refused demo client did not load the contracts.
    EXPECT_EQ(gate.requests("/api/v4/futures/usdt/contracts").size(), before + 1);
}

// The spot markets: every unified operation through create_rest_client, the refused ones with their texts and no
// request.
TEST(GateIoFactory, EveryUnifiedOperationOfTheSpotMarketsReachesTheStandIn) {
    auto& gate = gateio_stand_ins().gateio;
    const auto bad_before = gate.refused_requests();
    // Walks both spot markets with the same steps. They differ in the name used in the refusals
    // and in the batches, which the margin market does not offer.
    const auto walk = [&](const UnifiedRestClient& c) {
        const bool margin = c.exchange() == exchanges::GateIoSpotMargin;
        const std::string name = margin ? "GateIoSpotMargin" : "GateIoSpot";
        // The spot markets have a host of their own, not the one the futures and the options use.
        EXPECT_EQ(run([&] { return c.base_url(); }), "api.gateio.ws");
        const CurrencyPair btc("BTC", "USDT");
        OrderRequest order = factory_test::limit_order(btc, 0.5, 27000, ClientOrderId("t-s1"));
        auto placed = run([&] { return c.place_order(order); });
        ASSERT_TRUE(placed) << placed.error().to_string();
        EXPECT_EQ(placed->exchange, c.exchange());
        EXPECT_EQ(*placed->orig.find("text")->if_string(), "t-s1");
        // The order's type and amount are read from the answer as the client keeps it: the type
        // with a capital letter, the amount as text and not as a number.
        EXPECT_EQ(*placed->orig.find("order_type")->if_string(), "Limit");
        EXPECT_EQ(*placed->orig.find("amount")->if_string(), "0.5");
        const std::string id = placed->exchange_order_id.value;

        // The amendment's price travels in the signed body.
        ReplaceOrderRequest amend = factory_test::amendment(btc, ClientOrderId(id), 0.5, 27100);
        auto amended = run([&] { return c.replace_order(amend); });
        ASSERT_TRUE(amended) << amended.error().to_string();
        // The amendment also carries the quantity 0.5, which is what the order already has, and
        // the body holds the price alone. The path ends with the exchange's id, although the
        // amendment was given it as a client order id.
        EXPECT_EQ(gate.requests("/api/v4/spot/orders/" + id).back().body, R"({"price":"27100"})");
        auto open = run([&] { return c.get_open_orders(btc, std::nullopt); });
        ASSERT_TRUE(open) << open.error().to_string();
        // Checked apart from the success of the call, because back() needs at least one order.
        ASSERT_FALSE(open->empty());
        EXPECT_EQ(open->back().price, 27100.0);
        EXPECT_EQ(open->back().quantity, 0.5);
        auto cancelled = run([&] { return c.cancel_order({btc, ExchangeOrderId(id), {}}); });
        ASSERT_TRUE(cancelled) << cancelled.error().to_string();
        ASSERT_TRUE(run([&] {
            // The side is spelled "buy" here, while the linear futures above take "bid". The
            // extras are the exchange's own words, so they change with the market.
            return c.cancel_all_orders(CancelAllOrdersRequest{btc, ExtraParams{{"side", "buy"}}});
        }));

        auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
        ASSERT_TRUE(balances && !balances->empty()) << (balances ? "" : balances.error().to_string());
        EXPECT_EQ(balances->front().exchange, c.exchange());
        auto book = run([&] { return c.get_order_book_snapshot(btc, std::nullopt); });
        ASSERT_TRUE(book) << book.error().to_string();
        EXPECT_EQ(book->last_update_id, 123456u);
        auto symbols = run([&] { return c.find_symbol_info(btc, std::nullopt); });
        ASSERT_TRUE(symbols && symbols->size() == 1);
        // Both spot markets read the same pairs from the same cache, yet the entry has to carry
        // the market of the client that was asked, also for the margin client, which comes second.
        EXPECT_EQ(symbols->at("BTC_USDT").exchange, c.exchange());

        if (!margin) {
            // A batch with a refused item: the placed orders beside that item's error.
            gate.refuse_contract("ETH_USDT");
            OrderRequest refused = factory_test::limit_order(CurrencyPair("ETH", "USDT"), 1, 3000);
            OrderRequest second = factory_test::limit_order(btc, 0.5, 26000, ClientOrderId("t-s2"));
            auto batch = run([&] { return c.place_batch_order({order, refused, second}); });
            ASSERT_TRUE(batch && batch->size() == 3) << (batch ? "" : batch.error().to_string());
            // An ASSERT and not an EXPECT, because the ids of entries 0 and 2 are read below to
            // cancel them.
            ASSERT_TRUE((*batch)[0] && (*batch)[2] && !(*batch)[1]);
            // The exchange's own label BALANCE_NOT_ENOUGH is turned into the general type
            // InsufficientFunds, and the label stays in the message for whoever reads it.
            EXPECT_EQ((*batch)[1].error().to_string(),
                      prefix + "Type: InsufficientFunds Message: BALANCE_NOT_ENOUGH: balance not enough Code None");
            // Cancels the two orders that were placed and leaves out entry 1, which has no id. The
            // results follow the request, so there are two and not three.
            auto cancels = run([&] {
                return c.cancel_batch_order(
                    {{btc, (*batch)[0]->exchange_order_id, {}}, {btc, (*batch)[2]->exchange_order_id, {}}});
            });
            ASSERT_TRUE(cancels && cancels->size() == 2) << (cancels ? "" : cancels.error().to_string());
            EXPECT_TRUE((*cancels)[0] && (*cancels)[1]);
        }

        // Taken after the batch, whose requests are expected. From here to the end of the walk
        // nothing may be sent.
        const std::size_t sent = gate.requests().size();
        EXPECT_EQ(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }).error().to_string(),
                  prefix + "Rest API does not support get open positions!");
        EXPECT_EQ(run([&] { return c.get_funding_rate(btc); }).error().to_string(),
                  prefix + name + " has yet to implement get_funding_rate");
        EXPECT_EQ(run([&] { return c.replace_batch_order({amend}); }).error().to_string(),
                  prefix + name + " has yet to implement replace_batch_order");
        // The margin market refuses the batches that the spot market has just carried out. These
        // two checks come after the count, so they also have to go without a request.
        if (margin) {
            EXPECT_EQ(run([&] { return c.place_batch_order({order}); }).error().to_string(),
                      prefix + name + " has yet to implement place_batch_order");
            EXPECT_EQ(run([&] { return c.cancel_batch_order({}); }).error().to_string(),
                      prefix + name + " has yet to implement cancel_batch_order");
        }
        // The order was accepted as a limit order above, so the refusal can only be due to the
        // type.
        OrderRequest stop = order;
        stop.order_type = OrderType::stop_market(Direction::Down, 25000);
        EXPECT_EQ(run([&] { return c.place_order(stop); }).error().to_string(),
                  before_sending + name + " does not support order type StopMarket");
        EXPECT_EQ(gate.requests().size(), sent);
    };
    // One cache for both walks: the margin client starts with whatever the spot client has left in
    // it.
    auto cache = new_string_cache(100);
    factory_test::walk_markets({
        {account(exchanges::GateIoSpot), cache, "gateio-spot", {}, walk},
        {account(exchanges::GateIoSpotMargin), cache, "gateio-spot", {}, walk},
    });
    // Checked once for both markets, with the refused batch item included, so that item does not
    // count as a refused request.
    EXPECT_EQ(gate.refused_requests(), bad_before);

    // The local trader's rules, asked without a key: the pair list is public.
    auto info = run([&] {
        return get_symbol_info(exchanges::GateIoSpotMargin, CurrencyPair("BTC", "USDT"), new_string_cache(10));
    });
    ASSERT_TRUE(info) << info.error().message();
    // The list of pairs is common to both spot markets, so the market in the answer has to come
    // from what was asked.
    EXPECT_EQ(info->exchange, exchanges::GateIoSpotMargin);
    EXPECT_EQ(info->min_qty, 0.0001);
    EXPECT_TRUE(support::header_of(gate.requests("/api/v4/spot/currency_pairs").back(), "SIGN").empty());
}

}  // namespace
}  // namespace gateio_factory_test
