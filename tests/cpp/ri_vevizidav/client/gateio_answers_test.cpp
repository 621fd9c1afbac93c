// What Gate.io's answers must say, through the unified clients against the stand-in: each documented answer with a
// member its operation returns taken out (or its order id emptied) fails naming that member (a listed order: it is
// left out of its list, named among the records that did not read), a placement as "may have been sent"; a
// cancel-all answered with anything but the list of the orders cancelled is no success.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/market_table.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "zq_core/domain/exchanges/gateio.h"

namespace gateio_answers_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;
namespace json = platform::json;

// The failure of an operation, or none when it succeeded.
template <class Result>
std::optional<ExchangeError> failure_of(const Result& result) {
    // An empty result means the client accepted the answer, which the rows of the table below
    // count as a failure of the test.
    if (result) return std::nullopt;
    const GeneralError* general = result.error().exchange();
    // Two steps can come up empty: the error may hold no exchange error at all, or one with no
    // ExchangeError inside. Both leave a null pointer, handled by the next line.
    const ExchangeError* error = general != nullptr ? general->template find<ExchangeError>() : nullptr;
    // An error of another sort is kept as Unknown with its full text. It then misses the expected
    // kind, and the text shows in the test's output.
    if (error == nullptr) return ExchangeError::make(ExchangeErrorKind::Unknown, result.error().to_string(), {});
    // Returned by value, because the pointer leads into a result that the callers below hold only
    // as a temporary.
    return *error;
}

using Call = std::function<std::optional<ExchangeError>(const UnifiedRestClient&)>;

Call placing(OrderRequest order) {
    // The order is captured by copy, so the call can be stored in a table and run later, whatever
    // becomes of the variable it was made from.
    return [order](const UnifiedRestClient& c) { return failure_of(run([&] { return c.place_order(order); })); };
}
Call cancelling(CurrencyPair pair, std::string id) {
    return [pair, id](const UnifiedRestClient& c) {
        // The order is named by the exchange's id alone. The same id ends the path of the row, so
        // cancelling 15675394 pairs with the path futures/orders/15675394.
        return failure_of(run([&] { return c.cancel_order({pair, ExchangeOrderId(id), {}}); }));
    };
}
Call cancelling_all(CurrencyPair pair, std::optional<ExtraParams> extras = std::nullopt) {
    return [pair, extras](const UnifiedRestClient& c) {
        return failure_of(run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{pair, extras}); }));
    };
}
// A listed record without it does not read: the list reads without it, and names it among its records that did
// not read, told here as the parsing error it is.
Call listing(CurrencyPair pair) {
    return [pair](const UnifiedRestClient& c) -> std::optional<ExchangeError> {
        auto open = run([&] { return c.get_open_orders(pair, std::nullopt); });
        // A list that failed outright gives its own error here, and a list that read in full gives
        // none, so a row whose edit went unnoticed is reported as a success.
        if (!open || open->unread.empty()) return failure_of(open);
        // The kind is set here, not by the client, so for the listing rows the proof lies in the
        // message: the reason of the first unread record has to name the member taken out.
        return ExchangeError::make(ExchangeErrorKind::ParsingError, open->unread.front().reason, {});
    };
}
Call positions() {
    return [](const UnifiedRestClient& c) {
        // Shared by the linear and the option rows. The client passed in decides which path is
        // asked, so each row gives the path of its own market.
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

// One case of the table: a call, the answer it is given and the failure it must end in. The market
// picks the client, and the rest of the row is independent of the other rows.
struct Row {
    Exchange exchange;
    Call call;
    // It has to match what the call requests, since the answer is queued for this path.
    std::string path;   // where the answer is served
    std::string body;   // the documented answer, edited
    std::string named;  // the member the failure names; empty: none
    // MaybeSent for the placements, ParsingError for the cancellations and the reads.
    ExchangeErrorKind kind;
};

TEST(GateIoAnswers, AnAnswerWithoutWhatItsOperationReturnsFailsNamingIt) {
    auto& gate = gateio_stand_ins().gateio;
    KN_LOAD_FIXTURE(created, "gateio/futures/orders.create.response.json");
    KN_LOAD_FIXTURE(listed, "gateio/futures/orders.list.response.json");
    KN_LOAD_FIXTURE(contracts, "gateio/futures/contracts.usdt.response.json");
    KN_LOAD_FIXTURE(held, "gateio/futures/positions.response.json");
    KN_LOAD_FIXTURE(account, "gateio/unified/accounts.response.json");
    KN_LOAD_FIXTURE(option_created, "gateio/options/orders.create.response.json");
    KN_LOAD_FIXTURE(option_held, "gateio/options/positions.response.json");
    KN_LOAD_FIXTURE(option_account, "gateio/options/accounts.response.json");
    KN_LOAD_FIXTURE(spot_created, "gateio/spot/orders.create.full.response.json");
    KN_LOAD_FIXTURE(spot_listed, "gateio/spot/orders.list.response.json");
    // The single-contract answer is an entry of the list.
    const auto list = json::from_str<json::Value>(*contracts);
    // Checked with ASSERT because the next statement takes the first entry, which needs an array
    // with something in it.
    ASSERT_TRUE(list && list->if_array() && !list->if_array()->empty());
    // Turned back into text, since the rows edit and serve text. The funding rows serve it as the
    // answer for the single contract BTC_USDT.
    const std::string contract = json::to_string(list->if_array()->front());

    const CurrencyPair btc("BTC", "USDT");
    // The three orders have to be acceptable to their clients: one refused before sending would
    // never get as far as the edited answer, and its row would fail for another reason.
    OrderRequest linear = factory_test::limit_order(btc, 0.0003, 27000, ClientOrderId("t-a1"));
    OrderRequest spot = factory_test::limit_order(btc, 0.5, 27000, ClientOrderId("t-a2"));
    OrderRequest option = factory_test::limit_order(btc, 0.0003, 100, ClientOrderId("t-a3"));
    // An option order needs these three besides the pair, as the pair alone does not say which
    // contract is meant. The 100 above is the order's price, while 65000 belongs to the contract.
    option.extra_params =
        ExtraParams{{"option_delivery_date", "1638230400000"}, {"option_price", "65000"}, {"option_type", "C"}};
    // When the answer to a placement cannot be read, the order may still exist, so a caller must
    // not simply send it again. Reading has no such risk, hence the two kinds.
    const auto maybe_sent = ExchangeErrorKind::MaybeSent;
    const auto parsing = ExchangeErrorKind::ParsingError;
    const std::string futures = "/api/v4/futures/usdt";
    // The linear client reads its balance from the cross-margin account, so its balance rows use
    // this path and not one under the futures prefix.
    const std::string cross = "/api/v4/margin/cross/accounts";
    using support::with_member;
    using support::without_member;
    const auto linear_client = exchanges::GateIoLinear;
    // The list in braces is the way down to the member: "0" is the first entry of an array, so
    // "0", "leverage" removes the leverage of the first position, and "balances", "USDT", "freeze"
    // goes through two objects. The id rows put in an empty JSON string instead, because an id
    // that is present but empty is of no use either. Rows with no member named serve something
    // that is not a list to a cancel-all: a single order, or a page of HTML.
    const std::vector<Row> rows = {
        {linear_client, placing(linear), futures + "/orders", without_member(*created, {"text"}), "text", maybe_sent},
        {linear_client, placing(linear), futures + "/orders", without_member(*created, {"is_reduce_only"}),
         "is_reduce_only", maybe_sent},
        {linear_client, cancelling(btc, "15675394"), futures + "/orders/15675394", without_member(*created, {"text"}),
         "text", parsing},
        {linear_client, listing(btc), futures + "/orders", without_member(*listed, {"0", "is_reduce_only"}),
         "is_reduce_only", parsing},
        {linear_client, funding(btc), futures + "/contracts/BTC_USDT", without_member(contract, {"funding_rate"}),
         "funding_rate", parsing},
        {linear_client, funding(btc), futures + "/contracts/BTC_USDT", without_member(contract, {"funding_next_apply"}),
         "funding_next_apply", parsing},
        {linear_client, funding(btc), futures + "/contracts/BTC_USDT", without_member(contract, {"mark_price"}),
         "mark_price", parsing},
        {linear_client, funding(btc), futures + "/contracts/BTC_USDT", without_member(contract, {"index_price"}),
         "index_price", parsing},
        {linear_client, positions(), futures + "/positions", without_member(*held, {"0", "entry_price"}), "entry_price",
         parsing},
        {linear_client, positions(), futures + "/positions", without_member(*held, {"0", "liq_price"}), "liq_price",
         parsing},
        {linear_client, positions(), futures + "/positions", without_member(*held, {"0", "leverage"}), "leverage",
         parsing},
        {linear_client, positions(), futures + "/positions", without_member(*held, {"0", "margin"}), "margin", parsing},
        {linear_client, positions(), futures + "/positions", without_member(*held, {"0", "realised_pnl"}),
         "realised_pnl", parsing},
        {linear_client, positions(), futures + "/positions", without_member(*held, {"0", "unrealised_pnl"}),
         "unrealised_pnl", parsing},
        {linear_client, balances(), cross, without_member(*account, {"balances", "USDT", "available"}), "available",
         parsing},
        {linear_client, balances(), cross, without_member(*account, {"balances", "USDT", "freeze"}), "freeze", parsing},
        {linear_client, cancelling_all(btc), futures + "/orders", *created, "", parsing},
        {exchanges::GateIoOption, placing(option), "/api/v4/options/orders", without_member(*option_created, {"text"}),
         "text", maybe_sent},
        {exchanges::GateIoOption, placing(option), "/api/v4/options/orders",
         without_member(*option_created, {"is_reduce_only"}), "is_reduce_only", maybe_sent},
        {exchanges::GateIoOption, positions(), "/api/v4/options/positions",
         without_member(*option_held, {"0", "entry_price"}), "entry_price", parsing},
        {exchanges::GateIoOption, positions(), "/api/v4/options/positions",
         without_member(*option_held, {"0", "realised_pnl"}), "realised_pnl", parsing},
        {exchanges::GateIoOption, positions(), "/api/v4/options/positions",
         without_member(*option_held, {"0", "unrealised_pnl"}), "unrealised_pnl", parsing},
        // The close order, when there is one, says whether it liquidates and at which price.
        {exchanges::GateIoOption, positions(), "/api/v4/options/positions",
         without_member(*option_held, {"0", "close_order", "price"}), "price", parsing},
        {exchanges::GateIoOption, positions(), "/api/v4/options/positions",
         without_member(*option_held, {"0", "close_order", "is_liq"}), "is_liq", parsing},
        {exchanges::GateIoOption, cancelling_all(btc), "/api/v4/options/orders", "<html>done</html>", "", parsing},
        {exchanges::GateIoOption, balances(), "/api/v4/options/accounts", without_member(*option_account, {"total"}),
         "total", parsing},
        {exchanges::GateIoOption, balances(), "/api/v4/options/accounts",
         without_member(*option_account, {"available"}), "available", parsing},
        {exchanges::GateIoOption, balances(), "/api/v4/options/accounts", without_member(*option_account, {"equity"}),
         "equity", parsing},
        {exchanges::GateIoOption, balances(), "/api/v4/options/accounts",
         without_member(*option_account, {"maint_margin"}), "maint_margin", parsing},
        {exchanges::GateIoSpot, placing(spot), "/api/v4/spot/orders", without_member(*spot_created, {"text"}), "text",
         maybe_sent},
        {exchanges::GateIoSpot, placing(spot), "/api/v4/spot/orders", without_member(*spot_created, {"filled_total"}),
         "filled_total", maybe_sent},
        {exchanges::GateIoSpot, placing(spot), "/api/v4/spot/orders", with_member(*spot_created, {"id"}, R"("")"), "id",
         maybe_sent},
        {exchanges::GateIoSpot, cancelling(btc, "1852454420"), "/api/v4/spot/orders/1852454420",
         with_member(*spot_created, {"id"}, R"("")"), "id", parsing},
        {exchanges::GateIoSpot, listing(btc), "/api/v4/spot/orders", without_member(*spot_listed, {"0", "text"}),
         "text", parsing},
        {exchanges::GateIoSpot, cancelling_all(btc), "/api/v4/spot/orders", *spot_created, "", parsing},
    };
    // One client per market, built at that market's first row and used again by its later ones.
    std::map<Exchange, std::unique_ptr<UnifiedRestClient>> clients;
    for (const Row& row : rows) {
        SCOPED_TRACE(platform::text::debug(row.exchange) + " " + row.path + " " + row.named);
        // Indexing the map adds an empty pointer for a market not met before, and the reference
        // lets the block below fill that same slot.
        auto& client = clients[row.exchange];
        if (!client) {
            const auto credentials =
                ExchangeCredentials::make(row.exchange, Environment::Mainnet, "gateio-key", "gateio-secret");
            auto built = run([&] { return create_rest_client(credentials, new_string_cache(100)); });
            // This ends the whole test, unlike a bad row further down, which only ends its own
            // turn.
            ASSERT_TRUE(built) << built.error().message();
            client = std::move(*built);
        }
        // Queued after the client is built, so that no request made while building it can use the
        // answer up. The status is 200, so nothing but the content of the body can make the call
        // fail.
        gate.fail_next(row.path, {200, row.body});

        const auto failure = row.call(*client);

        if (!failure) {
            ADD_FAILURE() << "the answer was taken as a success";
            // There is no failure to look into here, so the row ends, but the rows after it still
            // run.
            continue;
        }
        EXPECT_EQ(failure->kind(), row.kind) << failure->to_string();
        if (!row.named.empty()) {
            // The name is searched for together with its backquotes. Without them a short one such
            // as "id" would also be found inside a word like "invalid".
            EXPECT_NE(failure->message.find("`" + row.named + "`"), std::string::npos) << failure->message;
        }
    }
}

// An answer that says the order was placed (or cancelled) but names a contract the client does not know: the order
// exists, so the failure is "may have been sent", naming the order's id, never a plain error a caller would retry on.
TEST(GateIoAnswers, ADoneAnswerThatDoesNotConvertNamesTheOrder) {
    auto& gate = gateio_stand_ins().gateio;
    const CurrencyPair btc("BTC", "USDT");
    // One answer whose contract name is swapped for an unknown one, with the exact failure
    // expected.
    struct Case {
        Exchange exchange;
        Call call;
        std::string path;
        std::string fixture;
        // The member that holds the contract's name, which is called differently in the futures
        // and the spot answers.
        std::string pair_key;
        std::string message;
    };
    // The placement is told by both ids: t-d1 is the one sent, and 15675394 can only come from the
    // answer, which shows that the id is read even though the rest does not convert. The
    // cancellation has no client order id to tell.
    const Case cases[] = {
        {exchanges::GateIoLinear, placing(factory_test::limit_order(btc, 0.0003, 27000, ClientOrderId("t-d1"))),
         "/api/v4/futures/usdt/orders", "gateio/futures/orders.create.response.json", "contract",
         "Order with client order id \"t-d1\": Order 15675394 was placed, but its answer does not convert: Cannot "
         "find symbol info for DOGE_USDT in exchange gate_io_linear"},
        {exchanges::GateIoSpot, cancelling(btc, "1852454420"), "/api/v4/spot/orders/1852454420",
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
        // The new value is JSON text, so its quotes are part of it. The rest of the answer stays
        // as documented, which leaves the name as the one thing that cannot be converted.
        gate.fail_next(c.path, {200, support::with_member(*text, {c.pair_key}, R"("DOGE_USDT")")});

        const auto failure = c.call(**client);

        // Stops here if the answer passed as a success, since the checks below look into the
        // failure.
        ASSERT_TRUE(failure.has_value());
        // This holds for the cancellation too. In the table above, a cancel answer that lacks a
        // member is a ParsingError; here the answer reads well enough to tell that the order was
        // cancelled.
        EXPECT_EQ(failure->kind(), ExchangeErrorKind::MaybeSent) << failure->to_string();
        // The whole text is compared, so the order's id, what was done to it, the unknown name and
        // the market all have to be right.
        EXPECT_EQ(failure->message, c.message);
    }
}

}  // namespace
}  // namespace gateio_answers_test
