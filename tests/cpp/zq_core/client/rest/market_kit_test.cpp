// The market-client kit on a made-up venue: what no exchange test covers yet (the key forms of every exchange,
// the construction path's checks and their order, the request steps' addresses, bodies and refusals, the
// raw-answer log levels, the uncut parse-failure text, both policies for a cached list that does not convert, a
// page answered twice, and readers of a table fetched again).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "platform/async/oneshot.h"
#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "support/https_stand_in.h"
#include "support/request_parts.h"
#include "support/run_coroutine.h"
#include "support/stand_in_settings.h"
#include "support/test_ca.h"
#include "zq_core/client/rest/endpoint_table.h"
#include "zq_core/client/rest/instrument_cache.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/client/rest/list_pages.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/client/rest/request_address.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace venue {

// One made-up venue, named three times over so that each key form has an API type of its own.
enum class IdHostApi : std::uint8_t { Linear };
enum class HostTextApi : std::uint8_t { Linear };
enum class HostApi : std::uint8_t { Linear };

// A body whose keys are not in ascending order.
struct Placement {
    std::string symbol;
    int amount = 0;
};

}  // namespace venue

template <>
struct platform::json::Describe<venue::Placement> {
    static constexpr auto description = record<venue::Placement>(
        "Placement", field(&venue::Placement::symbol, "symbol"), field(&venue::Placement::amount, "amount"));
};

namespace market_kit_test {
namespace {

using namespace zq_core::client::rest;
using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

struct VenueHosts {
    static constexpr std::string_view exchange = "venue";
    static std::string_view api_text(auto) { return "linear"; }
    static HostLookup url(auto, Environment environment, EndpointKind kind) {
        if (environment == Environment::Demo) return std::unexpected(GeneralError("Demo is not served by venue"));
        return kind == EndpointKind::Rest ? "api.venue.test" : "stream.venue.test/ws";
    }
};

}  // namespace
}  // namespace market_kit_test

template <>
struct zq_core::client::rest::EndpointTable<venue::IdHostApi> : market_kit_test::VenueHosts {
    static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::EndpointClientId, CacheKeyPart::Host};
};
template <>
struct zq_core::client::rest::EndpointTable<venue::HostTextApi> : market_kit_test::VenueHosts {
    static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::Host, CacheKeyPart::ApiText};
};
template <>
struct zq_core::client::rest::EndpointTable<venue::HostApi> : market_kit_test::VenueHosts {
    static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::Host};
};

namespace market_kit_test {
namespace {

using platform::log::Level;
using platform::log::ScopedCapture;

TEST(EndpointTable, NamesClientsAndCacheKeysInEachExchangesForm) {
    EXPECT_EQ(default_client_id(venue::HostApi::Linear), "venue-linear");
    EXPECT_EQ(default_ws_client_id(venue::HostApi::Linear, EndpointKind::WebsocketPrivate),
              "venue-linear-websocket-private");
    EXPECT_EQ(platform::text::debug(EndpointKind::WebsocketPublic), "WebsocketPublic");

    // The forms of Bybit, Binance and OKX.
    EXPECT_EQ(symbol_info_cache_key(venue::IdHostApi::Linear, Environment::Mainnet, EndpointKind::Rest, "symbol_info"),
              "venue-linear-rest_api.venue.test_symbol_info");
    EXPECT_EQ(
        symbol_info_cache_key(venue::HostTextApi::Linear, Environment::Mainnet, EndpointKind::Rest, "symbol_info"),
        "api.venue.test_linear_symbol_info");
    EXPECT_EQ(symbol_info_cache_key(venue::HostApi::Linear, Environment::Mainnet, EndpointKind::Rest, "spot_info"),
              "api.venue.test_spot_info");
    const auto refused = symbol_info_cache_key(venue::HostApi::Linear, Environment::Demo, EndpointKind::Rest, "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Demo is not served by venue");
}

struct SignsNothing {
    void build_headers(HeaderList&, const RequestToSign&) const {}
};
using VenueRest = ExchangeClient<NoErrorBodyHook, SignsNothing>;

const MarketEndpoint<venue::HostApi> venue_endpoint{
    venue::HostApi::Linear, zq_core::domain::exchanges::BybitLinear, "symbol_info", {.target = "venue::rest"}};

std::expected<OpenedConnection<MarketConnection<VenueRest>>, GeneralError> open(
    Environment environment, std::optional<std::string> client_id, const zq_core::domain::SharedCache& cache,
    std::optional<std::string> rest_host) {
    MarketClientSettings settings;
    settings.rest_host = std::move(rest_host);
    return open_connection<VenueRest>(venue_endpoint, environment, std::move(client_id), cache, SignsNothing{},
                                      std::move(settings));
}

TEST(MarketOpening, TakesTheHostIdAndKeyOrRefusesBeforeAnythingIsSent) {
    const auto cache = zq_core::domain::new_string_cache(4);
    auto defaults = open(Environment::Mainnet, std::nullopt, cache, std::nullopt);
    ASSERT_TRUE(defaults) << defaults.error().message();
    EXPECT_EQ(defaults->connection.base_url(), "api.venue.test");
    EXPECT_EQ(defaults->client_id, "venue-linear");
    EXPECT_EQ(defaults->cache_key, "api.venue.test_symbol_info");
    EXPECT_EQ(defaults->connection.rest_client().error_handler().exchange_account_id(), "venue-linear");

    auto given = open(Environment::Mainnet, "acct-7", cache, "127.0.0.1:8443");
    ASSERT_TRUE(given);
    EXPECT_EQ(given->connection.base_url(), "127.0.0.1:8443");
    EXPECT_EQ(given->client_id, "acct-7");
    EXPECT_EQ(given->cache_key, "api.venue.test_symbol_info");  // the environment's, whatever the host

    // An unserved environment is refused even when the settings name a host; the table's refusal comes first.
    auto demo = open(Environment::Demo, std::nullopt, nullptr, "127.0.0.1:8443");
    ASSERT_FALSE(demo);
    EXPECT_EQ(demo.error().message(), "Demo is not served by venue");
    auto no_cache = open(Environment::Mainnet, std::nullopt, nullptr, std::nullopt);
    ASSERT_FALSE(no_cache);
    EXPECT_EQ(no_cache.error().message(), "No cache given for the symbol info");
}

// In a child process: a malformed override setting refuses every market built on the kit, before its host is
// looked up (the well-formed entry points at a closed loopback port, so nothing could leave the host).
TEST(MarketOpeningDeathTest, AMalformedEndpointOverrideRefusesTheMarket) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("KESTRELON_ENDPOINT_OVERRIDES", "https://api.venue.test=https://127.0.0.1:9,api.venue.test=x", 1);
            auto opened = open(Environment::Demo, std::nullopt, zq_core::domain::new_string_cache(1), std::nullopt);
            std::fprintf(stderr, "%s\n", opened ? "built" : opened.error().message().c_str());
            std::_Exit(opened ? 1 : 0);
        },
        testing::ExitedWithCode(0), "KESTRELON_ENDPOINT_OVERRIDES holds a malformed entry: `api.venue.test=x`");
}

TEST(RequestStep, LogsRawAnswersAtTheMarketsLevelAndWrapsFailures) {
    static constexpr std::string_view loud[] = {"get_account_balance"};
    const RawResponseLog log{.target = "venue::rest", .at_info = loud};
    ScopedCapture capture;
    auto balance = answer_of(RestResponse{200, R"({"ok":1})", {}}, log, "get_account_balance");
    auto orders = answer_of(RestResponse{200, "[]", {}}, log, "get_open_orders");
    ASSERT_TRUE(balance && orders);
    EXPECT_EQ(balance->content, R"({"ok":1})");
    EXPECT_TRUE(capture.sink().logged({.level = Level::Info,
                                       .target = "venue::rest",
                                       .contains = R"(Raw response from [get_account_balance]: status: 200)"}));
    EXPECT_TRUE(capture.sink().logged(
        {.level = Level::Debug, .target = "venue::rest", .contains = "Raw response from [get_open_orders]"}));

    auto failed = answer_of(std::unexpected(zq_core::domain::ExchangeError::timeout("Request timed out in 10s")), log,
                            "get_open_orders");
    ASSERT_FALSE(failed);
    const auto* error = failed.error().get_if<zq_core::domain::ExchangeError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind(), zq_core::domain::ExchangeErrorKind::Timeout);
    EXPECT_EQ(capture.sink().count({.contains = "Raw response from"}), 2u);
}

TEST(RequestStep, CutsTheReadersDescriptionUnlessTheExchangeKeepsItWhole) {
    const RestResponse long_text{200, "\"" + std::string(600, 'x') + "\"", {}};
    auto cut = read_body<int>(long_text, "order");
    auto whole = read_body<int>(long_text, "order", ReasonCut::Whole);
    ASSERT_FALSE(cut);
    ASSERT_FALSE(whole);
    EXPECT_NE(cut.error().message().find("Unable to parse order: invalid type: string \"xxx"), std::string::npos);
    EXPECT_NE(cut.error().message().find(" more bytes)"), std::string::npos) << cut.error().message();
    EXPECT_LT(cut.error().message().size(), 400u);
    EXPECT_NE(whole.error().message().find(std::string(600, 'x')), std::string::npos);
    EXPECT_EQ(whole.error().message().find(" more bytes)"), std::string::npos);
}

// Shows the call's "flag" extra parameter as the header "X-Flag".
struct ShowsFlag {
    void build_headers(HeaderList& headers, const RequestToSign& request) const {
        if (request.extra == nullptr) return;
        const auto found = request.extra->find("flag");
        if (found == request.extra->end()) return;
        if (const std::string* text = found->second.if_string()) headers.push_back({"X-Flag", *text});
    }
};
using FlagRest = ExchangeClient<NoErrorBodyHook, ShowsFlag>;

TEST(RequestStep, AddressesEachCallOnTheHostAndSendsNothingForAnAddressThatDoesNotForm) {
    const support::TestCa ca;
    support::HttpsStandIn server(ca);
    const MarketEndpoint<venue::HostApi> endpoint{
        venue::HostApi::Linear, zq_core::domain::exchanges::BybitLinear, "symbol_info", {.target = "venue::rest"}};
    auto opened = open_connection<FlagRest>(
        endpoint, Environment::Mainnet, std::nullopt, zq_core::domain::new_string_cache(1), ShowsFlag{},
        support::stand_in_settings(ca, "127.0.0.1:" + std::to_string(server.port())));
    ASSERT_TRUE(opened) << opened.error().message();
    const MarketConnection<FlagRest>& connection = opened->connection;

    const QueryParams query{{"symbol", "BTC-USDT"}, {"limit", "5"}};
    platform::json::Value::Object sorted;
    sorted["symbol"] = platform::json::Value(std::string("BTC-USDT"));
    sorted["amount"] = platform::json::Value(std::uint64_t{3});
    HeaderParams flag;
    flag["flag"] = platform::json::Value(std::string("demo"));
    platform::json::Value sorted_body(std::move(sorted));
    venue::Placement placement{"BTC-USDT", 3};
    MarketResult<std::string> no_address = std::unexpected(GeneralError("no address"));
    std::vector<MarketResult<RestResponse>> replies;
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        replies.push_back(co_await connection.get("/v1/orders", &query, "get_open_orders", "Get open orders", flag));
        replies.push_back(co_await connection.del("/v1/orders/7", nullptr, "cancel_order", "Cancel order"));
        replies.push_back(co_await connection.post("/v1/orders", std::move(sorted_body), "place_order", "Place order"));
        replies.push_back(co_await connection.post("/v1/orders", std::move(placement), "place_order", "Place order"));
        replies.push_back(co_await connection.request(HttpMethod::Put, "/v1/orders/a b", nullptr, std::nullopt,
                                                      "replace_order", "Replace order"));
        replies.push_back(
            co_await connection.send(HttpMethod::Get, std::move(no_address), std::nullopt, "get_order", "Get order"));
    });

    ASSERT_EQ(replies.size(), 6u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(replies[i]) << i << ": " << replies[i].error().message();
    ASSERT_FALSE(replies[4]);
    EXPECT_EQ(replies[4].error().message(), "Unable create PathAndQuery from UriQueryBuilder");
    ASSERT_FALSE(replies[5]);
    EXPECT_EQ(replies[5].error().message(), "no address");

    struct Sent {
        std::string method, target, body, flag;
    };
    const std::vector<Sent> expected = {
        {"GET", "/v1/orders?limit=5&symbol=BTC-USDT", "", "demo"},
        {"DELETE", "/v1/orders/7", "", ""},
        {"POST", "/v1/orders", R"({"amount":3,"symbol":"BTC-USDT"})", ""},  // a JSON value sorts its keys
        {"POST", "/v1/orders", R"({"symbol":"BTC-USDT","amount":3})", ""},  // a record keeps its own order
    };
    const auto received = server.requests();
    ASSERT_EQ(received.size(), expected.size());  // the two calls without an address sent nothing
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].method, expected[i].method);
        EXPECT_EQ(received[i].target, expected[i].target);
        EXPECT_EQ(received[i].body, expected[i].body);
        EXPECT_EQ(support::header_of(received[i], "X-Flag"), expected[i].flag);
    }
}

// A query signed in a header carries its time stamp among its parameters, in key order like them, unsigned: the time
// now, or the one given, under the exchange's name for it, replacing what the caller put there.
TEST(RequestAddress, AQuerySignedInAHeaderCarriesItsTimeStampInKeyOrder) {
    const QueryParams params{{"symbol", "BTC-USDT"}, {"timestamp", "1"}, {"a b", "x&y"}};
    EXPECT_EQ(stamped_query_at("api.venue.example", "/v1/account", params, 1700000000000).value(),
              "https://api.venue.example/v1/account?a%20b=x%26y&symbol=BTC-USDT&timestamp=1700000000000");
    EXPECT_EQ(stamped_query_at("h", "/p", {{"z", "1"}}, 42, "recv_time").value(), "https://h/p?recv_time=42&z=1");
    const auto now = stamped_query("h", "/p", {});
    ASSERT_TRUE(now) << now.error().message();
    EXPECT_TRUE(support::query_stamped_within(now->substr(std::string_view("https://h").size()), "timestamp",
                                              std::chrono::milliseconds(1), std::chrono::seconds(5)))
        << *now;
    EXPECT_EQ(stamped_query("h", "p", params).error().message(), "Unable create PathAndQuery from UriQueryBuilder");
}

// A list of names; "bad" does not convert.
using Names = std::vector<std::string>;
std::expected<UnifiedSymbolTable, GeneralError> convert_names(const Names& names) {
    UnifiedSymbolTable table;
    for (const auto& name : names) {
        if (name == "bad") return std::unexpected(GeneralError("bad does not convert"));
        table[name] = zq_core::domain::UnifiedSymbolInfo{};
    }
    return table;
}

TEST(InstrumentCache, StoresOnlyConvertedListsAndTreatsACachedFailureAsTheExchangeDecided) {
    struct Case {
        const char* name;
        std::optional<std::string> cached;
        Names fetched;
        UnconvertibleCache policy;
        std::optional<std::string> error;  // none: loaded
        std::size_t fetches;
        std::string stored;
        bool warned;
    };
    const std::vector<Case> cases = {
        {"cached list", R"(["a"])", {"b"}, UnconvertibleCache::Fails, std::nullopt, 0, R"(["a"])", false},
        {"cached failure fails",
         R"(["bad"])",
         {"b"},
         UnconvertibleCache::Fails,
         "bad does not convert",
         0,
         R"(["bad"])",
         false},
        {"cached failure fetched again",
         R"(["bad"])",
         {"b"},
         UnconvertibleCache::FetchedAgain,
         std::nullopt,
         1,
         R"(["b"])",
         true},
        {"fetched failure not stored",
         std::nullopt,
         {"bad"},
         UnconvertibleCache::FetchedAgain,
         "bad does not convert",
         1,
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cache = zq_core::domain::new_string_cache(4);
        if (c.cached) {
            ASSERT_TRUE(cache->set("key", *c.cached));
        }
        std::size_t fetches = 0;
        auto fetch = [&]() -> boost::asio::awaitable<std::expected<Names, GeneralError>> {
            ++fetches;
            co_return c.fetched;
        };
        ScopedCapture capture;
        std::optional<std::expected<LoadedInstruments<Names>, GeneralError>> loaded;
        const std::string key = "key";
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            loaded = co_await load_instruments<Names>(*cache, key, &convert_names, fetch, "venue::rest", c.policy);
        });
        ASSERT_TRUE(loaded);
        if (c.error) {
            ASSERT_FALSE(*loaded);
            EXPECT_EQ(loaded->error().message(), *c.error);
        } else {
            ASSERT_TRUE(*loaded) << loaded->error().message();
            EXPECT_EQ((*loaded)->unified.size(), (*loaded)->information.size());
        }
        EXPECT_EQ(fetches, c.fetches);
        EXPECT_EQ(cache->get("key")->value_or(""), c.stored);
        EXPECT_EQ(capture.sink().logged(
                      {.level = Level::Warn,
                       .contains = "Cached symbol info under key does not convert (bad does not convert); fetching"}),
                  c.warned);
    }
}

// Two readers lack the same name at once: the second waits for the fetch the first began and finds the name in the
// table it brought, where it got the old table and left the name out. One fetch serves both.
TEST(RefetchedInstruments, AReaderAskingDuringAFetchWaitsForItsTable) {
    using Instruments = RefetchedInstruments<int>;
    auto [release, released] = platform::async::oneshot<std::monostate>();
    std::size_t fetches = 0;
    auto fetch = [&, released = std::make_shared<decltype(released)>(std::move(
                         released))]() -> boost::asio::awaitable<std::expected<Instruments::Table, GeneralError>> {
        ++fetches;
        (void)co_await released->recv();
        co_return Instruments::Table{{"old", 1}, {"new", 2}};
    };
    auto instruments = std::make_shared<Instruments>(Instruments::Table{{"old", 1}}, fetch, "venue::ws");
    std::shared_ptr<const Instruments::Table> first;
    std::shared_ptr<const Instruments::Table> second;
    boost::asio::io_context io;
    // In this order on one thread: the first reader begins the fetch and waits in it, the second asks while it
    // runs, then the fetch is answered.
    boost::asio::co_spawn(
        io, [&]() -> boost::asio::awaitable<void> { first = co_await instruments->holding("new"); },
        boost::asio::detached);
    boost::asio::co_spawn(
        io, [&]() -> boost::asio::awaitable<void> { second = co_await instruments->holding("new"); },
        boost::asio::detached);
    boost::asio::post(io, [&] { release.send(std::monostate{}); });
    io.run();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->contains("new"));
    EXPECT_TRUE(second->contains("new"));
    EXPECT_EQ(fetches, 1u);
}

// A venue client on the kit: its instruments (names, each its own record) as the construction loaded them, and the
// list asked again by `refetch`, which counts its asks and lists what `listed` holds then.
class NamesClient : public MarketClientBase<MarketConnection<VenueRest>, std::string> {
public:
    using Opened = OpenedMarket<MarketConnection<VenueRest>, Names>;
    explicit NamesClient(Opened opened)
        : MarketClientBase(std::move(opened), [](const std::string& name) { return name; }) {}
};

struct ListedSince {
    std::shared_ptr<Names> listed = std::make_shared<Names>(Names{"BTC"});
    std::shared_ptr<std::size_t> asks = std::make_shared<std::size_t>(0);
    std::shared_ptr<bool> fails = std::make_shared<bool>(false);

    NamesClient client(const zq_core::domain::SharedCache& cache) const {
        auto opened = open(Environment::Mainnet, std::nullopt, cache, std::nullopt);
        EXPECT_TRUE(opened);
        Names built = *listed;
        NamesClient::Opened market{std::move(opened->connection), std::move(opened->client_id),
                                   LoadedInstruments<Names>{built, *convert_names(built)}};
        market.refetch =
            [listed = listed, asks = asks, fails = fails](
                const MarketConnection<VenueRest>&,
                const std::string&) -> boost::asio::awaitable<std::expected<LoadedInstruments<Names>, GeneralError>> {
            ++*asks;
            if (*fails) co_return std::unexpected(GeneralError("the venue is down"));
            co_return LoadedInstruments<Names>{*listed, *convert_names(*listed)};
        };
        return NamesClient(std::move(market));
    }
};

// A list's record of an instrument listed since the client was built asks the list again once, and reads with the
// new list beside the old; a name the list still lacks (or a list that cannot be asked, said at WARN) reads with the
// client's own tables, so its record fails naming it; another unknown name within the minute asks nothing more.
TEST(InstrumentsListedSince, AnUnknownNameAsksTheListAgainOnce) {
    const auto cache = zq_core::domain::new_string_cache(4);
    ListedSince venue;
    const NamesClient client = venue.client(cache);
    *venue.listed = Names{"ETH"};  // listed since; BTC delisted since
    const auto names_of = [](const UnifiedSymbolTable& table) {
        std::vector<std::string> names;
        for (const auto& [name, info] : table) names.push_back(name);
        std::ranges::sort(names);
        return names;
    };
    struct Step {
        std::vector<std::string> unified;
        std::string record;  // the exchange's record of the name, as the tables answer it
        std::size_t asks;
    };
    std::vector<Step> steps;
    const auto step = [&](const auto& tables, const std::string& name) {
        const auto found = tables.symbol_info().find(name);
        steps.push_back({names_of(tables.unified_symbol_info()),
                         found == tables.symbol_info().end() ? "" : found->second, *venue.asks});
    };
    const std::string btc = "BTC";
    const std::string eth = "ETH";
    const std::string sol = "SOL";
    const Names held = {btc, sol};
    const SymbolsListing lookup = client.symbols_listing();
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        step(co_await client.instruments_listing(btc), btc);
        step(co_await client.instruments_listing(eth), eth);
        const auto listed = co_await lookup(eth);
        steps.push_back({names_of(listed.unified_symbol_info()), std::string(), *venue.asks});
        step(co_await client.instruments_listing(held), sol);
    });
    const std::vector<Step> expected = {
        {{"BTC"}, "BTC", 0},         // known: the client's own tables, nothing asked
        {{"BTC", "ETH"}, "ETH", 1},  // listed since: asked once, the new list beside the old
        {{"BTC", "ETH"}, "", 1},     // the same through a shared reader's lookup, asked no more
        {{"BTC"}, "", 1},            // still unknown within the minute: the client's own, nothing asked
    };
    ASSERT_EQ(steps.size(), expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].unified, expected[i].unified);
        EXPECT_EQ(steps[i].record, expected[i].record);
        EXPECT_EQ(steps[i].asks, expected[i].asks);
    }

    // A list that cannot be asked again leaves the client's tables as they were, and says so.
    ListedSince down;
    *down.fails = true;
    const NamesClient unlucky = down.client(cache);
    ScopedCapture capture;
    std::vector<std::string> unified;
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        const auto tables = co_await unlucky.instruments_listing(eth);
        unified = names_of(tables.unified_symbol_info());
    });
    EXPECT_EQ(unified, std::vector<std::string>{"BTC"});
    EXPECT_EQ(*down.asks, 1u);
    EXPECT_TRUE(
        capture.sink().logged({.level = Level::Warn,
                               .target = "venue::rest",
                               .contains = "Failed to fetch the instrument list again for ETH: the venue is down"}))
        << capture.sink().report();
}

// A list read page after page: each page's key asked in turn until a page names none; a list that repeats a key
// or a page, or that runs beyond its pages (a record after them, not only a full last page's empty end), fails
// saying so, after the pages read up to there and no more.
TEST(ListPages, EveryPageIsReadAndAListThatRepeatsOrNeverEndsIsSaid) {
    using Page = PageRead<std::string>;
    struct Case {
        const char* name;
        std::vector<Page> pages;  // answered in turn; past the last, the last again
        std::size_t max_pages;
        std::size_t asked;    // pages asked for
        std::string failure;  // empty: read whole
    };
    const Case cases[] = {
        {"three pages", {{"a", ""}, {"b", ""}, {std::nullopt, ""}}, 10, 3, ""},
        {"an empty key ends", {{"a", ""}, {"", ""}}, 10, 2, ""},
        {"a key handed over again",
         {{"a", ""}, {"b", ""}, {"a", ""}},
         10,
         3,
         "Open orders not read whole: the cursor a repeats"},
        {"a page marked as an earlier one",
         {{"a", "1"}, {"b", "1"}},
         10,
         2,
         "Open orders not read whole: a page repeats one read before"},
        {"a list that never ends",
         {{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}},
         3,
         4,
         "Open orders not read whole: more than 3 pages"},
        {"as many full pages as a list may hold, then an empty one",
         {{"a", ""}, {"b", ""}, {"c", ""}, {std::nullopt, "", true}},
         3,
         4,
         ""},
        {"a record on the page after them",
         {{"a", ""}, {"b", ""}, {"c", ""}, {std::nullopt, ""}},
         3,
         4,
         "Open orders not read whole: more than 3 pages"},
        {"an empty page after them that names another",
         {{"a", ""}, {"b", ""}, {"c", ""}, {"d", "", true}},
         3,
         4,
         "Open orders not read whole: more than 3 pages"},
        {"a page that fails", {{"a", ""}, {"fail", ""}}, 10, 2, "the page failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::optional<std::string>> keys;
        const auto read_page =
            [&](const std::optional<std::string>& key) -> boost::asio::awaitable<std::expected<Page, GeneralError>> {
            keys.push_back(key);
            const Page& page = c.pages[std::min(keys.size(), c.pages.size()) - 1];
            if (page.next == "fail") co_return std::unexpected(GeneralError("the page failed"));
            co_return page;
        };
        std::optional<zq_core::client::rest::ListRead> read;
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            read = co_await read_every_page<std::string>(read_page, {.what = "Open orders", .max_pages = c.max_pages});
        });
        ASSERT_TRUE(read);
        EXPECT_EQ(read->has_value(), c.failure.empty());
        if (!c.failure.empty() && !read->has_value()) {
            EXPECT_EQ(read->error().message(), c.failure);
        }
        ASSERT_EQ(keys.size(), c.asked);
        EXPECT_EQ(keys.front(), std::nullopt);  // the first page without a key
        for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_EQ(keys[i], c.pages[i - 1].next);
    }
}

}  // namespace
}  // namespace market_kit_test
