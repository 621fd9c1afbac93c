// Bitmart's request side and records: hosts, client ids and cache keys of the three markets, the headers builder,
// the symbol details (Bitmart's documented answer) and their unified table, the depth snapshot (a body written from
// the depth record's table), and the records the system's request form answers with (Binance's spot and USD-M
// bodies), converted for the Bitmart market that answered.

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/bitmart/endpoints.h"
#include "ri_vevizidav/bitmart/headers_builder.h"
#include "ri_vevizidav/bitmart/models/balance.h"
#include "ri_vevizidav/bitmart/models/futures_order.h"
#include "ri_vevizidav/bitmart/models/order.h"
#include "ri_vevizidav/bitmart/models/order_book.h"
#include "ri_vevizidav/bitmart/models/position_risk.h"
#include "ri_vevizidav/bitmart/models/spot_symbol.h"
#include "ri_vevizidav/bitmart/models/spot_symbol_rules.h"
#include "support/bitmart_stand_in.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/unified_order.h"

namespace models_test {
namespace {

namespace json = platform::json;
namespace bm = ri_vevizidav::binance::models;
using namespace ri_vevizidav::bitmart;
using namespace ri_vevizidav::bitmart::models;
// Named outright: the futures client's header, compiled in the same unit, declares ri_vevizidav::bitmart::futures too.
namespace futures = ri_vevizidav::bitmart::models::futures;
using namespace zq_core::domain;

// The refusal loop below goes through this list, so a new market has to be added here to be
// covered.
constexpr ApiType markets[] = {ApiType::Spot, ApiType::LinearContract, ApiType::InverseContract};

// Endpoints are chosen by market, environment and kind. Mainnet gives addresses, the other two
// environments give errors, and the cache key is built on the same choice.
TEST(BitmartEndpoints, HostsIdsKeysAndRefusals) {
    const std::vector<std::pair<ApiType, std::string>> ids = {{ApiType::Spot, "bitmart-spot"},
                                                              {ApiType::LinearContract, "bitmart-linear_contract"},
                                                              {ApiType::InverseContract, "bitmart-inverse_contract"}};
    for (const auto& [api, id] : ids) EXPECT_EQ(default_client_id(api), id);
    // One REST host; each market keeps its symbol information under a key of its own.
    const std::vector<std::pair<ApiType, std::string>> keys = {
        {ApiType::Spot, "api-cloud.bitmart.com_spot_symbol_info"},
        {ApiType::LinearContract, "api-cloud.bitmart.com_linear_contract_symbol_info"},
        {ApiType::InverseContract, "api-cloud.bitmart.com_inverse_contract_symbol_info"}};
    // As the REST host is the same for the three markets, the host alone would make their keys
    // collide. The market's name stands between host and suffix: "api-cloud.bitmart.com", "_spot",
    // "_symbol_info".
    for (const auto& [api, key] : keys) {
        EXPECT_EQ(get_url(api, Environment::Mainnet, EndpointKind::Rest).value(), "api-cloud.bitmart.com");
        EXPECT_EQ(symbol_info_cache_key(api, Environment::Mainnet, EndpointKind::Rest, "symbol_info").value(), key);
    }
    // The address comes without a scheme and with its query already attached. Spot has a websocket
    // host of its own, while the two futures markets share another, with "/api" for the public
    // stream and "/user" for the private one.
    EXPECT_EQ(get_url(ApiType::Spot, Environment::Mainnet, EndpointKind::WebsocketPrivate).value(),
              "ws-manager-compress.bitmart.com/user?protocol=1.1");
    EXPECT_EQ(get_url(ApiType::LinearContract, Environment::Mainnet, EndpointKind::WebsocketPublic).value(),
              "openapi-ws-v2.bitmart.com/api?protocol=1.1");
    EXPECT_EQ(get_url(ApiType::InverseContract, Environment::Mainnet, EndpointKind::WebsocketPrivate).value(),
              "openapi-ws-v2.bitmart.com/user?protocol=1.1");
    const std::vector<std::pair<Environment, std::string>> refusals = {
        {Environment::Testnet, "not implemented: Testnet environment is not supported on Bitmart"},
        {Environment::Demo, "not implemented: Demo environment is not supported on Bitmart"}};
    // Three markets by three kinds by two environments make 18 refused addresses, so no
    // combination slips through with a mainnet host.
    for (const ApiType api : markets) {
        for (const EndpointKind kind :
             {EndpointKind::Rest, EndpointKind::WebsocketPublic, EndpointKind::WebsocketPrivate}) {
            for (const auto& [environment, text] : refusals) {
                EXPECT_EQ(get_url(api, environment, kind).error().message(), text);
                // The key is checked for REST alone, the kind the cached symbol information is
                // fetched through. It fails with the same text as the address, so the cause
                // reaches the caller unchanged.
                if (kind == EndpointKind::Rest) {
                    EXPECT_EQ(symbol_info_cache_key(api, environment, kind, "symbol_info").error().message(), text);
                }
            }
        }
    }
}

TEST(BitmartHeaders, BinanceHeadersUnderBitmartsName) {
    // The window of 5000 shows in the debug text but not in the headers compared below.
    const auto builder = make_headers_builder(ApiType::LinearContract, "key", 5000);
    EXPECT_EQ(platform::text::debug(builder),
              R"(HeadersBuilderBitmart { api_type: LinearContract, api_key: "key", recv_window: 5000 })");
    // The method and the presence of a body must make no difference: one expected list serves all
    // three rounds.
    for (const auto method : {zq_core::client::rest::HttpMethod::Get, zq_core::client::rest::HttpMethod::Post,
                              zq_core::client::rest::HttpMethod::Delete}) {
        // A fresh list in each round, so the comparison sees the headers of one build and nothing
        // left from the round before.
        zq_core::client::rest::HeaderList headers;
        zq_core::client::rest::RequestToSign request;
        request.method = method;
        request.body = method == zq_core::client::rest::HttpMethod::Post ? R"({"a":1})" : "";
        builder.build_headers(headers, request);
        // The key travels under Binance's header name, and no header carries a signature.
        EXPECT_EQ(headers,
                  (zq_core::client::rest::HeaderList{{"Content-Type", "application/json"}, {"X-MBX-APIKEY", "key"}}));
    }
}

// Adds a record by inserting a comma and the new text before the last closing bracket, so [A]
// becomes [A,B]. This needs a list that already has an element, and no other array closing after
// it.
std::string with_symbol(const std::string& documented, const std::string& symbol) {
    std::string text = documented;
    text.insert(text.rfind(']'), "," + symbol);
    return text;
}

// Follows one answer through its whole life: read from Bitmart's text, written as the cache stores
// it, read back, then turned into the unified table.
TEST(BitmartSymbolDetails, DocumentedAnswerReadsConvertsAndRoundTrips) {
    KN_LOAD_FIXTURE(text, "bitmart/spot/07-trading-pair-details.response.json");
    auto response = json::from_str<spot::SymbolInfoResponse>(*text);
    ASSERT_TRUE(response) << response.error().display();
    EXPECT_EQ(response->code, 1000);
    EXPECT_EQ(response->trace, "a1b2c3d4-e5f6-7890-abcd-ef1234567890");
    ASSERT_EQ(response->data.symbols.size(), 1u);
    const spot::SymbolInfoResult& btc = response->data.symbols[0];
    EXPECT_EQ(btc.status, "trading");
    EXPECT_EQ(btc.base_asset, "BTC");
    EXPECT_EQ(btc.quote_asset, "USDT");
    EXPECT_EQ(btc.price_max_precision, 6.0);
    EXPECT_EQ(btc.min_buy_amount, 5.0);
    EXPECT_EQ(btc.expiration, "");

    // The cache's text: the records' own keys, code a number, the six amounts as text; it reads back equal.
    const std::string written = json::to_string(*response);
    // Searching backwards from position 0 can match at the very start alone, so this is a test of
    // how the text begins.
    EXPECT_EQ(written.rfind(R"({"code":1000,"message":"success","trace":"a1b2c3d4)", 0), 0u) << written;
    // The small step is written as 0.00001 and not as 1e-05, and the two precisions, numbers in
    // the record, come out as text.
    EXPECT_NE(written.find(R"("status":"trading","base_asset":"BTC","quote_asset":"USDT","quote_increment":"0.01",)"
                           R"("base_min_size":"0.00001","price_min_precision":"2","price_max_precision":"6")"),
              std::string::npos)
        << written;
    // The cache hands this text back to the same reader, so anything lost in writing would be lost
    // for each client that starts from the cache.
    EXPECT_EQ(json::from_str<spot::SymbolInfoResponse>(written).value(), *response);

    // The unified table; a symbol whose steps have no decimal form is left out with a WARN naming it, and a later
    // record of one symbol replaces an earlier one.
    auto listed = json::from_str<spot::SymbolInfoResponse>(
        with_symbol(with_symbol(*text, support::bitmart_eth_usdt_symbol),
                    R"({"symbol":"INF_USDT","status":"t","base_asset":"INF","quote_asset":"USDT",)"
                    R"("quote_increment":"0.1","base_min_size":"INF","price_min_precision":1,"price_max_precision":1,)"
                    R"("min_buy_amount":"1,000.5","min_sell_amount":1,"expiration":""})"));
    // The added record is odd on purpose and still has to read: "INF" becomes infinity and
    // "1,000.5" loses its comma and becomes 1000.5. Dropping it is the conversion's work, not the
    // reader's.
    ASSERT_TRUE(listed) << listed.error().display();
    // A copy of the ETH_USDT record with its amount changed to 7, so the check on the table can
    // tell which of the two was kept.
    spot::SymbolInfoResult later = listed->data.symbols[1];
    later.min_buy_amount = 7;
    listed->data.symbols.push_back(later);
    // Opened before the conversion, which is where the warning about the dropped symbol is logged.
    platform::log::ScopedCapture capture;
    const auto table = spot::to_unified_symbol_info(*listed, "bitmart-test");
    EXPECT_NE(capture.sink().dump().find("INF_USDT"), std::string::npos) << capture.sink().report();
    // Four records went in: BTC_USDT, ETH_USDT, INF_USDT and the second ETH_USDT. One is dropped
    // and two share a key, which leaves 2.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(listed->data.symbols[2].min_buy_amount, 1000.5);
    EXPECT_EQ(listed->data.symbols[2].base_min_size, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(spot::has_decimal_steps(listed->data.symbols[2]));
    EXPECT_EQ(table.count("INF_USDT"), 0u);
    // The amount 7 is the later record's, so the last record of a symbol wins.
    EXPECT_EQ(table.at("ETH_USDT").min_amount, 7.0);
    const UnifiedSymbolInfo& unified = table.at("BTC_USDT");
    EXPECT_EQ(unified.symbol, CurrencyPair("BTC", "USDT"));
    // The precision is the number of decimals in the smallest quantity: 0.00001 gives 5.
    EXPECT_EQ(unified.quantity_precision, 5);
    // Two decimals, in step with the tick of 0.01; the record's price_max_precision of 6 is not
    // what is used.
    EXPECT_EQ(unified.price_precision, 2);
    EXPECT_EQ(unified.tick_size, 0.01);
    EXPECT_EQ(unified.min_qty, 0.00001);
    // The record has a minimum for buying and one for selling; the unified amount follows the
    // buying one, as the changed ETH_USDT record shows.
    EXPECT_EQ(unified.min_amount, 5.0);
    // The record names no upper limits, so the largest double stands for "no limit" and a
    // comparison against it passes for finite values.
    EXPECT_EQ(unified.max_qty, std::numeric_limits<double>::max());
    EXPECT_EQ(unified.max_amount, std::numeric_limits<double>::max());
    EXPECT_EQ(unified.exchange, exchanges::BitmartSpot);
    EXPECT_FALSE(unified.option_info.has_value());
    EXPECT_FALSE(unified.quanto_multiplier.has_value());
}

TEST(BitmartSymbolDetails, ReadingFailuresTable) {
    // The two fragments leave a gap for "quote_increment" and an open end for "expiration", so a
    // row can break one field and keep the rest readable.
    const std::string symbol_head = R"({"symbol":"A_B","status":"t","base_asset":"A","quote_asset":"B",)";
    const std::string amounts = R"("base_min_size":"1","price_min_precision":1,"price_max_precision":1,)"
                                R"("min_buy_amount":"1","min_sell_amount":"1")";
    // Wraps a symbol in an envelope that reads well, so a failure comes from the symbol itself.
    const auto answer = [](const std::string& symbol) {
        return R"({"code":1000,"message":"m","trace":"t","data":{"symbols":[)" + symbol + "]}}";
    };
    // Amounts may be text or number, so null matches neither form, and an empty text fails as a
    // number instead of counting as zero. "status" and "trade_status" are two names of one field,
    // so having both is a duplicate. The code must be a whole number: the text "1000" and 1000.5
    // are both refused.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {answer(symbol_head + R"("quote_increment":"x",)" + amounts + R"(,"expiration":""})"), "parsing a float"},
        {answer(symbol_head + R"("quote_increment":"",)" + amounts + R"(,"expiration":""})"), "parsing a float"},
        {answer(symbol_head + R"("quote_increment":null,)" + amounts + R"(,"expiration":""})"),
         "data did not match any variant of untagged enum StringOrFloat"},
        {answer(symbol_head + R"("quote_increment":"1",)" + amounts + "}"), "missing field `expiration`"},
        {answer(R"({"symbol":"A_B","status":"t","trade_status":"t"})"), "duplicate field `status`"},
        {R"({"code":"1000","message":"m","trace":"t","data":{"symbols":[]}})", "invalid type: string"},
        {R"({"code":1000.5,"message":"m","trace":"t","data":{"symbols":[]}})", "invalid type"},
        {R"({"code":1000,"message":"m","trace":"t","data":{}})", "missing field `symbols`"},
    };
    for (const auto& [text, message] : cases) {
        auto read = json::from_str<spot::SymbolInfoResponse>(text);
        ASSERT_FALSE(read) << text;
        EXPECT_NE(read.error().message().find(message), std::string::npos) << read.error().message();
    }
    // Unknown keys are skipped, and a negative code with no symbols still reads. The reader
    // therefore does not tell a refusal from an answer; whoever uses the record has to look at the
    // code.
    auto empty = json::from_str<spot::SymbolInfoResponse>(
        R"({"code":-5,"message":"m","trace":"t","extra":[1],"data":{"symbols":[],"x":null}})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->data.symbols.empty());
}

// The depth record's table, not Bitmart's documented depth (another shape).
TEST(BitmartOrderBook, WrittenDepthConvertsInOrder) {
    KN_LOAD_FIXTURE(text, "bitmart/spot/depth.written.response.json");
    auto book = json::from_str<OrderBookSnapshot>(*text);
    ASSERT_TRUE(book) << book.error().display();
    // The record holds just an update id and the two sides of the book, so the market and the pair
    // have to be passed in by the caller.
    const auto unified = into_unified(*book, exchanges::BitmartSpot, CurrencyPair("BTC", "USDT"));
    // An update id of 0 and a side without levels are ordinary values here and not errors.
    EXPECT_EQ(unified.last_update_id, 0u);
    EXPECT_EQ(unified.symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_TRUE(unified.bids.empty());
    // The levels keep the order of the body, lowest ask first, and their texts become numbers.
    EXPECT_EQ(unified.asks, (std::vector<UnifiedOrderBookLevel>{{30000.1, 0.5}, {30000.2, 1.25}, {30001.0, 0.001}}));
    EXPECT_FALSE(unified.flag);
    EXPECT_EQ(unified.exchange, exchanges::BitmartSpot);
    // A level is exactly two texts, price and quantity. The rows break this with a bare number, a
    // single item and a third item; the last row leaves out one side of the book.
    for (const char* bad :
         {R"({"lastUpdateId":1,"bids":[["1",2]],"asks":[]})", R"({"lastUpdateId":1,"bids":[["1"]],"asks":[]})",
          R"({"lastUpdateId":1,"bids":[["1","2","3"]],"asks":[]})", R"({"lastUpdateId":1,"bids":[]})"}) {
        EXPECT_FALSE(json::from_str<OrderBookSnapshot>(bad)) << bad;
    }
}

// The bodies are read by Binance's order reader into records whose conversion puts the Bitmart
// spot tag on the result.
TEST(BitmartSpotOrders, BinanceSpotBodiesReadAndConvertToBitmartSpot) {
    KN_LOAD_FIXTURE(placed, "binance/spot/order/new.result.response.json");
    auto created = bm::read_order<CreateOrderResult>(*placed);
    ASSERT_TRUE(created) << created.error().display();
    const auto order = to_unified_order(*created);
    // The exchange sends the id as the number 28, and the unified order keeps it as text.
    EXPECT_EQ(order.exchange_order_id.value, "28");
    EXPECT_EQ(order.client_order_id.value, "6gCrw2kRUAF9CvJDGP16IP");
    EXPECT_EQ(order.symbol, "BTCUSDT");
    EXPECT_EQ(order.price, 0.0);  // present, not absent
    EXPECT_EQ(order.quantity, 10.0);
    EXPECT_EQ(order.order_type, OrderType::market());
    EXPECT_EQ(order.exchange, exchanges::BitmartSpot);
    // Absent and not false: a spot order has no such notion, while the futures orders further down
    // do give a value.
    EXPECT_FALSE(order.is_reduce_only.has_value());
    // The unified order carries the whole record it was made from, so details without a unified
    // field are still at hand.
    EXPECT_EQ(order.orig, *created);
    // The raw record of the unified answer, under the records' own keys; it reads back equal.
    const std::string written = json::to_string(*created);
    // The record writes "order_id" where the exchange sends "orderId". The reader has to take both
    // names, since it reads the exchange's body above and this written text below.
    EXPECT_EQ(written.rfind(R"({"symbol":"BTCUSDT","order_id":28,"order_list_id":-1,)", 0), 0u) << written;
    EXPECT_NE(written.find(R"("price":"0","orig_quantity":"10")"), std::string::npos) << written;
    EXPECT_EQ(json::from_str<CreateOrderResult>(written).value(), *created);

    KN_LOAD_FIXTURE(cancelled, "binance/spot/order/cancel.response.json");
    auto cancel = bm::read_order<CancelOrderResult>(*cancelled);
    ASSERT_TRUE(cancel) << cancel.error().display();
    // The answer to a cancel carries two client ids, the cancelled order's own and that of the
    // cancel request. The first is kept, so the result can be matched with the order that was
    // placed.
    EXPECT_EQ(to_unified_order(*cancel).client_order_id.value, "myOrder1");  // not "cancelMyOrder1"
    KN_LOAD_FIXTURE(open, "binance/spot/order/open-orders.response.json");
    auto orders = bm::read_orders<GetOrderResult>(*open);
    ASSERT_TRUE(orders && orders->size() == 1u);
    // These two fields hold text, and the unified order gives them as numbers. A fill of 0.004 for
    // 104 in all corresponds to a price of 26000.
    orders->front().executed_quantity = "0.004";
    orders->front().cummulative_quote_quantity = "104";
    // The records are moved into the conversion and not used again afterwards. The first order is
    // copied out, because the returned list is a temporary that ends with this statement.
    const auto open_order = to_unified_orders(std::move(*orders)).front();
    EXPECT_EQ(open_order.exchange, exchanges::BitmartSpot);
    EXPECT_EQ(open_order.filled_quantity, 0.004);  // what it has filled, and for what
    EXPECT_EQ(open_order.filled_value, 104.0);

    // Every field is required; order ids are numbers.
    for (const char* bad : {R"({"symbol":"X","orderId":1,"orderListId":-1,"clientOrderId":"c","transactTime":1})",
                            R"({"orderId":"28"})", R"({"orderId":-1})", R"({"orderId":1,"order_id":1})"}) {
        EXPECT_FALSE(bm::read_order<CreateOrderResult>(bad)) << bad;
    }
    // Repeats the first row to see why it failed: the message has to name the first field that is
    // missing.
    EXPECT_NE(bm::read_order<CreateOrderResult>(
                  R"({"symbol":"X","orderId":1,"orderListId":-1,"clientOrderId":"c","transactTime":1})")
                  .error()
                  .message()
                  .find("missing field `price`"),
              std::string::npos);
}

TEST(BitmartWallet, BinanceWalletBodyGivesBitmartBalances) {
    KN_LOAD_FIXTURE(text, "binance/spot/wallet/capital-config-getall.response.json");
    auto coins = json::from_str<BalanceResultResponse>(*text);
    ASSERT_TRUE(coins) << coins.error().display();
    ASSERT_FALSE(coins->empty());
    // Set by hand, so the sums below do not depend on the recorded amounts.
    coins->front().free = 1.5;
    coins->front().locked = 0.5;
    const auto balances = to_unified_balances(std::move(*coins), exchanges::BitmartSpot);
    EXPECT_EQ(balances.front().exchange, exchanges::BitmartSpot);
    // The wallet balance is free and locked together, 1.5 + 0.5 = 2.0, while the available balance
    // is the free part alone.
    EXPECT_EQ(balances.front().wallet_balance, 2.0);
    EXPECT_EQ(balances.front().available_balance, 1.5);
    // A spot wallet has no margin, so the three fields stay absent instead of reading as zero.
    EXPECT_FALSE(balances.front().initial_margin || balances.front().margin_balance ||
                 balances.front().maintenance_margin);
}

// The futures markets' positions and orders are Binance's USD-M records, tagged with the Bitmart market asked for.
TEST(BitmartFutures, PositionsAndOrdersConvertForEitherFuturesMarket) {
    KN_LOAD_FIXTURE(risk, "binance/usdm/position/position-risk-v2.response.json");
    auto positions = json::from_str<std::vector<PositionRisk>>(*risk);
    ASSERT_TRUE(positions && !positions->empty());
    // Holds BTCUSDT alone. The conversion takes the pair from this table, which is what makes the
    // ETHUSDT case at the end fail.
    bm::SymbolInfoMap table;
    table["BTCUSDT"].symbol = CurrencyPair("BTC", "USDT");
    // A copy with round numbers: 2 at an entry price of 100 is worth 200, and at a leverage of 20
    // the margin is 200 / 20 = 10. On the inverse market this is divided by the price, 10 / 100 =
    // 0.1 of the coin.
    PositionRisk held = positions->at(0);
    held.position_amount = 2;
    held.entry_price = 100;
    held.leverage = "20";
    held.margin_type = "isolated";
    // The amount stays positive while the side says Short, so the expected HedgeShort can come
    // from this field alone and not from the sign.
    held.position_side = EventPositionSide::Short;
    KN_LOAD_FIXTURE(placed, "binance/usdm/order/new.response.json");
    KN_LOAD_FIXTURE(open, "binance/usdm/order/open-orders.response.json");
    KN_LOAD_FIXTURE(cancelled, "binance/usdm/order/cancel.response.json");
    auto created = bm::read_order<futures::CreateOrderResult>(*placed);
    auto listed = bm::read_orders<futures::GetOrderResult>(*open);
    auto cancel = bm::read_order<futures::CancelOrderResult>(*cancelled);
    ASSERT_TRUE(created && listed && !listed->empty() && cancel);
    // The same records go through both markets, so any difference in the results comes from the
    // market passed in.
    for (const Exchange market : {exchanges::BitmartLinear, exchanges::BitmartInverse}) {
        auto position = into_unified(held, market, table);
        ASSERT_TRUE(position) << position.error().message();
        EXPECT_EQ(position->exchange, market);
        EXPECT_EQ(position->value, 200.0);
        // In the market's money: USDT on the linear market, the coin on the inverse one (200 USD at 100, 20x).
        EXPECT_EQ(position->initial_margin, market == exchanges::BitmartLinear ? 10.0 : 0.1);
        EXPECT_EQ(position->position_side, PositionSide::HedgeShort);
        EXPECT_EQ(position->margin, PositionMargin::Isolated);

        const auto order = futures::to_unified_order(*created, market);
        EXPECT_EQ(order.exchange, market);
        EXPECT_EQ(order.exchange_order_id.value, "22542179");
        // Present and false, unlike on a spot order, where the value is absent.
        EXPECT_EQ(order.is_reduce_only, false);
        EXPECT_EQ(order.orig, *created);
        // Inside the loop this name hides the loaded fixture of the same name, which has already
        // been read into the list by then.
        const auto open = futures::to_unified_order(listed->front(), market);
        EXPECT_EQ(open.exchange, market);
        EXPECT_EQ(open.filled_quantity, 0.0);
        // The linear market gives the value filled, 0 here, while on the inverse market it is left
        // absent, so a caller has to check before using it.
        EXPECT_EQ(open.filled_value, market == exchanges::BitmartInverse ? std::nullopt : std::optional(0.0));
        EXPECT_EQ(futures::to_unified_order(*cancel, market).exchange, market);
    }
    // Changed after the loop, so the conversions above still saw BTCUSDT. The error names the
    // unknown symbol, whatever the margin text holds.
    held.symbol = "ETHUSDT";
    held.margin_type = "ISOLATED";
    EXPECT_EQ(into_unified(held, exchanges::BitmartLinear, table).error().message(), "Symbol ETHUSDT not found");
}

}  // namespace
}  // namespace models_test
