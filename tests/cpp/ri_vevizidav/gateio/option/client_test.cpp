// The options client against the stand-in: construction from both underlyings' contracts, contracts named by the
// pair and the extras, placement checks and bodies, the order lifecycle (cancel-all by contract or underlying in the
// signed query), positions, the cross-margin balance, what it refuses, and the options error labels.

#include <gtest/gtest.h>

#include "ri_vevizidav/gateio/client_fixture.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/gateio/error_handler.h"
#include "ri_vevizidav/gateio/option/rest/client.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace option_client_test {
namespace {

using ri_vevizidav::gateio::option::rest::Client;
using namespace zq_core::domain;

// Being a string_view, it is wrapped in std::string wherever it is joined with +. Requests are
// looked up in gate by this bare path, while the target of each one found still carries its query.
constexpr std::string_view orders_path = "/api/v4/options/orders";
const std::string call_day = "1638230400000";  // 2021-11-30T00:00:00Z

// Together with the pair BTC/USDT these three name the contract BTC_USDT-20211130-65000-C: the
// milliseconds become the day 20211130, the strike is taken as it stands, and "call" becomes C. A
// test that needs a faulty or partial set changes its own copy.
ExtraParams call_extras() {
    return ExtraParams{{"option_delivery_date", call_day}, {"option_price", "65000"}, {"option_type", "call"}};
}

// Adds to the shared client fixture what the options tests need: a ready client and an order on
// BTC/USDT. The members used without a declaration here, such as gate, cache, build() and run(),
// are inherited.
class GateIoOptionClient : public GateIoClientTest<Client> {
protected:
    // Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a client. The client is moved out of the result and belongs to the
    // caller.
    Client client() {
        auto built = build();
        EXPECT_TRUE(built) << (built ? "" : built.error().message());
        return std::move(*built);
    }
    // Without an extras argument the order names the recorded call. Passing std::nullopt, or {},
    // leaves it with no extras, so that the pair alone has to name the contract.
    static OrderRequest order(OrderType type, OrderSide side, double quantity, double price,
                              std::optional<ExtraParams> extras = call_extras()) {
        OrderRequest request;
        request.currency_pair = CurrencyPair("BTC", "USDT");
        request.order_type = type;
        request.side = side;
        request.quantity = quantity;
        request.price = price;
        request.extra_params = std::move(extras);
        return request;
    }
};

TEST_F(GateIoOptionClient, BuildsFromBothUnderlyingsAndNamesContractsByTheExtras) {
    // Counted first so that the checks below look only at the requests this build adds, whatever
    // was sent earlier.
    const auto before = gate.requests("/api/v4/options/contracts").size();
    auto c = build();
    ASSERT_TRUE(c) << c.error().message();
    EXPECT_EQ(c->client_id(), "gateio-option");
    EXPECT_EQ(c->base_url(), "fx-api.gateio.ws");
    EXPECT_EQ(c->user_id(), 0u);
    const auto sent = gate.requests("/api/v4/options/contracts");
    // Asserted because the two new requests are then read by index, in the order BTC_USDT,
    // ETH_USDT.
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent[before].target, "/api/v4/options/contracts?underlying=BTC_USDT");
    EXPECT_EQ(sent[before + 1].target, "/api/v4/options/contracts?underlying=ETH_USDT");
    const auto cached = cache->get("fx-api.gateio.ws_option_symbol_info");
    ASSERT_TRUE(cached && *cached);
    EXPECT_EQ(c->symbol_info().size(), 3u);

    // Without a pair the extras select nothing: all three contracts come back, although the extras
    // name only one of them.
    auto all = c->find_symbol_info(std::nullopt, call_extras());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 3u);
    EXPECT_EQ(all->at("ETH_USDT-20211216-3000-C").symbol, CurrencyPair("ETH", "USDT"));
    // With a pair the extras are combined with it into one contract name, and just that entry is
    // returned.
    auto one = c->find_symbol_info(CurrencyPair("BTC", "USDT"), call_extras());
    ASSERT_TRUE(one && one->size() == 1) << (one ? "" : one.error().message());
    EXPECT_EQ(one->begin()->first, "BTC_USDT-20211130-65000-C");
    EXPECT_EQ(c->find_symbol_info(CurrencyPair("BTC", "USDT")).error().message(),
              "GateIoOption orders name one option: BTC/USDT names its underlying alone; name the option by "
              "option_delivery_date, option_price and option_type, or by the pair its position carries");
    // The strike goes into the contract's name as text, not as a number. "65000.0" equals 65000 in
    // value but makes the name BTC_USDT-20211130-65000.0-C, which no listed contract has.
    ExtraParams strike = call_extras();
    strike["option_price"] = "65000.0";
    EXPECT_EQ(c->find_symbol_info(CurrencyPair("BTC", "USDT"), strike).error().message(),
              "Unable to find symbol info for BTC_USDT-20211130-65000.0-C");
    EXPECT_EQ(platform::text::debug(*c).find("planted-secret"), std::string::npos);
}

// Each placement's checks (before anything is sent) and body.
TEST_F(GateIoOptionClient, PlacementChecksAndBodies) {
    Client c = client();
    // A contract here is 0.0001 BTC, so 0.00059 is 5.9 contracts. The size is cut down to 5, never
    // rounded up to more than was asked, and is negative for a sell: -5. Post-only is sent as the
    // time in force "poc".
    OrderRequest post_only = order(OrderType::limit(), OrderSide::Sell, 0.00059, 100);
    post_only.post_only = true;
    post_only.reduce_only = true;
    post_only.client_order_id = ClientOrderId("t-opt");
    ExtraParams typo = call_extras();
    // One letter short of "call": the value does not read as an option type, so no contract name
    // can be made from it.
    typo["option_type"] = "cal";
    ExtraParams bad_day = call_extras();
    bad_day["option_delivery_date"] = "tomorrow";
    // The outcome holds either a body or an error text, and the result of the call decides which
    // it is compared with. A refusal that went through by mistake still fails, as the body sent
    // would not equal the error text.
    struct Row {
        std::string name;
        OrderRequest request;
        std::string outcome;  // the body sent, or the error (nothing sent)
    };
    // The market buy is given a price of 120 but sends "0" with "ioc", and 0.0003 / 0.0001 makes
    // its size 3. Its body has no "text", as no client order id was set. Below one contract,
    // 0.00005 is refused rather than sent as size 0. Beyond the limit, 11 BTC is 11 / 0.0001 =
    // 110000 contracts, the number the message gives. Bodies are compared as whole texts, so their
    // members must keep this alphabetical order.
    const Row rows[] = {
        {"post-only reduce-only sell", post_only,
         R"({"close":false,"contract":"BTC_USDT-20211130-65000-C","price":"100","reduce_only":true,"size":-5,)"
         R"("text":"t-opt","tif":"poc"})"},
        {"market buy", order(OrderType::market(), OrderSide::Buy, 0.0003, 120),
         R"({"contract":"BTC_USDT-20211130-65000-C","price":"0","reduce_only":false,"size":3,"tif":"ioc"})"},
        {"below one contract", order(OrderType::limit(), OrderSide::Buy, 0.00005, 100),
         "The quantity is invalid: 0.00005, quantity must be greater: 0.0001"},
        {"beyond the limit", order(OrderType::limit(), OrderSide::Buy, 11, 100),
         "The quote amount is invalid: 110000, quote amount must be greater: 1"},
        {"no extras", order(OrderType::limit(), OrderSide::Buy, 0.0003, 100, std::nullopt),
         "GateIoOption orders name one option: BTC/USDT names its underlying alone; name the option by "
         "option_delivery_date, option_price and option_type, or by the pair its position carries"},
        {"option type typo", order(OrderType::limit(), OrderSide::Buy, 0.0003, 100, typo),
         R"(This currency pair is invalid: CurrencyPair { base: "BTC", quote: "USDT" })"},
        {"delivery date", order(OrderType::limit(), OrderSide::Buy, 0.0003, 100, bad_day),
         R"(Invalid option_delivery_date: "tomorrow")"},
        {"stop", order(OrderType::stop_market(Direction::Down, 90), OrderSide::Sell, 0.0003, 0),
         "GateIoOption does not support order type StopMarket"},
        {"block trade", order(OrderType::block_trade(), OrderSide::Buy, 0.0003, 100),
         "GateIoOption does not support order type BlockTrade"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Taken afresh for each row, since the rows that are placed add requests of their own.
        const auto sent = gate.requests(orders_path).size();
        auto placed = run([&] { return c.place_order(row.request); });
        if (!placed) {
            EXPECT_EQ(placed.error().message(), row.outcome);
            // An unchanged count shows that the refusal came from the client itself and not from
            // an answer.
            EXPECT_EQ(gate.requests(orders_path).size(), sent);
            // The order's terms refused are marked so; an extra that does not read is refused unmarked.
            EXPECT_EQ(is_refused_before_sending(placed.error()), row.name != "delivery date");
            continue;
        }
        EXPECT_EQ(gate.requests(orders_path).back().body, row.outcome);
        // The answer names the full contract, while the request held only the underlying pair and
        // the extras.
        EXPECT_EQ(placed->symbol, "BTC_USDT-20211130-65000-C");
        EXPECT_EQ(placed->exchange, exchanges::GateIoOption);
        EXPECT_EQ(placed->side, row.request.side);
    }
    EXPECT_EQ(refused_requests(), 0u);
}

// The steps build on one another: an order is placed, listed, then cancelled by its id, and after
// that two more are placed for the two kinds of cancel-all. Each request is read from gate
// straight after its call, as a later call would become the last one.
TEST_F(GateIoOptionClient, OrderLifecycleTravelsInTheSignedQuery) {
    Client c = client();
    OrderRequest buy = order(OrderType::limit(), OrderSide::Buy, 0.0002, 100);
    buy.client_order_id = ClientOrderId("t-life");
    auto placed = run([&] { return c.place_order(buy); });
    ASSERT_TRUE(placed) << placed.error().message();
    // The exchange's id, not the client's "t-life", is what the cancellation below puts in its
    // path.
    const std::string id = placed->exchange_order_id.value;

    auto open = run([&] { return c.get_open_orders(CurrencyPair("BTC", "USDT"), call_extras()); });
    ASSERT_TRUE(open && !open->empty()) << (open ? "" : open.error().message());
    // The test does not take its order to be the only one open: it asks for a list that is not
    // empty and reads the last entry.
    EXPECT_EQ(open->back().client_order_id.value, "t-life");
    // The order travels as a number of contracts and must come back in BTC: 2 x 0.0001 = 0.0002.
    // DOUBLE_EQ allows for the rounding of that product.
    EXPECT_DOUBLE_EQ(*open->back().quantity, 0.0002);
    // Query members appear in alphabetical order, here and in the targets below. Since the whole
    // target is compared, a new member has to take its place in that order.
    EXPECT_EQ(gate.requests(orders_path).back().target,
              std::string(orders_path) + "?contract=BTC_USDT-20211130-65000-C&status=open");
    // A "limit" names no contract, so the listing falls back to the underlying and passes the
    // limit on in the query.
    auto by_underlying = run([&] {
        return c.get_open_orders(CurrencyPair("BTC", "USDT"), ExtraParams{{"limit", "10"}});
    });
    ASSERT_TRUE(by_underlying && !by_underlying->empty());
    EXPECT_EQ(gate.requests(orders_path).back().target,
              std::string(orders_path) + "?limit=10&status=open&underlying=BTC_USDT");
    // The extras alone are not enough, as they hold no underlying: without a pair there is no
    // contract name to build.
    EXPECT_EQ(run([&] { return c.get_open_orders(std::nullopt, call_extras()); }).error().message(),
              "Symbol is required!");

    // The pair can go without the contract extras here because the order's id alone is the
    // selection, and it travels in the path with no query.
    auto cancelled = run([&] { return c.cancel_order({CurrencyPair("BTC", "USDT"), ExchangeOrderId(id), {}}); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    const auto del = gate.requests(std::string(orders_path) + "/" + id).back();
    EXPECT_EQ(del.method, "DELETE");
    EXPECT_EQ(del.target, std::string(orders_path) + "/" + id);
    EXPECT_TRUE(del.body.empty());

    // Cancel-all of one contract's bids, then of the whole underlying: in the signed query, no body.
    ASSERT_TRUE(run([&] { return c.place_order(order(OrderType::limit(), OrderSide::Sell, 0.0001, 150)); }));
    // With the sell above, the contract now has an order on each side, so a cancel-all limited to
    // bids has one to remove and one to leave.
    ASSERT_TRUE(run([&] { return c.place_order(order(OrderType::limit(), OrderSide::Buy, 0.0001, 90)); }));
    ExtraParams bids = call_extras();
    // An extra that names no part of the contract: it is passed on as "side=bid" and narrows the
    // cancellation.
    bids["side"] = "bid";
    ASSERT_TRUE(run([&] { return c.cancel_all_orders(CurrencyPair("BTC", "USDT"), bids); }));
    auto all = gate.requests(orders_path).back();
    EXPECT_EQ(all.method, "DELETE");
    EXPECT_EQ(all.target, std::string(orders_path) + "?contract=BTC_USDT-20211130-65000-C&side=bid");
    EXPECT_TRUE(all.body.empty());
    auto left = run([&] { return c.get_open_orders(CurrencyPair("BTC", "USDT"), call_extras()); });
    ASSERT_TRUE(left && !left->empty());
    // The sell at 150 must survive, which the check for a non-empty list ensures; any buy still
    // listed would mean that the side was ignored.
    for (const auto& o : *left) EXPECT_EQ(o.side, OrderSide::Sell);
    // With no extras the selection widens from the contract to everything open on the underlying.
    ASSERT_TRUE(run([&] { return c.cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }));
    all = gate.requests(orders_path).back();
    EXPECT_EQ(all.target, std::string(orders_path) + "?underlying=BTC_USDT");
    EXPECT_TRUE(all.body.empty());
    // Nothing may be left on the whole underlying, including the sell that the cancellation of
    // bids spared.
    EXPECT_TRUE(run([&] { return c.get_open_orders(CurrencyPair("BTC", "USDT"), std::nullopt); })->empty());
    EXPECT_EQ(refused_requests(), 0u);
}

// More open orders than a page (Gate.io answers 100 without a "limit"): every page is read, by "offset"; the caller's
// own "offset" asks for its page alone.
TEST_F(GateIoOptionClient, OpenOrdersAreReadWholePageAfterPage) {
    Client c = client();
    const CurrencyPair eth("ETH", "USDT");
    // The type may also be given by its letter: "C" names the same kind of option as "call". The
    // milliseconds stand for 2021-12-16 in UTC, hence 20211216 in the contract's name.
    const ExtraParams eth_call{
        {"option_delivery_date", "1639612800000"}, {"option_price", "3000"}, {"option_type", "C"}};
    // One more than a page of 100, the smallest number that needs a second request.
    gate.add_open_orders("ETH_USDT-20211216-3000-C", 101);
    const std::size_t asked_before = gate.requests(orders_path).size();
    auto open = run([&] { return c.get_open_orders(eth, eth_call); });
    ASSERT_TRUE(open) << open.error().message();
    EXPECT_EQ(open->size(), 101u);
    const auto pages = gate.requests(orders_path);
    // Exactly two requests: the first page is full, so the next is asked for at offset 100, and
    // that one, holding a single order, ends the reading without a third.
    ASSERT_EQ(pages.size(), asked_before + 2);
    const std::string contract = "contract=ETH_USDT-20211216-3000-C";
    EXPECT_EQ(pages[asked_before].target, std::string(orders_path) + "?" + contract + "&status=open");
    EXPECT_EQ(pages[asked_before + 1].target, std::string(orders_path) + "?" + contract + "&offset=100&status=open");

    ExtraParams second_page = eth_call;
    // The caller's offset is kept as given and switches the paging off. Of 101 orders 100 are
    // skipped, so one comes back from one request.
    second_page["offset"] = "100";
    auto callers = run([&] { return c.get_open_orders(eth, second_page); });
    ASSERT_TRUE(callers) << callers.error().message();
    EXPECT_EQ(callers->size(), 1u);
    EXPECT_EQ(gate.requests(orders_path).size(), pages.size() + 1);
    ASSERT_TRUE(run([&] { return c.cancel_all_orders(eth, eth_call); }));
}

// Cancel-all and open orders select the underlying only when no contract extra is given; a given one that does not
// read or lacks its partners refuses the call, sending nothing.
TEST_F(GateIoOptionClient, OnlyNoContractExtrasSelectTheWholeUnderlying) {
    Client c = client();
    // Starts from the full set for the recorded call, sets the changed values, then erases the
    // removed keys. It works on its own copy, so no row affects another.
    const auto with = [](std::initializer_list<std::pair<const std::string, std::string>> changes,
                         std::initializer_list<std::string> removed = {}) {
        ExtraParams extras = call_extras();
        for (const auto& [key, value] : changes) extras[key] = value;
        for (const auto& key : removed) extras.erase(key);
        return extras;
    };
    // Each row is tried on both calls, cancel-all and the listing, since both must select alike. A
    // selection that silently widened would cancel every order on the underlying.
    struct Row {
        std::string name;
        std::optional<ExtraParams> extras;
        bool sent;
        std::string outcome;  // the selection in both queries, or the refusal of both calls
    };
    // Extras that have nothing to do with the contract, such as "limit", still mean the whole
    // underlying, but one contract extra is enough to require all three. The type given alone
    // lacks two partners, and the message names the first of them, the delivery date. The strike
    // "6500O" ends in the letter O, not a zero. An empty value is an invalid one, not an absent
    // one.
    const Row rows[] = {
        {"the whole contract", call_extras(), true, "contract=BTC_USDT-20211130-65000-C"},
        {"no extras", std::nullopt, true, "underlying=BTC_USDT"},
        {"other extras only", ExtraParams{{"limit", "5"}}, true, "underlying=BTC_USDT"},
        {"a mistyped type", with({{"option_type", "cal"}}), false, R"(Invalid option_type: "cal")"},
        {"an empty type", with({{"option_type", ""}}), false, R"(Invalid option_type: "")"},
        {"a date that is no time", with({{"option_delivery_date", "tomorrow"}}), false,
         R"(Invalid option_delivery_date: "tomorrow")"},
        {"an empty strike", with({{"option_price", ""}}), false, R"(Invalid option_price: "")"},
        {"a strike that is no number", with({{"option_price", "6500O"}}), false, R"(Invalid option_price: "6500O")"},
        {"no type", with({}, {"option_type"}), false,
         "Missing option_type: option_delivery_date, option_price and option_type name an option together"},
        {"a type alone", ExtraParams{{"option_type", "put"}}, false,
         "Missing option_delivery_date: option_delivery_date, option_price and option_type name an option "
         "together"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto before = gate.requests(orders_path).size();
        // The cancellation goes first and the listing second. The checks by index below rely on
        // this order.
        auto cancelled = run([&] { return c.cancel_all_orders(CurrencyPair("BTC", "USDT"), row.extras); });
        auto listed = run([&] { return c.get_open_orders(CurrencyPair("BTC", "USDT"), row.extras); });
        const auto requests = gate.requests(orders_path);
        if (!row.sent) {
            ASSERT_FALSE(cancelled);
            ASSERT_FALSE(listed);
            EXPECT_EQ(cancelled.error().message(), row.outcome);
            EXPECT_EQ(listed.error().message(), row.outcome);
            // Neither of the two calls may have sent anything.
            EXPECT_EQ(requests.size(), before);
            continue;
        }
        ASSERT_TRUE(cancelled) << cancelled.error().message();
        ASSERT_TRUE(listed) << listed.error().message();
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_EQ(requests[before].method, "DELETE");
        // The cancellation's query is the selection and nothing more: even the row with "limit"
        // gives just "?underlying=BTC_USDT". The listing adds members of its own, such as the
        // status, so there the selection is only searched for.
        EXPECT_EQ(requests[before].target, std::string(orders_path) + "?" + row.outcome);
        EXPECT_NE(requests[before + 1].target.find(row.outcome), std::string::npos) << requests[before + 1].target;
    }
}

TEST_F(GateIoOptionClient, PositionsBalanceAndRefusals) {
    Client c = client();
    // The pair does not filter: ETH/USDT is asked for and the BTC option comes back. The request
    // has no query either, so a caller that wants one underlying has to pick it out of the result.
    auto positions = run([&] { return c.get_open_positions(CurrencyPair("ETH", "USDT"), std::nullopt); });
    ASSERT_TRUE(positions) << positions.error().message();
    ASSERT_EQ(positions->size(), 1u);
    EXPECT_EQ(positions->front().symbol, CurrencyPair("BTC", "USDT-20211216-5000-P"));
    EXPECT_DOUBLE_EQ(positions->front().quantity, 0.001);
    EXPECT_EQ(positions->front().liquidation_price, 0.0);  // the close order is no liquidation
    EXPECT_EQ(positions->front().position_side, PositionSide::OneWayLong);
    EXPECT_EQ(gate.requests().back().target, "/api/v4/options/positions");

    // The options account's own balance, in its currency.
    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().message();
    ASSERT_EQ(balances->size(), 1u);
    const UnifiedBalance& usdt = balances->front();
    EXPECT_EQ(usdt.exchange, exchanges::GateIoOption);
    EXPECT_EQ(usdt.coin, "USDT");
    EXPECT_EQ(usdt.wallet_balance, 1650.443022);
    EXPECT_EQ(usdt.available_balance, 1514.901537);
    EXPECT_EQ(usdt.margin_balance, 1610.329422);
    EXPECT_EQ(usdt.initial_margin, 139.74496);  // the positions' and the orders' margins
    EXPECT_EQ(usdt.maintenance_margin, 135.541485);
    EXPECT_EQ(gate.requests().back().target, "/api/v4/options/accounts");

    // Counted before the unsupported calls so that the last check can show that none of them
    // reached gate.
    const auto sent = gate.requests().size();
    // Gives "done" for a call that succeeds, so a call that unexpectedly goes through fails the
    // comparison of texts instead of reading an error that is not there.
    const auto message = [](const auto& result) { return result ? std::string("done") : result.error().message(); };
    ReplaceOrderRequest amend;
    amend.currency_pair = CurrencyPair("BTC", "USDT");
    amend.order_id = ExchangeOrderId("1");
    // The calls run here, while the array is being filled; the loop below only compares their
    // texts. The empty batches are refused like the others and do not count as done for having
    // nothing to do.
    const std::pair<std::string, std::string> rows[] = {
        {message(run([&] { return c.replace_order(amend); })), "GateIoOption does not support replace_order"},
        {message(run([&] { return c.get_order_book_snapshot(CurrencyPair("BTC", "USDT"), std::nullopt); })),
         "GateIoOption does not support get_order_book_snapshot"},
        {message(run([&] { return c.get_funding_rate(CurrencyPair("BTC", "USDT")); })),
         "GateIoOption has yet to implement get_funding_rate"},
        {message(run([&] { return c.place_batch_order({}); })), "GateIoOption has yet to implement place_batch_order"},
        {message(run([&] { return c.cancel_batch_order({}); })),
         "GateIoOption has yet to implement cancel_batch_order"},
        {message(run([&] { return c.replace_batch_order({amend}); })),
         "GateIoOption has yet to implement replace_batch_order"},
    };
    for (const auto& [got, expected] : rows) EXPECT_EQ(got, expected);
    EXPECT_EQ(gate.requests().size(), sent);
}

// A position names its option by the pair its orders take: that pair alone places, lists and cancels on the contract.
TEST_F(GateIoOptionClient, APositionsPairNamesItsContract) {
    Client c = client();
    auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions && positions->size() == 1) << (positions ? "" : positions.error().message());
    // A copy, so the pair stays usable on its own in the calls that follow.
    const CurrencyPair held = positions->front().symbol;
    EXPECT_EQ(held, CurrencyPair("BTC", "USDT-20211216-5000-P"));
    // The {} here is an empty optional, not the default extras of order(), so the pair BTC/USDT is
    // left without a contract.
    auto placed = run([&] { return c.place_order(order(OrderType::limit(), OrderSide::Sell, 0.0001, 100, {})); });
    ASSERT_FALSE(placed);  // the underlying alone names no contract
    OrderRequest close = order(OrderType::limit(), OrderSide::Sell, 0.0001, 100, std::nullopt);
    // The position's pair already holds the whole name: base and quote joined by an underscore
    // give BTC_USDT-20211216-5000-P, so no extras are needed. The rest of the order is the same as
    // the one just refused.
    close.currency_pair = held;
    placed = run([&] { return c.place_order(close); });
    ASSERT_TRUE(placed) << placed.error().message();
    EXPECT_EQ(placed->symbol, "BTC_USDT-20211216-5000-P");
    EXPECT_NE(gate.requests(orders_path).back().body.find(R"("contract":"BTC_USDT-20211216-5000-P")"),
              std::string::npos);
    auto open = run([&] { return c.get_open_orders(held, std::nullopt); });
    // Exactly one order is expected: the one placed above on this contract.
    ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().message());
    EXPECT_EQ(gate.requests(orders_path).back().target,
              std::string(orders_path) + "?contract=BTC_USDT-20211216-5000-P&status=open");
    ASSERT_TRUE(run([&] { return c.cancel_all_orders(held, std::nullopt); }));
    EXPECT_EQ(gate.requests(orders_path).back().target,
              std::string(orders_path) + "?contract=BTC_USDT-20211216-5000-P");
}

// A position and an open order of an option listed since the client was built: the contract list is asked again
// once and both read, where they failed ("Cannot find symbol info for ... in exchange gate_io_option").
TEST_F(GateIoOptionClient, AnOptionListedSinceIsRead) {
    const std::string held = "BTC_USDT-20211216-5000-P";  // the recorded position's contract
    // The order of these steps makes the case: the contract is off the list while the client is
    // built, so the client's own table lacks it, and it is listed again only afterwards.
    gate.delist_contract(held);
    Client c = client();
    gate.list_contract(held);
    // Counted after the build, whose own requests for the contracts would otherwise be included.
    const auto before = gate.requests("/api/v4/options/contracts").size();
    auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions) << positions.error().message();
    ASSERT_EQ(positions->size(), 1u);
    EXPECT_EQ(positions->front().symbol, CurrencyPair("BTC", "USDT-20211216-5000-P"));
    // Both underlyings asked again, once.
    EXPECT_EQ(gate.requests("/api/v4/options/contracts").size(), before + 2);

    // An open order of an option listed after another client was built.
    Client other = client();
    const std::string listed = "BTC_USDT-20211231-60000-C";
    // Listed only once the second client exists, so this client too has to ask for the contracts
    // again before it can read the order.
    gate.list_contract(listed);
    gate.add_open_orders(listed, 1);
    auto open = run([&] { return other.get_open_orders(CurrencyPair("BTC", "USDT-20211231-60000-C"), std::nullopt); });
    // Taken off the list before the assertions, because a failing ASSERT leaves the test at once
    // and would skip it.
    gate.delist_contract(listed);
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_EQ(open->size(), 1u);
    // The unified order carries the contract's full name as a text, whereas a position carries it
    // as a pair.
    EXPECT_EQ(open->front().symbol, listed);
    ASSERT_TRUE(
        run([&] { return other.cancel_all_orders(CurrencyPair("BTC", "USDT-20211231-60000-C"), std::nullopt); }));
}

// Gate.io's refusals of an options request are read with the options labels.
TEST_F(GateIoOptionClient, RefusalsReadTheOptionsLabels) {
    Client c = client();
    // Sets the answer for the next request to this path, whatever its method: it serves the
    // placement here and the listing further down. The body is Gate.io's label and message with
    // status 400.
    gate.fail_next(std::string(orders_path), {400, R"({"label":"BALANCE_NOT_ENOUGH","message":"not enough"})"});
    auto placed = run([&] { return c.place_order(order(OrderType::limit(), OrderSide::Buy, 0.0003, 100)); });
    ASSERT_FALSE(placed);
    // Null when the failure did not come from the exchange, so it is asserted before it is read.
    // The client's own refusals are plain errors and would stop here.
    const ExchangeError* error = exchange_error(placed.error());
    ASSERT_NE(error, nullptr) << placed.error().message();
    EXPECT_EQ(error->kind(), ExchangeErrorKind::InsufficientFunds);
    // The message keeps the label in front of Gate.io's text, so a label that is not in the table
    // can still be recognised from it.
    EXPECT_EQ(error->message, "BALANCE_NOT_ENOUGH: not enough");

    // An order Gate.io does not know is no order to cancel: OrderNotFound, not an invalid order.
    auto gone = run([&] { return c.cancel_order({CurrencyPair("BTC", "USDT"), ExchangeOrderId("999"), {}}); });
    ASSERT_FALSE(gone);
    ASSERT_NE(exchange_error(gone.error()), nullptr) << gone.error().message();
    EXPECT_EQ(exchange_error(gone.error())->kind(), ExchangeErrorKind::OrderNotFound);
    EXPECT_EQ(exchange_error(gone.error())->message, "ORDER_NOT_FOUND: Order not found");
    // A throttled request keeps Gate.io's label and text, not its whole body.
    gate.fail_next(std::string(orders_path),
                   {429, R"({"label":"TOO_MANY_REQUESTS","message":"Request Rate limit Exceeded"})"});
    auto throttled = run([&] { return c.get_open_orders(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_FALSE(throttled);
    ASSERT_NE(exchange_error(throttled.error()), nullptr) << throttled.error().message();
    EXPECT_EQ(exchange_error(throttled.error())->kind(), ExchangeErrorKind::RateLimit);
    // Only label and text remain, joined in the same form as for the other refusals, without the
    // JSON around them.
    EXPECT_EQ(exchange_error(throttled.error())->message, "TOO_MANY_REQUESTS: Request Rate limit Exceeded");
}

// The options market reads its own labels; the futures markets keep theirs.
TEST(GateIoOptionLabels, EachMarketReadsItsOwnLabels) {
    using ri_vevizidav::gateio::error_from_response;
    using ri_vevizidav::gateio::market_labels;
    struct Row {
        Exchange exchange;
        std::string body;
        ExchangeErrorKind kind;
    };
    // The same label can mean different things by market: ORDER_FINISHED is an invalid order for
    // the inverse futures but Unknown for options, and BALANCE_NOT_ENOUGH is lack of funds for
    // options but Unknown for the linear futures. A body that is a list is read by position, label
    // first and message second.
    const Row rows[] = {
        {exchanges::GateIoOption, R"({"label":"BALANCE_NOT_ENOUGH","message":"x"})",
         ExchangeErrorKind::InsufficientFunds},
        {exchanges::GateIoOption, R"({"label":"ORDER_CLOSED","message":"x"})", ExchangeErrorKind::InvalidOrder},
        {exchanges::GateIoOption, R"({"label":"AMOUNT_TOO_MUCH","message":"x","extra":1})",
         ExchangeErrorKind::InvalidOrder},
        {exchanges::GateIoOption, R"({"label":"ORDER_FINISHED","message":"x"})", ExchangeErrorKind::Unknown},
        {exchanges::GateIoOption, R"(["INVALID_SIGNATURE","x"])", ExchangeErrorKind::Authentication},
        {exchanges::GateIoInverse, R"({"label":"ORDER_FINISHED","message":"x"})", ExchangeErrorKind::InvalidOrder},
        {exchanges::GateIoLinear, R"({"label":"BALANCE_NOT_ENOUGH","message":"x"})", ExchangeErrorKind::Unknown},
    };
    for (const Row& row : rows) {
        const auto error = error_from_response(market_labels(row.exchange), 400, row.body);
        // A label the market does not know must still give an error, of kind Unknown, and not an
        // empty result.
        ASSERT_TRUE(error) << row.body;
        EXPECT_EQ(error->kind(), row.kind) << platform::text::debug(row.exchange) << " " << row.body;
        // Gate.io's refusals are told apart by label, so the error's code stays unset, even though
        // a status of 400 was passed in.
        EXPECT_FALSE(error->code.has_value());
    }
}

}  // namespace
}  // namespace option_client_test
