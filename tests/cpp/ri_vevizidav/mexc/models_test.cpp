// MEXC's request side and records: signing, hosts and cache keys, the error hook, the exchange information, the
// depth snapshot and the order and wallet records (MEXC's documented answers and Binance's spot bodies, one record
// for both venues).

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <tuple>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/unified_order.h"
#include "ri_vevizidav/binance/signing.h"
#include "ri_vevizidav/mexc/endpoints.h"
#include "ri_vevizidav/mexc/error_handler.h"
#include "ri_vevizidav/mexc/headers_builder.h"
#include "ri_vevizidav/mexc/models/balance.h"
#include "ri_vevizidav/mexc/models/futures_order.h"
#include "ri_vevizidav/mexc/models/order.h"
#include "ri_vevizidav/mexc/models/order_book.h"
#include "ri_vevizidav/mexc/models/position_risk.h"
#include "ri_vevizidav/mexc/models/symbol_rules.h"
#include "support/binance_stand_in.h"
#include "support/fixtures.h"
#include "support/mexc_stand_in.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/hmac.h"

namespace models_test {
namespace {

namespace json = platform::json;
namespace bm = ri_vevizidav::binance::models;
using namespace ri_vevizidav::mexc;
using namespace ri_vevizidav::mexc::models;
// Named outright: the futures client's header, compiled in the same unit, declares ri_vevizidav::mexc::futures too.
namespace futures = ri_vevizidav::mexc::models::futures;
using namespace zq_core::domain;

TEST(MexcSigning, DocumentedQueryStringThroughOurSignerAndTheStandInsChecker) {
    KN_LOAD_FIXTURE(text, "mexc/auth/spot-hmac-vectors.json");
    auto doc = json::from_str<json::Value>(*text);
    ASSERT_TRUE(doc);
    const std::string secret = *doc->find("secretKey")->if_string();
    const zq_core::utils::HmacSha256Key key(secret);
    // Example 2 ("as a query string"): its documented signature recomputes (Example 1's does not).
    const auto& example = doc->find("vectors")->if_array()->at(1);
    // The vector is picked by its position, so its name is asserted first. If the fixture is
    // reordered the test stops here instead of comparing against Example 1, whose signature does
    // not recompute.
    ASSERT_EQ(*example.find("name")->if_string(), "Example 2: as a query string");
    const std::string payload = *example.find("totalParams")->if_string();
    const std::string documented = *example.find("documented_signature")->if_string();
    EXPECT_EQ(key.sign_hex(payload), documented);
    EXPECT_EQ(support::binance_signature(secret, payload), documented);

    // The signed address: parameters in name order, "timestamp" among them, "signature" last over the query
    // before it; caller text is one parameter whatever it holds.
    ri_vevizidav::binance::QueryParams params{
        {"symbol", "BTCUSDT"}, {"side", "BUY"}, {"type", "LIMIT"}, {"newClientOrderId", "a&b=c+d é"}};
    // The call also writes to its argument: params goes in with four entries and comes out holding
    // "timestamp" as well, which the last check of this test reads back.
    auto url = ri_vevizidav::binance::signed_url("api.mexc.com", "/api/v3/order", params, key,
                                                 ri_vevizidav::binance::Signing::Signed);
    ASSERT_TRUE(url);
    const auto sent = support::query_parameters(*url);
    std::vector<std::string> names;
    for (const auto& [name, value] : sent) names.push_back(name);
    // The parameters were given with "symbol" first, so this order is made by the signer. By name
    // "signature" would stand between "side" and "symbol"; it comes last because it is computed
    // over everything before it.
    EXPECT_EQ(names,
              (std::vector<std::string>{"newClientOrderId", "side", "symbol", "timestamp", "type", "signature"}));
    // Sent raw, the "&" would start a new parameter and the "+" could be read as a space. The
    // value must be encoded in the address and come back unchanged once query_parameters has
    // decoded it.
    EXPECT_EQ(sent[0].second, "a&b=c+d é");
    const std::string query = support::raw_query_of(*url);
    // The signature covers the query as sent, so the check works on the raw text and not on the
    // decoded pairs. The offset 11 is the length of "&signature=": what follows it is the
    // signature, what precedes it is the signed payload.
    const auto at = query.rfind("&signature=");
    EXPECT_EQ(query.substr(at + 11), support::binance_signature(secret, query.substr(0, at)));
    // Index 3 is "timestamp" in the order checked above. The caller's copy and the one in the
    // address must be the same, not two readings of the clock.
    EXPECT_EQ(params.at("timestamp"), sent[3].second);
}

TEST(MexcEndpoints, HostsIdsKeysAndRefusals) {
    EXPECT_EQ(default_client_id(ApiType::Spot), "mexc-spot");
    EXPECT_EQ(default_client_id(ApiType::LinearContract), "mexc-linear_contract");
    EXPECT_EQ(default_client_id(ApiType::InverseContract), "mexc-inverse_contract");
    EXPECT_EQ(get_url(ApiType::Spot, Environment::Mainnet, EndpointKind::Rest).value(), "api.mexc.com");
    // The two sides differ both in market and in public or private stream, so one comparison pins
    // that these share a single websocket host.
    EXPECT_EQ(get_url(ApiType::LinearContract, Environment::Mainnet, EndpointKind::WebsocketPublic).value(),
              get_url(ApiType::InverseContract, Environment::Mainnet, EndpointKind::WebsocketPrivate).value());
    // The key is the REST host, an underscore and the given name. Since it is built from the host,
    // markets on one host get one key, as the next check shows for the linear and inverse
    // contracts.
    EXPECT_EQ(symbol_info_cache_key(ApiType::Spot, Environment::Mainnet, EndpointKind::Rest, "symbol_info").value(),
              "api.mexc.com_symbol_info");
    EXPECT_EQ(symbol_info_cache_key(ApiType::LinearContract, Environment::Mainnet, EndpointKind::Rest, "symbol_info"),
              symbol_info_cache_key(ApiType::InverseContract, Environment::Mainnet, EndpointKind::Rest, "symbol_info"));
    // An environment that MEXC is not given here is refused with an error value for each market.
    // It does not fall back to the mainnet host, which would send test orders to the real market.
    for (ApiType api : {ApiType::Spot, ApiType::LinearContract, ApiType::InverseContract}) {
        EXPECT_EQ(get_url(api, Environment::Testnet, EndpointKind::Rest).error().message(),
                  "not implemented: Testnet environment is not supported on MEXC");
        EXPECT_EQ(get_url(api, Environment::Demo, EndpointKind::Rest).error().message(),
                  "not implemented: Demo environment is not supported on MEXC");
    }
    EXPECT_EQ(platform::text::debug(make_headers_builder(ApiType::Spot, "mx0-key", 5000)),
              R"(HeadersBuilderMexc { api_type: Spot, api_key: "mx0-key", recv_window: 5000 })");
}

TEST(MexcErrorHook, StatusAndBodyTable) {
    // One row: the answer's status and body, then what the hook must make of them.
    struct Case {
        std::uint16_t status;
        std::string body;
        // Empty means the hook must report no error and leave the answer to the operation; code
        // and message are then not compared.
        std::optional<ExchangeErrorKind> kind;
        // Empty beside a set kind means the body gave no readable error record, so there is no
        // code to report.
        std::optional<std::int64_t> code;
        std::string message;
    };
    // The body outranks the status: 200 with code -1003 is a rate limit, and 418 with -2015 is an
    // authentication error. Codes 0 and 200 are no error. A record may also be an array, message
    // first: ["m",-1014] reads, while [-1014,"m"] does not and falls back to a text of status and
    // content, its quotes escaped with backslashes. Neighbouring codes mark where a kind begins or
    // ends: -1100 is Unknown and -1101 UnviableParameter, -1107 is Unknown and -1108 InvalidOrder.
    const std::vector<Case> cases = {
        {200, R"({"code":0,"msg":"success"})", {}, {}, ""},
        {200, R"({"code":200,"msg":"done"})", {}, {}, ""},
        {200, R"({"code":-1014})", {}, {}, ""},  // no error record: passed to the operation
        {200, R"(["m",-1014])", ExchangeErrorKind::OrderNotFound, -1014, "m"},
        {200, R"({"code":-1003,"msg":"slow down"})", ExchangeErrorKind::RateLimit, -1003, "slow down"},
        {400, R"({"code":-1015,"msg":"x"})", ExchangeErrorKind::RateLimit, -1015, "x"},
        {418, R"({"code":-2015,"msg":"bad key"})", ExchangeErrorKind::Authentication, -2015, "bad key"},
        {400, R"({"code":10,"msg":"ten"})", ExchangeErrorKind::Unknown, 10, "ten"},
        {400, R"({"code":-1005,"msg":"m"})", ExchangeErrorKind::ServiceUnavailable, -1005, "m"},
        {400, R"({"code":-1100,"msg":"m"})", ExchangeErrorKind::Unknown, -1100, "m"},
        {400, R"({"code":-1101,"msg":"m"})", ExchangeErrorKind::UnviableParameter, -1101, "m"},
        {400, R"({"code":-1107,"msg":"m"})", ExchangeErrorKind::Unknown, -1107, "m"},
        {400, R"({"code":-1108,"msg":"m"})", ExchangeErrorKind::InvalidOrder, -1108, "m"},
        {400, R"({"code":-2016,"msg":"m"})", ExchangeErrorKind::Unknown, -2016, "m"},
        {400, R"([-1014,"m"])", ExchangeErrorKind::Unknown, {}, R"(status 400, content: [-1014,\"m\"])"},
        {502,
         "<html>bad gateway</html>",
         ExchangeErrorKind::Unknown,
         {},
         "status 502, content: <html>bad gateway</html>"},
    };
    for (const auto& c : cases) {
        const auto error = error_from_response(c.status, c.body, spot_codes);
        // Presence is settled before anything is dereferenced: past this line error and c.kind are
        // both set or both empty, and the skip below handles the empty case. A failure here ends
        // the whole test, so later rows do not run.
        ASSERT_EQ(error.has_value(), c.kind.has_value()) << c.body;
        if (!error) continue;
        EXPECT_EQ(error->kind(), *c.kind) << c.body;
        EXPECT_EQ(error->code, c.code) << c.body;
        EXPECT_EQ(error->message, c.message) << c.body;
    }
}

// The documented symbol as the route answers it, beside a symbol that has every field.
std::string exchange_information(const std::string& documented_symbol) {
    // The argument comes first, so callers find it at index 0 and the complete BTCUSDT symbol at
    // index 1. It must be a JSON object and not empty, as a comma always follows it.
    return R"({"timezone":"CST","serverTime":1664416590000,"rateLimits":[],"exchangeFilters":[],"symbols":[)" +
           documented_symbol + "," + support::mexc_btcusdt_symbol + "]}";
}

TEST(MexcExchangeInformation, DocumentedSymbolReadsConvertsAndRoundTrips) {
    KN_LOAD_FIXTURE(symbol, "mexc/spot/general/exchange-info.symbol.response.json");
    auto info = json::from_str<SymbolInfoResult>(exchange_information(*symbol));
    ASSERT_TRUE(info) << info.error().display();
    ASSERT_EQ(info->symbols.size(), 2u);
    const SymbolData& documented = info->symbols[0];
    EXPECT_EQ(documented.symbol, "TOMO3LUSDT");
    EXPECT_EQ(documented.base_size_precision, 0.0001);
    EXPECT_EQ(documented.symbol_filters, std::vector<std::string>{});
    EXPECT_EQ(documented.maker_commission, "0.002");
    // Left out of the documented answer: read as absent.
    EXPECT_EQ(documented.quote_amount_precision_market, 0.0);
    // Absent numbers do not all become zero. A missing maximum reads as the largest double and so
    // limits nothing, where zero would rule out every order.
    EXPECT_EQ(documented.max_quote_amount_market, std::numeric_limits<double>::max());
    EXPECT_EQ(documented.full_name, "");

    // The cache's text: written under the snake-case names, the amounts as text; it reads back equal.
    const std::string written = json::to_string(*info);
    EXPECT_NE(written.find(R"("base_size_precision":"0.0001")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("symbol_filters":[])"), std::string::npos);
    // The same record type reads the exchange's camel-case names and the cache's snake-case ones.
    // Comparing the whole record means that values filled in by default must survive the trip too.
    EXPECT_EQ(json::from_str<SymbolInfoResult>(written).value(), *info);

    auto table = to_unified_symbol_info(*info);
    ASSERT_TRUE(table) << table.error().message();
    // The table is keyed by the exchange's own symbol text, without a separator; the entry itself
    // holds the pair split into base and quote.
    const UnifiedSymbolInfo& tomo = table->at("TOMO3LUSDT");
    EXPECT_EQ(tomo.symbol, CurrencyPair("TOMO3L", "USDT"));
    // The unified precision counts decimals, while the record's base_size_precision is a step:
    // 0.0001 has four decimals, hence 4, and the same 0.0001 is the smallest quantity below.
    EXPECT_EQ(tomo.quantity_precision, 4);
    EXPECT_EQ(tomo.price_precision, 3);
    // Three price decimals make a tick of 0.001. The comparison allows a few units in the last
    // place, so a tick worked out from the precision need not match the literal bit for bit.
    EXPECT_DOUBLE_EQ(tomo.tick_size, 0.001);
    EXPECT_EQ(tomo.min_qty, 0.0001);
    EXPECT_EQ(tomo.max_qty, std::numeric_limits<double>::max());
    EXPECT_EQ(tomo.exchange, exchanges::MexcSpot);
    const UnifiedSymbolInfo& btc = table->at("BTCUSDT");
    EXPECT_EQ(btc.min_amount, 5.0);
    EXPECT_EQ(btc.max_amount, 2000000.0);

    // A field the record requires still fails the whole answer, named by its own name.
    auto missing = json::from_str<SymbolInfoResult>(exchange_information(R"({"symbol":"X"})"));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message().find("missing field `status`"), std::string::npos);
    // Both spellings fill one field, so giving both is an error even when the values agree. The
    // object lacks required fields as well, yet the duplicate is what gets reported.
    auto both = json::from_str<SymbolData>(R"({"baseAsset":"A","base_asset":"A"})");
    ASSERT_FALSE(both);
    EXPECT_NE(both.error().message().find("duplicate field `base_asset`"), std::string::npos);
}

TEST(MexcOrderBook, DocumentedDepthConvertsInOrder) {
    KN_LOAD_FIXTURE(text, "mexc/spot/market/depth.response.json");
    auto book = json::from_str<OrderBookSnapshot>(*text);
    ASSERT_TRUE(book) << book.error().display();
    // The venue and the pair are passed in by the caller; the snapshot itself is read from an
    // update id and two lists of levels.
    const auto unified = into_unified(*book, exchanges::MexcSpot, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(unified.last_update_id, 1112416u);
    EXPECT_EQ(unified.symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(unified.bids, (std::vector<UnifiedOrderBookLevel>{{15.0, 49999.0}}));
    EXPECT_EQ(unified.asks, (std::vector<UnifiedOrderBookLevel>{{14.0, 1.0}}));
    EXPECT_FALSE(unified.flag);
    EXPECT_EQ(unified.exchange, exchanges::MexcSpot);
    // This checks only that some time was set, not which one.
    EXPECT_NE(unified.timestamp, platform::text::UtcTime{});
    // A level must be a pair of texts: the first body gives bare numbers, the second a single
    // element. Either fails the whole snapshot, so no level is silently lost.
    EXPECT_FALSE(json::from_str<OrderBookSnapshot>(R"({"lastUpdateId":1,"bids":[[1,2]],"asks":[]})"));
    EXPECT_FALSE(json::from_str<OrderBookSnapshot>(R"({"lastUpdateId":1,"bids":[["1"]],"asks":[]})"));
}

TEST(MexcOrderRecords, DocumentedAndBinanceBodiesReadAndConvert) {
    // MEXC's documented placement answer: its order id is text and it lacks several fields.
    KN_LOAD_FIXTURE(placed, "mexc/spot/order/new.response.json");
    auto created = bm::read_order<CreateOrderResult>(*placed);
    ASSERT_TRUE(created) << created.error().display();
    const auto order = bm::to_unified_order(*created);
    // The id is 32 hexadecimal digits, too long for a 64-bit integer, which is why ids stay text
    // throughout.
    EXPECT_EQ(order.exchange_order_id.value, "06a480e69e604477bfb48dddd5f0b750");
    EXPECT_EQ(order.symbol, "MXUSDT");
    EXPECT_EQ(order.price, 0.1);
    EXPECT_EQ(order.quantity, 50.0);
    EXPECT_EQ(order.side, OrderSide::Buy);
    EXPECT_EQ(order.order_type, OrderType::limit());
    // No market is passed to this conversion, so it sets the spot venue itself; the futures
    // conversion takes the market as an argument.
    EXPECT_EQ(order.exchange, exchanges::MexcSpot);
    // Empty, not false: a spot order makes no statement about reduce-only, whereas the futures
    // orders below carry a definite false.
    EXPECT_FALSE(order.is_reduce_only.has_value());
    // The raw record written for the unified answer reads back equal.
    EXPECT_EQ(json::from_str<CreateOrderResult>(json::to_string(*created)).value(), *created);

    KN_LOAD_FIXTURE(cancelled, "mexc/spot/order/cancel.response.json");
    auto cancel = bm::read_order<CancelOrderResult>(*cancelled);
    ASSERT_TRUE(cancel) << cancel.error().display();
    EXPECT_EQ(bm::to_unified_order(*cancel).exchange_order_id.value, "4");
    EXPECT_EQ(bm::to_unified_order(*cancel).client_order_id.value, "myOrder1");
    KN_LOAD_FIXTURE(open, "mexc/spot/order/open-orders.response.json");
    auto orders = bm::read_orders<GetOrderResult>(*open);
    ASSERT_TRUE(orders) << orders.error().display();
    ASSERT_EQ(orders->size(), 1u);
    EXPECT_TRUE(orders->at(0).is_working);
    // What an open order has filled: the base quantity and its value in the quote currency.
    for (const auto& [executed, quote, quantity, value] :
         std::vector<std::tuple<std::string, std::string, std::optional<double>, std::optional<double>>>{
             {"0.0", "0.0", 0.0, 0.0}, {"0.004", "104", 0.004, 104.0}, {"0.004", "", 0.004, std::nullopt}}) {
        GetOrderResult record = orders->at(0);
        record.executed_quantity = executed;
        record.cummulative_quote_quantity = quote;
        const auto order = bm::to_unified_order(record);
        EXPECT_EQ(order.filled_quantity, quantity) << executed;
        EXPECT_EQ(order.filled_value, value) << quote;
        EXPECT_EQ(order.average_price, std::nullopt);
    }

    // Binance's spot answers are the same records.
    KN_LOAD_FIXTURE(binance_placed, "binance/spot/order/new.result.response.json");
    auto binance_created = bm::read_order<CreateOrderResult>(*binance_placed);
    ASSERT_TRUE(binance_created) << binance_created.error().display();
    // A whole-number id is accepted and turned into text, so both venues' ids compare as strings.
    EXPECT_EQ(binance_created->order_id, "28");
    EXPECT_EQ(binance_created->status, "FILLED");
    EXPECT_EQ(binance_created->order_type, OrderType::market());
    KN_LOAD_FIXTURE(binance_open, "binance/spot/order/open-orders.response.json");
    EXPECT_TRUE(bm::read_orders<GetOrderResult>(*binance_open));
    // An id that is neither text nor a whole number fails.
    EXPECT_FALSE(json::from_str<CreateOrderResult>(R"({"orderId":1.5})"));
}

TEST(MexcWallet, BinanceWalletBodyGivesMexcBalances) {
    KN_LOAD_FIXTURE(text, "binance/spot/wallet/capital-config-getall.response.json");
    auto coins = json::from_str<BalanceResultResponse>(*text);
    ASSERT_TRUE(coins) << coins.error().display();
    ASSERT_FALSE(coins->empty());
    // The amounts are copied out now because coins is moved into the conversion two lines down and
    // must not be read afterwards.
    const double free = coins->front().free;
    const double locked = coins->front().locked;
    const auto balances = to_unified_balances(std::move(*coins), exchanges::MexcSpot);
    EXPECT_EQ(balances.front().exchange, exchanges::MexcSpot);
    // The wallet balance includes what is locked in orders; the available balance is the free part
    // alone.
    EXPECT_EQ(balances.front().wallet_balance, free + locked);
    EXPECT_EQ(balances.front().available_balance, free);
    EXPECT_FALSE(balances.front().initial_margin.has_value());

    // A deposit network entry that does not read is dropped; the coin and its amounts still read, and so do its
    // other networks.
    std::string edited = *text;
    const auto list = edited.find(R"("networkList": [)");
    ASSERT_NE(list, std::string::npos);
    // The entry goes in right after the opening bracket of the first list found, so it lands in
    // the coin that front() returns. Its trailing comma needs an entry behind it; an empty list
    // would turn the text into invalid JSON. The text "one" as minConfirm is what makes the entry
    // unreadable.
    edited.insert(edited.find('[', list) + 1, R"({"coin":"BTC","network":"BTC","minConfirm":"one"},)");
    auto with_unreadable = json::from_str<BalanceResultResponse>(edited);
    ASSERT_TRUE(with_unreadable) << with_unreadable.error().display();
    auto recorded = json::from_str<BalanceResultResponse>(*text).value();
    // Equal sizes mean that exactly the added entry went. The next check keeps this from passing
    // as zero against zero.
    EXPECT_EQ(with_unreadable->front().network_list.size(), recorded.front().network_list.size());
    EXPECT_FALSE(recorded.front().network_list.empty());
    EXPECT_EQ(with_unreadable->front().free, free);
}

// The futures markets read Binance's USD-M position record; the position carries the MEXC market asked for.
TEST(MexcPositions, PositionRecordConvertsForEitherFuturesMarket) {
    KN_LOAD_FIXTURE(risk, "binance/usdm/position/position-risk-v2.response.json");
    auto positions = json::from_str<std::vector<PositionRisk>>(*risk);
    ASSERT_TRUE(positions) << positions.error().display();
    SymbolInfoMap table;
    // The conversion looks up the pair by the record's symbol text, so the key must match the
    // fixture's symbol; the other fields keep their defaults.
    table["BTCUSDT"].symbol = CurrencyPair("BTC", "USDT");
    PositionRisk held = positions->at(0);
    // Round numbers replace the recorded ones so the margin can be worked by hand: linear is 2 x
    // 100 = 200 USDT, over 4 gives 50; inverse is 200 USD at 100 = 2 coins, over 4 gives 0.5.
    held.position_amount = 2;
    held.entry_price = 100;
    held.leverage = "4";
    held.margin_type = "cross";
    for (const Exchange exchange : {exchanges::MexcLinear, exchanges::MexcInverse}) {
        auto position = into_unified(held, exchange, table);
        ASSERT_TRUE(position) << position.error().message();
        EXPECT_EQ(position->exchange, exchange);
        // In the market's money: USDT on the linear market, the coin on the inverse one (200 USD at 100, 4x).
        EXPECT_EQ(position->initial_margin, exchange == exchanges::MexcLinear ? 50.0 : 0.5);
        EXPECT_EQ(position->position_side, PositionSide::OneWayLong);
    }
    // With no entry in the table the conversion fails and names the symbol; it does not try to
    // split "ETHUSDT" into a pair by itself.
    held.symbol = "ETHUSDT";
    EXPECT_EQ(into_unified(held, exchanges::MexcLinear, table).error().message(), "Symbol ETHUSDT not found");
}

// The futures markets read Binance's USD-M order records; the unified order carries the MEXC market.
TEST(MexcFuturesOrders, UsdmRecordsConvertForEitherFuturesMarket) {
    KN_LOAD_FIXTURE(placed, "binance/usdm/order/new.response.json");
    KN_LOAD_FIXTURE(open, "binance/usdm/order/open-orders.response.json");
    KN_LOAD_FIXTURE(cancelled, "binance/usdm/order/cancel.response.json");
    auto created = bm::read_order<futures::CreateOrderResult>(*placed);
    auto listed = bm::read_orders<futures::GetOrderResult>(*open);
    auto cancel = bm::read_order<futures::CancelOrderResult>(*cancelled);
    // The order of the terms matters: listed is looked into only once it is known to hold a value.
    // The loop below then dereferences all three and takes front() without further checks.
    ASSERT_TRUE(created && listed && !listed->empty() && cancel);
    for (const Exchange market : {exchanges::MexcLinear, exchanges::MexcInverse}) {
        // One record type serves both markets, so the caller must say which one the order belongs
        // to.
        const auto order = futures::to_unified_order(*created, market);
        EXPECT_EQ(order.exchange, market);
        EXPECT_EQ(order.exchange_order_id.value, "22542179");
        EXPECT_EQ(order.quantity, 10.0);
        // An empty optional does not equal false, so this also requires the field to be present.
        EXPECT_EQ(order.is_reduce_only, false);
        // The unified order keeps the record it was made from, whole and unchanged.
        EXPECT_EQ(order.orig, *created);
        EXPECT_EQ(futures::to_unified_order(listed->front(), market).exchange, market);
        // A copy is edited, so the second pass of the loop starts from the recorded order again.
        futures::GetOrderResult part_filled = listed->front();
        part_filled.executed_qty = "2";
        part_filled.cum_quote = "0.0004";
        part_filled.avg_price = "50000";
        const auto open = futures::to_unified_order(part_filled, market);
        EXPECT_EQ(open.filled_quantity, 2.0);
        // Unlike the spot records, this one states its average price, and the conversion passes it
        // on for both markets.
        EXPECT_EQ(open.average_price, 50000.0);
        // The quote value is no inverse market's value (in the base coin): its average price stands for it.
        EXPECT_EQ(open.filled_value, market == exchanges::MexcInverse ? std::nullopt : std::optional(0.0004));
        EXPECT_EQ(futures::to_unified_order(*cancel, market).exchange, market);
    }
}

}  // namespace
}  // namespace models_test
