// Binance's request side and symbol rules: signing, hosts and cache keys, the error hook, the symbol filters.

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/endpoints.h"
#include "ri_vevizidav/binance/error_handler.h"
#include "ri_vevizidav/binance/linear/models/symbol_rules.h"
#include "support/binance_stand_in.h"
#include "support/fixtures.h"
#include "zq_core/utils/hmac.h"

namespace models_test {
namespace {

namespace json = platform::json;
namespace bm = ri_vevizidav::binance::models;
using namespace ri_vevizidav::binance;
using namespace ri_vevizidav::binance::linear::models;
using namespace zq_core::domain;

TEST(BinanceSigning, DocumentedVectorsThroughOurSignerAndTheStandInsChecker) {
    KN_LOAD_FIXTURE(text, "binance/spot/auth/hmac-vectors.json");
    auto doc = json::from_str<json::Value>(*text);
    ASSERT_TRUE(doc);
    const std::string secret = *doc->find("secretKey")->if_string();
    const zq_core::utils::HmacSha256Key key(secret);
    const auto& vectors = *doc->find("vectors")->if_array();
    // Guards the loop: with an empty or shortened fixture it would check little or nothing and
    // still pass.
    ASSERT_EQ(vectors.size(), 5u);
    for (const auto& v : vectors) {
        const std::string payload = *v.find("payload")->if_string();
        EXPECT_EQ(key.sign_hex(payload), *v.find("signature")->if_string()) << payload;
        // The test server verifies requests with its own signing function. Holding both to the
        // documented signatures matters, because two signers that merely agreed with each other
        // could share the same mistake.
        EXPECT_EQ(support::binance_signature(secret, payload), *v.find("signature")->if_string()) << payload;
    }
}

TEST(BinanceEndpoints, HostsKeysAndRefusals) {
    EXPECT_EQ(get_url(ApiType::LinearContract, Environment::Mainnet, EndpointKind::Rest).value(), "fapi.binance.com");
    // REST values are bare hosts, while this websocket value also carries port and path, so
    // callers cannot treat the two alike.
    EXPECT_EQ(get_url(ApiType::Spot, Environment::Mainnet, EndpointKind::WebsocketPrivate).value(),
              "stream.binance.com:443/ws");
    // On testnet, linear and inverse contracts share one host. A cache key made from the host
    // alone would let one product's symbols overwrite the other's, which is why the key also holds
    // the API type.
    EXPECT_EQ(get_url(ApiType::InverseContract, Environment::Testnet, EndpointKind::Rest).value(),
              get_url(ApiType::LinearContract, Environment::Testnet, EndpointKind::Rest).value());
    EXPECT_NE(symbol_info_cache_key(ApiType::InverseContract, Environment::Testnet, EndpointKind::Rest, "symbol_info"),
              symbol_info_cache_key(ApiType::LinearContract, Environment::Testnet, EndpointKind::Rest, "symbol_info"));
    // The client test plants its unreadable cache entry under this literal, so a change to the key
    // format has to be made in both places.
    EXPECT_EQ(
        symbol_info_cache_key(ApiType::LinearContract, Environment::Mainnet, EndpointKind::Rest, "symbol_info").value(),
        "fapi.binance.com_linear_contract_symbol_info");
    EXPECT_EQ(default_ws_client_id(ApiType::Option, EndpointKind::WebsocketPrivate),
              "binance-option-websocket-private");
    // An unsupported environment gives an error and no fallback host, so a client meant for
    // testing cannot end up on mainnet unnoticed.
    EXPECT_EQ(get_url(ApiType::Spot, Environment::Demo, EndpointKind::Rest).error().message(),
              "not implemented: Demo environment is not supported on Binance");
    EXPECT_EQ(get_url(ApiType::Option, Environment::Testnet, EndpointKind::Rest).error().message(),
              "not implemented: Testnet environment is not supported on Binance options");
}

TEST(BinanceErrorHook, StatusAndBodyTable) {
    struct Case {
        std::uint16_t status;
        std::string body;
        // Empty means the response is not an error at all, which differs from the kind Unknown: an
        // error that could not be classified.
        std::optional<ExchangeErrorKind> kind;
        std::optional<std::int64_t> code;
        std::string message;
    };
    // The body counts, not just the status: a 200 with code -2011 is an error, while codes 200 and
    // 0, or no code, are not. Neighbouring codes can differ too, as -1106 is UnviableParameter but
    // -1107 Unknown. A code given as a string, like "-1100", is not read as a number, so the error
    // has no code and its message quotes status and body, with the quotes escaped.
    const std::vector<Case> cases = {
        {200, R"({"code":200,"msg":"The operation of cancel all open order is done."})", {}, {}, ""},
        {200, R"({"code":0,"msg":"ok"})", {}, {}, ""},
        {200, R"({"orderId":1})", {}, {}, ""},
        {200, R"({"code":-2011,"msg":"Unknown order sent."})", ExchangeErrorKind::OrderNotFound, -2011,
         "Unknown order sent."},
        {400, R"({"code":-1015,"msg":"x"})", ExchangeErrorKind::RateLimit, -1015, "x"},
        {400, R"({"code":-2015,"msg":"bad key"})", ExchangeErrorKind::Authentication, -2015, "bad key"},
        {400, R"({"code":-1014,"msg":"m"})", ExchangeErrorKind::OrderNotFound, -1014, "m"},
        {400, R"({"code":-1004,"msg":"m"})", ExchangeErrorKind::ServiceUnavailable, -1004, "m"},
        {400, R"({"code":-1106,"msg":"m"})", ExchangeErrorKind::UnviableParameter, -1106, "m"},
        {400, R"({"code":-1107,"msg":"m"})", ExchangeErrorKind::Unknown, -1107, "m"},
        {400, R"({"code":-1136,"msg":"m"})", ExchangeErrorKind::InvalidOrder, -1136, "m"},
        {400, R"({"code":-1021,"msg":"Timestamp for this request is outside of the recvWindow."})",
         ExchangeErrorKind::Authentication, -1021, "Timestamp for this request is outside of the recvWindow."},
        {400, R"({"code":-1022,"msg":"Signature for this request is not valid."})", ExchangeErrorKind::Authentication,
         -1022, "Signature for this request is not valid."},
        {400, R"({"code":-2018,"msg":"Balance is insufficient."})", ExchangeErrorKind::InsufficientFunds, -2018,
         "Balance is insufficient."},
        {400, R"({"code":-2019,"msg":"Margin is insufficient."})", ExchangeErrorKind::InsufficientFunds, -2019,
         "Margin is insufficient."},
        {502,
         "<html>bad gateway</html>",
         ExchangeErrorKind::Unknown,
         {},
         "status 502, content: <html>bad gateway</html>"},
        {400,
         R"({"code":"-1100","msg":"m"})",
         ExchangeErrorKind::Unknown,
         {},
         R"(status 400, content: {\"code\":\"-1100\",\"msg\":\"m\"})"},
    };
    for (const auto& c : cases) {
        const auto error = error_from_response(c.status, c.body);
        // Fatal on purpose: past this line, an existing error guarantees that c.kind holds a value
        // and may be dereferenced.
        ASSERT_EQ(error.has_value(), c.kind.has_value()) << c.body;
        if (!error) continue;
        EXPECT_EQ(error->kind(), *c.kind) << c.body;
        EXPECT_EQ(error->code, c.code) << c.body;
        EXPECT_EQ(error->message, c.message) << c.body;
    }
    // An unreadable body is cut after 256 characters so that a large error page cannot flood
    // messages, and the rest is counted: 4000 - 256 = 3744.
    const auto long_body = error_from_response(500, std::string(4000, 'x'));
    EXPECT_EQ(long_body->message, "status 500, content: " + std::string(256, 'x') + " ... (3744 more bytes)");
}

TEST(BinanceFilters, EachKindUnknownKindAndTheCacheRoundTrip) {
    KN_LOAD_FIXTURE(text, "binance/usdm/general/exchange-info.response.json");
    auto info = json::from_str<SymbolInfoResult>(*text);
    ASSERT_TRUE(info) << info.error().display();
    const auto& btc = info->symbols.at(0);
    ASSERT_EQ(btc.symbol_filters.size(), 8u);
    EXPECT_EQ(btc.symbol_filters[0].get_if<bm::PriceFilter>()->tick_size, 0.1);
    EXPECT_EQ(btc.symbol_filters[1].get_if<bm::LotSize>()->step_size, 0.001);
    EXPECT_EQ(btc.symbol_filters[2].get_if<bm::MarketLotSize>()->max_qty, 120.0);
    EXPECT_EQ(btc.symbol_filters[3].get_if<bm::MaxNumOrders>()->limit, 200u);
    EXPECT_EQ(btc.symbol_filters[5].get_if<bm::MinNotional>()->notional, 100.0);
    EXPECT_EQ(btc.symbol_filters[6].get_if<bm::PercentPrice>()->multiplier_decimal, 4u);
    // A filter kind without a type of its own is kept, not rejected, so a new kind from the
    // exchange does not stop the symbols from loading.
    ASSERT_TRUE(std::holds_alternative<bm::OpaqueFilter>(btc.symbol_filters[7].filter));

    // The cached text starts each filter with its filterType tag, since the tag decides which type
    // is read back. The opaque filter must be written with its own fields, or the comparison after
    // re-reading would fail.
    const std::string cached = json::to_string(*info);
    EXPECT_NE(cached.find(R"("symbol_filters":[{"filterType":"PRICE_FILTER","minPrice":"556.8")"), std::string::npos);
    EXPECT_NE(cached.find(R"({"filterType":"POSITION_RISK_CONTROL","positionControlSide":"NONE"})"), std::string::npos);
    auto back = json::from_str<SymbolInfoResult>(cached);
    ASSERT_TRUE(back) << back.error().display();
    EXPECT_EQ(*back, *info);

    auto table = to_unified_symbol_info(*info);
    ASSERT_TRUE(table) << table.error().message();
    const auto& unified = table->at("BTCUSDT");
    EXPECT_EQ(unified.symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(unified.price_precision, 1);     // tick 0.10
    EXPECT_EQ(unified.quantity_precision, 3);  // step 0.001
    // Equal to the MARKET_LOT_SIZE maximum read above, while the minimum amount on the next line
    // is the MIN_NOTIONAL value.
    EXPECT_EQ(unified.max_qty, 120.0);
    EXPECT_EQ(unified.min_amount, 100.0);

    // A filter without a known tag still fails when its own fields are wrong; a missing LOT_SIZE fails by name.
    EXPECT_FALSE(json::from_str<SymbolFilters>(R"({"filterType":"LOT_SIZE","minQty":"1"})"));
    SymbolInfoResult no_lot = *info;
    // Index 1 is the LOT_SIZE filter, as checked above. The copy keeps info intact for the next
    // case.
    no_lot.symbols[0].symbol_filters.erase(no_lot.symbols[0].symbol_filters.begin() + 1);
    EXPECT_EQ(to_unified_symbol_info(no_lot).error().message(), "Unable to find 'minQty' in SymbolFilters");
    SymbolInfoResult infinite = *info;
    // "INF" parses as a number, so reading the filter succeeds; the conversion must reject it, as
    // no precision can be derived from an infinite tick.
    infinite.symbols[1].symbol_filters[0] = *json::from_str<SymbolFilters>(
        R"({"filterType":"PRICE_FILTER","minPrice":"1","maxPrice":"2","tickSize":"INF"})");
    // rfind with position 0 matches just at the start, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(to_unified_symbol_info(infinite).error().message().rfind("Invalid tickSize of ETHUSDT: ", 0), 0u);
}

}  // namespace
}  // namespace models_test
