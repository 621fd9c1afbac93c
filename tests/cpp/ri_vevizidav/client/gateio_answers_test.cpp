// What Gate.io's answers must say, through the unified clients against the stand-in: each documented answer with a
// member its operation returns taken out (or its order id emptied) fails naming that member, a placement as "may
// have been sent"; a cancel-all answered with anything but the list of the orders cancelled is no success.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "market_table.h"
#include "platform/json/json.h"
#include "support/fixtures.h"

namespace gateio_answers_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;
namespace json = platform::json;

// `path` leads to the member changed: keys, "*" for every entry of a list or every member of an object.
void change(json::Value& value, std::span<const std::string> path, bool emptied) {
    if (path.empty()) return;
    const auto rest = path.subspan(1);
    if (path.front() == "*") {
        if (auto* list = value.if_array()) {
            for (auto& entry : *list) change(entry, rest, emptied);
        }
        if (auto* object = value.if_object()) {
            for (auto& [key, member] : *object) change(member, rest, emptied);
        }
        return;
    }
    auto* object = value.if_object();
    if (object == nullptr) return;
    if (rest.empty()) {
        if (emptied) {
            (*object)[path.front()] = json::Value("");
        } else {
            object->erase(path.front());
        }
        return;
    }
    if (const auto found = object->find(path.front()); found != object->end()) change(found->second, rest, emptied);
}

// The failure of an operation, or none when it succeeded.
template <class Result>
std::optional<ExchangeError> failure_of(const Result& result) {
    if (result) return std::nullopt;
    const GeneralError* general = result.error().exchange();
    const ExchangeError* error = general != nullptr ? general->template find<ExchangeError>() : nullptr;
    if (error == nullptr) return ExchangeError::make(ExchangeErrorKind::Unknown, result.error().to_string(), {});
    return *error;
}

using Call = std::function<std::optional<ExchangeError>(const UnifiedRestClient&)>;

Call placing(OrderRequest order) {
    return [order](const UnifiedRestClient& c) { return failure_of(run([&] { return c.place_order(order); })); };
}
Call cancelling(CurrencyPair pair, std::string id) {
    return [pair, id](const UnifiedRestClient& c) {
        return failure_of(run([&] { return c.cancel_order({pair, ExchangeOrderId(id), {}}); }));
    };
}
Call cancelling_all(CurrencyPair pair, std::optional<ExtraParams> extras = std::nullopt) {
    return [pair, extras](const UnifiedRestClient& c) {
        return failure_of(run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{pair, extras}); }));
    };
}
Call listing(CurrencyPair pair) {
    return [pair](const UnifiedRestClient& c) {
        return failure_of(run([&] { return c.get_open_orders(pair, std::nullopt); }));
    };
}
Call positions() {
    return [](const UnifiedRestClient& c) {
        return failure_of(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }));
    };
}
Call balances() {
    return [](const UnifiedRestClient& c) {
        return failure_of(run([&] { return c.get_account_balance(std::nullopt, std::nullopt); }));
    };
}
Call funding(CurrencyPair pair) {
    return [pair](const UnifiedRestClient& c) { return failure_of(run([&] { return c.get_funding_rate(pair); })); };
}

struct Row {
    Exchange exchange;
    Call call;
    std::string path;                 // where the answer is served
    std::string fixture;              // the documented answer (its first entry when `first_entry`)
    std::vector<std::string> member;  // taken out (emptied when `emptied`); none: the body is `fixture` as it is
    ExchangeErrorKind kind;
    bool emptied = false;
    bool first_entry = false;
};

TEST(GateIoAnswers, AnAnswerWithoutWhatItsOperationReturnsFailsNamingIt) {
    auto& gate = shared().gateio;
    const CurrencyPair btc("BTC", "USDT");
    OrderRequest linear = factory_test::limit_order(btc, 0.0003, 27000, ClientOrderId("t-a1"));
    OrderRequest spot = factory_test::limit_order(btc, 0.5, 27000, ClientOrderId("t-a2"));
    OrderRequest option = factory_test::limit_order(btc, 0.0003, 100, ClientOrderId("t-a3"));
    option.extra_params =
        ExtraParams{{"option_delivery_date", "1638230400000"}, {"option_price", "65000"}, {"option_type", "C"}};
    const auto maybe_sent = ExchangeErrorKind::MaybeSent;
    const auto parsing = ExchangeErrorKind::ParsingError;
    const std::string futures = "/api/v4/futures/usdt";
    const std::string created = "gateio/futures/orders.create.response.json";
    const std::string contracts = "gateio/futures/contracts.usdt.response.json";
    const std::string held = "gateio/futures/positions.response.json";
    const std::string account = "gateio/unified/accounts.response.json";
    const std::string option_created = "gateio/options/orders.create.response.json";
    const std::string option_held = "gateio/options/positions.response.json";
    const std::string spot_created = "gateio/spot/orders.create.full.response.json";
    const std::vector<Row> rows = {
        {Exchange::GateIoLinear, placing(linear), futures + "/orders", created, {"text"}, maybe_sent},
        {Exchange::GateIoLinear, placing(linear), futures + "/orders", created, {"is_reduce_only"}, maybe_sent},
        {Exchange::GateIoLinear, cancelling(btc, "15675394"), futures + "/orders/15675394", created, {"text"}, parsing},
        {Exchange::GateIoLinear,
         listing(btc),
         futures + "/orders",
         "gateio/futures/orders.list.response.json",
         {"*", "is_reduce_only"},
         parsing},
        {Exchange::GateIoLinear,
         funding(btc),
         futures + "/contracts/BTC_USDT",
         contracts,
         {"funding_rate"},
         parsing,
         false,
         true},
        {Exchange::GateIoLinear,
         funding(btc),
         futures + "/contracts/BTC_USDT",
         contracts,
         {"funding_next_apply"},
         parsing,
         false,
         true},
        {Exchange::GateIoLinear,
         funding(btc),
         futures + "/contracts/BTC_USDT",
         contracts,
         {"mark_price"},
         parsing,
         false,
         true},
        {Exchange::GateIoLinear,
         funding(btc),
         futures + "/contracts/BTC_USDT",
         contracts,
         {"index_price"},
         parsing,
         false,
         true},
        {Exchange::GateIoLinear, positions(), futures + "/positions", held, {"*", "entry_price"}, parsing},
        {Exchange::GateIoLinear, positions(), futures + "/positions", held, {"*", "liq_price"}, parsing},
        {Exchange::GateIoLinear, positions(), futures + "/positions", held, {"*", "leverage"}, parsing},
        {Exchange::GateIoLinear, positions(), futures + "/positions", held, {"*", "margin"}, parsing},
        {Exchange::GateIoLinear, positions(), futures + "/positions", held, {"*", "realised_pnl"}, parsing},
        {Exchange::GateIoLinear, positions(), futures + "/positions", held, {"*", "unrealised_pnl"}, parsing},
        {Exchange::GateIoLinear,
         balances(),
         "/api/v4/margin/cross/accounts",
         account,
         {"balances", "*", "available"},
         parsing},
        {Exchange::GateIoLinear,
         balances(),
         "/api/v4/margin/cross/accounts",
         account,
         {"balances", "*", "freeze"},
         parsing},
        {Exchange::GateIoLinear,
         balances(),
         "/api/v4/margin/cross/accounts",
         account,
         {"total_initial_margin"},
         parsing},
        {Exchange::GateIoLinear,
         balances(),
         "/api/v4/margin/cross/accounts",
         account,
         {"total_maintenance_margin"},
         parsing},
        {Exchange::GateIoLinear,
         balances(),
         "/api/v4/margin/cross/accounts",
         account,
         {"total_available_margin"},
         parsing},
        {Exchange::GateIoLinear, cancelling_all(btc), futures + "/orders", created, {}, parsing},
        {Exchange::GateIoOption, placing(option), "/api/v4/options/orders", option_created, {"text"}, maybe_sent},
        {Exchange::GateIoOption,
         placing(option),
         "/api/v4/options/orders",
         option_created,
         {"is_reduce_only"},
         maybe_sent},
        {Exchange::GateIoOption, positions(), "/api/v4/options/positions", option_held, {"*", "entry_price"}, parsing},
        {Exchange::GateIoOption, positions(), "/api/v4/options/positions", option_held, {"*", "realised_pnl"}, parsing},
        {Exchange::GateIoOption,
         positions(),
         "/api/v4/options/positions",
         option_held,
         {"*", "unrealised_pnl"},
         parsing},
        {Exchange::GateIoOption, cancelling_all(btc), "/api/v4/options/orders", option_created, {}, parsing},
        {Exchange::GateIoSpot, placing(spot), "/api/v4/spot/orders", spot_created, {"text"}, maybe_sent},
        {Exchange::GateIoSpot, placing(spot), "/api/v4/spot/orders", spot_created, {"filled_total"}, maybe_sent},
        {Exchange::GateIoSpot, placing(spot), "/api/v4/spot/orders", spot_created, {"id"}, maybe_sent, true},
        {Exchange::GateIoSpot,
         cancelling(btc, "1852454420"),
         "/api/v4/spot/orders/1852454420",
         spot_created,
         {"id"},
         parsing,
         true},
        {Exchange::GateIoSpot,
         listing(btc),
         "/api/v4/spot/orders",
         "gateio/spot/orders.list.response.json",
         {"*", "text"},
         parsing},
        {Exchange::GateIoSpot, cancelling_all(btc), "/api/v4/spot/orders", spot_created, {}, parsing},
    };
    std::map<Exchange, std::unique_ptr<UnifiedRestClient>> clients;
    for (const Row& row : rows) {
        const std::string named = row.member.empty() ? std::string("none") : "`" + row.member.back() + "`";
        SCOPED_TRACE(platform::text::debug(row.exchange) + " " + row.path + " " + named);
        auto& client = clients[row.exchange];
        if (!client) {
            const auto credentials =
                ExchangeCredentials::make(row.exchange, Environment::Mainnet, "gateio-key", "gateio-secret");
            auto built = run([&] { return create_rest_client(credentials, new_string_cache(100)); });
            ASSERT_TRUE(built) << built.error().message();
            client = std::move(*built);
        }
        KN_LOAD_FIXTURE(text, row.fixture);
        auto documented = json::from_str<json::Value>(*text);
        ASSERT_TRUE(documented);
        json::Value body = row.first_entry ? documented->if_array()->front() : *documented;
        change(body, row.member, row.emptied);
        gate.fail_next(row.path, {200, json::to_string(body)});

        const auto failure = row.call(*client);

        if (!failure) {
            ADD_FAILURE() << "the answer was taken as a success";
            continue;
        }
        EXPECT_EQ(failure->kind(), row.kind) << failure->to_string();
        if (!row.member.empty()) EXPECT_NE(failure->message.find(named), std::string::npos) << failure->message;
    }
}

// An answer that says the order was placed (or cancelled) but names a contract the client does not know: the order
// exists, so the failure is "may have been sent", naming the order's id, never a plain error a caller would retry on.
TEST(GateIoAnswers, ADoneAnswerThatDoesNotConvertNamesTheOrder) {
    auto& gate = shared().gateio;
    const CurrencyPair btc("BTC", "USDT");
    struct Case {
        Exchange exchange;
        Call call;
        std::string path;
        std::string fixture;
        std::string pair_key;
        std::string message;
    };
    const Case cases[] = {
        {Exchange::GateIoLinear, placing(factory_test::limit_order(btc, 0.0003, 27000, ClientOrderId("t-d1"))),
         "/api/v4/futures/usdt/orders", "gateio/futures/orders.create.response.json", "contract",
         "Order with client order id \"t-d1\": Order 15675394 was placed, but its answer does not convert: Cannot "
         "find symbol info for DOGE_USDT in exchange gate_io_linear"},
        {Exchange::GateIoSpot, cancelling(btc, "1852454420"), "/api/v4/spot/orders/1852454420",
         "gateio/spot/orders.create.full.response.json", "currency_pair",
         "Order 1852454420 was cancelled, but its answer does not convert: Cannot find symbol info for DOGE_USDT in "
         "exchange gate_io_spot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto credentials =
            ExchangeCredentials::make(c.exchange, Environment::Mainnet, "gateio-key", "gateio-secret");
        auto client = run([&] { return create_rest_client(credentials, new_string_cache(100)); });
        ASSERT_TRUE(client) << client.error().message();
        KN_LOAD_FIXTURE(text, c.fixture);
        auto body = json::from_str<json::Value>(*text);
        ASSERT_TRUE(body && body->if_object());
        (*body->if_object())[c.pair_key] = json::Value("DOGE_USDT");
        gate.fail_next(c.path, {200, json::to_string(*body)});

        const auto failure = c.call(**client);

        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), ExchangeErrorKind::MaybeSent) << failure->to_string();
        EXPECT_EQ(failure->message, c.message);
    }
}

}  // namespace
}  // namespace gateio_answers_test
