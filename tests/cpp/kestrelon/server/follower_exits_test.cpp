// A follower's exits and its stop against the Bybit stand-in, which makes the exits of a filled order as Bybit does
// (orders of their own, with their own ids, no client order id and the parent named) and pushes them on the
// follower's stream, read and converted as the trader's order stream reads Bybit's pushes: the exits of the copies
// are the follower's (their fills booked and told to the leader, the stop cancelling those that rest, a deletion
// too), the user's own stay the user's, and the stop's close is followed to its fill whatever its answer. Each
// case runs on a stream of order pushes alone and on one that tells every fill as an execution of its own too (an
// exit's execution names the exit's own order, not its parent), and an outage's changes are learnt over REST.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "kestrelon/server/hub.h"
#include "kestrelon/server/join_hub.h"
#include "kestrelon/server/trading_follower.h"
#include "kestrelon/strategy/live_strategy.h"
#include "kestrelon/trader/exchange/exchange_trader_fixture.h"
#include "platform/json/json.h"
#include "ri_vevizidav/bybit/client_fixture.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "ri_vevizidav/bybit/models/stream_message.h"
#include "ri_vevizidav/bybit/models/stream_order_conversion.h"
#include "ri_vevizidav/client/unified_adapter.h"
#include "support/bybit_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/domain/cache.h"

namespace kestrelon::trader::exchange_trader_test {
namespace server_follower_exits_test {
namespace {

using platform::async::Awaitable;
using zq_core::domain::OrderSide;
namespace json = platform::json;

const CurrencyPair kBtc("BTC", "USDT");
constexpr const char* kKey = "test-key";
// How far before a moment of the stream's what it missed is asked: the stand-in's clock is the machine's.
constexpr std::chrono::milliseconds kClockMargin{200};

// A follower of the leader on an account of its own: the account's API key and user, its trader's fakes, what its
// stream told (`seen`, under fakes->mutex) and whether that stream is down.
struct Account {
    Account(std::string key, server::User user) : key(std::move(key)), user(std::move(user)) {}
    std::string key;
    server::User user;
    std::shared_ptr<AccountFakes> fakes = std::make_shared<AccountFakes>();
    std::shared_ptr<ExchangeTrader> trader;
    std::shared_ptr<server::TradingFollower> follower;
    std::vector<UnifiedOrderUpdate> seen;
    std::atomic<bool> stream_down{false};
};

// Whether the stream tells the executions too.
class FollowerExitsTest : public ExchangeTraderTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ExchangeTraderTest::SetUp();
        bybit.refuse_repeated_client_order_ids();
        bybit.report_account_orders([this](const std::string& key, std::string message) { pushed(key, message); });
        if (GetParam()) {
            bybit.report_executions([this](const std::string& key, std::string message) { pushed(key, message); });
        }
        auto [tx, rx] = platform::async::broadcast<runtime::LeaderEvent>(64);
        leader.emplace(std::move(tx));
        hub = std::make_shared<server::Hub>(platform::async::runtime().executor(), std::move(rx), hub_settings);
        following = platform::async::spawn_owned(
            platform::async::runtime().executor(),
            [](std::shared_ptr<server::Hub> hub) -> Awaitable<void> { co_await hub->following_thread(); }(hub),
            "following thread");
        support::eventually(
            "the count of the leader's receivers", [&] { return leader->receiver_count(); }, 2u);
        copy_trades.emplace(hub->subscribe_copy_trade_updates());
        primary.fakes = fakes;
        join(primary);
        trader = primary.trader;
        follower = primary.follower;
    }

    // Makes the follower of `account` as a Live run makes it (its trader over its own fakes, its clients the stand-in's
    // account of its key) and joins it to the hub.
    void join(Account& account) {
        account.fakes->stream_tells_fills = GetParam();
        const auto params = follower_params(account.user.id);
        auto access = kestrelon::testing::fake_access(account.fakes);
        auto rest = client(account.key);
        access.rest_client = [rest](ExchangeCredentials,
                                    zq_core::domain::SharedCache) -> Awaitable<AccessResult<SharedRestClient>> {
            co_return rest;
        };
        ExchangeTraderOptions options;
        options.recheck_wait = 100ms;         // lists that disagree after an outage are read again soon
        options.refusal_wait = refusal_wait;  // a refused read of the recovery is asked again soon, doubling
        // An outage's changes lie "long ago" once they are more than this before the reconnect.
        options.outage_clock_margin = kClockMargin;
        auto made = run(ExchangeTrader::create(credentials(), std::nullopt, params, access, options));
        ASSERT_TRUE(made) << made.error().message();
        account.trader = *made;
        auto strategy = run(strategy::LiveStrategy::create(account.trader, params));
        ASSERT_TRUE(strategy.has_value());
        account.follower = std::make_shared<server::TradingFollower>(
            std::move(*strategy), account.trader, client(account.key), "USDT",
            zq_core::domain::ExtraParams{{"account_type", "UNIFIED"}}, records::account_prefix(params));
        auto joined = run(test_hub::join_hub(hub, account.user, account.follower, settings(), "ct-f"));
        ASSERT_TRUE(joined.has_value()) << joined.error();
    }

    // `count` more followers of the leader, each on an account of its own ("test-key-1", ... ; users "auth0|user1",
    // ...).
    void more_followers(std::size_t count) {
        for (std::size_t i = 1; i <= count; ++i) {
            auto made = std::make_unique<Account>(
                "test-key-" + std::to_string(i),
                server::User{"auth0|user" + std::to_string(i), "f" + std::to_string(i) + "@example.com",
                             "token-f" + std::to_string(i)});
            Account& account = *made;
            {
                std::lock_guard lock(others_mutex);
                others.push_back(std::move(made));
            }
            bybit.add_account(account.key, secret_of(account.key));
            account.fakes->symbols = fakes->symbols;
            account.fakes->position_indexes = fakes->position_indexes;
            join(account);
        }
    }
    // Every follower: the first, then the others.
    std::vector<Account*> every_follower() {
        std::vector<Account*> all{&primary};
        std::lock_guard lock(others_mutex);
        for (auto& other : others) all.push_back(other.get());
        return all;
    }

    void TearDown() override {
        if (hub) run(hub->close());
    }

    static server::Params settings() {
        server::Params made;
        made.copy_stop_loss = 0.2;
        made.initial_capital = 1000;
        return made;
    }

    static std::string secret_of(const std::string& key) { return key == kKey ? "test-secret" : key + "-secret"; }

    // The client of the account `key`: the trader's and the follower's own, each its own.
    SharedRestClient client(const std::string& key = kKey) {
        auto settings = stand_in_settings(ca, bybit);
        settings.rest.request_timeout = request_timeout;
        auto made = run(ri_vevizidav::bybit::linear::rest::Client::create(
            key, secret_of(key), Environment::Mainnet, std::nullopt, std::nullopt,
            zq_core::domain::new_string_cache(100), settings));
        EXPECT_TRUE(made) << made.error().message();
        return ri_vevizidav::client::make_unified(std::move(*made));
    }

    // A push of the stand-in to the account `key`, as that follower's order stream reads it: every record converted,
    // then delivered unless the stream is down (the push is lost).
    void pushed(const std::string& key, const std::string& message) {
        Account& to = account_of(key);
        auto read = ri_vevizidav::bybit::models::parse_stream_message(message);
        ASSERT_TRUE(read.has_value()) << message;
        const auto& push = std::get<ri_vevizidav::bybit::models::StreamPush>(*read);
        if (const auto* executions = std::get_if<ri_vevizidav::bybit::models::ExecutionPush>(&push)) {
            OrderBatch batch;
            for (const auto& record : executions->data) {
                auto fill = ri_vevizidav::bybit::models::to_fill(record, exchanges::BybitLinear, to.fakes->symbols);
                ASSERT_TRUE(fill.has_value()) << fill.error().message();
                if (*fill) batch.fills.push_back(**fill);
            }
            std::lock_guard lock(to.fakes->mutex);
            if (!to.stream_down && to.fakes->push) (void)to.fakes->push->send(std::move(batch));
            return;
        }
        const auto& orders = std::get<ri_vevizidav::bybit::models::OrderPush>(push);
        std::vector<UnifiedOrderUpdate> updates;
        for (const auto& record : orders.data) {
            auto update =
                ri_vevizidav::bybit::models::to_order_update(record, exchanges::BybitLinear, to.fakes->symbols);
            ASSERT_TRUE(update.has_value()) << update.error().message();
            updates.push_back(*update);
        }
        std::lock_guard lock(to.fakes->mutex);
        to.seen.insert(to.seen.end(), updates.begin(), updates.end());
        if (lose_untriggered) {
            std::erase_if(updates,
                          [](const UnifiedOrderUpdate& update) { return update.status == OrderStatus::Untriggered; });
        }
        if (!to.stream_down && to.fakes->push) (void)to.fakes->push->send(OrderBatch{std::move(updates), false});
    }

    // The follower trading on the account `key`.
    Account& account_of(const std::string& key) {
        std::lock_guard lock(others_mutex);
        for (auto& other : others) {
            if (other->key == key) return *other;
        }
        return primary;
    }

    // The stream (of `account`'s follower) drops: its pushes are lost from now on, and the trader is told so as the
    // stream's reconnection tells it.
    void drop() { drop(primary); }
    void drop(Account& account) {
        account.stream_down = true;
        std::function<void()> told;
        {
            std::lock_guard lock(account.fakes->mutex);
            told = account.fakes->stream_context.on_dropped;
        }
        ASSERT_TRUE(told);
        told();
    }

    // The stream is up again after an outage: what changed meanwhile is asked over REST.
    void resume() { resume(primary); }
    void resume(Account& account) {
        std::lock_guard lock(account.fakes->mutex);
        account.stream_down = false;
        ASSERT_TRUE(account.fakes->push);
        (void)account.fakes->push->send(OrderBatch{{}, true});
    }

    // The stream is up again, and what the recovery asks is refused: waits until it says what it could not read.
    void resume_unread() {
        resume();
        support::eventually("the WARN of the reads that could not be made", [&] {
            return capture->logged(
                {.level = Level::Warn, .contains = "could not be read after the order stream was down"});
        });
    }

    void publish(runtime::StrategyRequest request) { ASSERT_TRUE(leader->send(std::move(request))); }
    // The leader's buy of 0.01: at the market, or resting at `limit`.
    void open(std::optional<double> take_profit = std::nullopt, std::optional<double> stop_loss = std::nullopt,
              std::optional<double> limit = std::nullopt) {
        publish(runtime::request::Open{platform::text::Uuid::new_v4(), OrderSide::Buy, 0.01, limit, take_profit,
                                       stop_loss, kBtc});
    }
    void close(double quantity) {
        publish(runtime::request::Close{platform::text::Uuid::new_v4(), OrderSide::Buy, quantity, kBtc});
    }
    double long_held() {
        const auto position = trader->position(kBtc);
        return position ? position->long_.quantity : -1;
    }
    void stop() {
        follower->record_drawdown(0.5);
        publish(runtime::request::Update{platform::text::Uuid::new_v4(), {}, kBtc});
    }

    // The follower's next trade told to the leader (the stop's update skipped).
    std::optional<records::Trade> next_trade() {
        auto trade = next_trade_of_any();
        return trade ? std::optional<records::Trade>(std::move(trade->data)) : std::nullopt;
    }
    // The next trade of any follower told to the leader.
    std::optional<runtime::copy_trade::Trade> next_trade_of_any() {
        for (;;) {
            auto event = support::receive_in_time(platform::async::runtime(), copy_trades->updates, 10s);
            if (!event.has_value() || !event->has_value()) return std::nullopt;
            if (const auto* trade = std::get_if<runtime::copy_trade::Trade>(&**event)) return *trade;
        }
    }
    void expect_trade(OrderSide side, double quantity, std::optional<double> price = std::nullopt) {
        const auto trade = next_trade();
        ASSERT_TRUE(trade) << capture->report();
        EXPECT_EQ(trade->side, side);
        EXPECT_EQ(trade->quantity, quantity);
        if (price) {
            EXPECT_EQ(trade->entry_price, *price);
        }
    }

    // The placements' bodies (of `account`'s follower), oldest first.
    std::vector<json::Value> placements() const { return placements(primary); }
    std::vector<json::Value> placements(const Account& account) const {
        std::vector<json::Value> bodies;
        for (const auto& request : bybit.requests("/v5/order/create")) {
            const bool its_own = std::ranges::any_of(request.headers, [&](const auto& header) {
                return header.first == "X-BAPI-API-KEY" && header.second == account.key;
            });
            if (its_own) bodies.push_back(*json::from_str<json::Value>(request.body));
        }
        return bodies;
    }
    static std::string text(const json::Value& body, std::string_view key) {
        const json::Value* found = body.find(key);
        return found != nullptr && found->if_string() != nullptr ? *found->if_string() : std::string();
    }

    // The exchange id of the exit of `kind` the stream (of `account`'s follower) told of, made of the order `parent`
    // (its client order id).
    std::optional<std::string> exit_of(const std::string& kind, const std::string& parent) {
        return exit_of(kind, parent, primary);
    }
    std::optional<std::string> exit_of(const std::string& kind, const std::string& parent, Account& account) {
        std::lock_guard lock(account.fakes->mutex);
        for (const auto& update : account.seen) {
            if (update.exit_of && update.exit_of->kind == kind && update.exit_of->parent_client_order_id == parent)
                return update.exchange_order_id;
        }
        return std::nullopt;
    }
    // The last copy's exits, once the stream has told them; their exchange ids.
    std::vector<std::string> exits_of_last_copy() {
        const std::string copy = text(placements().back(), "orderLinkId");
        std::vector<std::string> ids;
        support::eventually("the exits of the last copy, told by the stream", [&] {
            return exit_of("PartialTakeProfit", copy).has_value() && exit_of("PartialStopLoss", copy).has_value();
        });
        for (const char* kind : {"PartialTakeProfit", "PartialStopLoss"}) {
            if (auto id = exit_of(kind, copy)) ids.push_back(*id);
        }
        return ids;
    }
    // The leader's buy of 0.01 at the market with a take-profit and a stop-loss, its copy filled and told to the
    // leader: the copy's client order id, and its exits' exchange ids (take-profit, stop-loss).
    struct Opened {
        std::string copy;
        std::vector<std::string> exits;
    };
    Opened opened_with_exits(double take_profit = 30000, double stop_loss = 25000) {
        open(take_profit, stop_loss);
        expect_trade(OrderSide::Buy, 0.01);
        Opened opened{text(placements().back(), "orderLinkId"), exits_of_last_copy()};
        EXPECT_EQ(opened.exits.size(), 2u);
        opened.exits.resize(2);
        return opened;
    }
    // Bybit's refusal for its rate limit, the limit's reset past.
    static support::BybitFailure rate_limited() {
        support::BybitFailure limited;
        limited.ret_code = 10006;
        limited.ret_msg = "Too many visits!";
        limited.headers = {{"X-Bapi-Limit-Reset-Timestamp", "1"}};
        return limited;
    }

    // Bybit's answer to a request it carried out: its own timeout, which says nothing of what it did.
    static support::ScriptedResponse server_timeout() {
        return support::ScriptedResponse{
            .headers = {{"Content-Type", "application/json"}},
            .body = R"({"retCode":10000,"retMsg":"Server Timeout","result":{},"retExtInfo":{},"time":1})"};
    }

    // Bybit's own failure to serve a request, which may pass.
    static support::BybitFailure internal_error() {
        support::BybitFailure failed;
        failed.ret_code = 10016;
        failed.ret_msg = "Internal server error.";
        return failed;
    }

    // The leader's buy of 0.01 resting at 26000 (its order `leader_id`), its copy resting on the follower's account,
    // then the leader's cancel of it, which the leader's exchange accepted: the copy's client order id.
    std::string leader_cancels_resting_copy(const std::string& leader_id) {
        const std::size_t placed = placements().size();
        const auto opened = platform::text::Uuid::new_v4();
        publish(runtime::request::Open{opened, OrderSide::Buy, 0.01, 26000, std::nullopt, std::nullopt, kBtc});
        support::eventually(
            "the count of placements", [&] { return placements().size(); }, placed + 1);
        const std::string copy = text(placements().back(), "orderLinkId");
        zq_core::domain::OrderResponse leaders;
        leaders.client_order_id = zq_core::domain::ClientOrderId(leader_id);
        EXPECT_TRUE(leader->send(runtime::StrategyResponse(runtime::response::Open{opened, leaders, std::nullopt})));
        const auto cancelled = platform::text::Uuid::new_v4();
        publish(runtime::request::Cancel{cancelled, leader_id, kBtc});
        EXPECT_TRUE(leader->send(runtime::StrategyResponse(runtime::response::Cancel{cancelled, leaders})));
        return copy;
    }

    // The last update the stream (of `account`'s follower) told of the order `id`.
    std::optional<UnifiedOrderUpdate> last_update(const std::string& id) { return last_update(id, primary); }
    std::optional<UnifiedOrderUpdate> last_update(const std::string& id, Account& account) {
        std::lock_guard lock(account.fakes->mutex);
        std::optional<UnifiedOrderUpdate> last;
        for (const auto& update : account.seen) {
            if (update.exchange_order_id == id) last = update;
        }
        return last;
    }
    // The last update the stream told of the order of client order id `id`.
    std::optional<UnifiedOrderUpdate> last_update_of_client(const std::string& id) {
        std::lock_guard lock(fakes->mutex);
        std::optional<UnifiedOrderUpdate> last;
        for (const auto& update : seen) {
            if (update.client_order_id == id) last = update;
        }
        return last;
    }
    std::optional<OrderStatus> last_status(const std::string& id) { return last_status(id, primary); }
    std::optional<OrderStatus> last_status(const std::string& id, Account& account) {
        const auto last = last_update(id, account);
        return last ? std::optional<OrderStatus>(last->status) : std::nullopt;
    }
    // A copy's exits (take-profit, stop-loss) ended as a close or the stop ends them: the take-profit cancelled, the
    // stop-loss deactivated, and `open_left` orders open on the account (the user's own).
    void expect_exits_ended(const std::vector<std::string>& exits, std::size_t open_left) {
        support::eventually(
            "the status of the take-profit " + exits[0], [&] { return last_status(exits[0]); }, OrderStatus::Cancelled);
        support::eventually(
            "the status of the stop-loss " + exits[1], [&] { return last_status(exits[1]); }, OrderStatus::Deactivated);
        support::eventually(
            "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, open_left);
    }
    // Exits that rest untriggered, ended by a close or the stop (deactivated), and `open_left` orders open on the
    // account (the user's own).
    void expect_exits_deactivated(const std::vector<std::string>& exits, std::size_t open_left) {
        for (const auto& id : exits) {
            support::eventually(
                "the status of exit " + id, [&] { return last_status(id); }, OrderStatus::Deactivated);
        }
        support::eventually(
            "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, open_left);
    }
    // The quantity of the order `id` as the stream last told it.
    std::optional<double> last_size(const std::string& id) {
        const auto last = last_update(id);
        return last ? std::optional<double>(last->size) : std::nullopt;
    }
    // The orders the follower (of `account`) placed after the first `after`: (side, quantity).
    std::vector<std::pair<std::string, std::string>> placed_since(std::size_t after) const {
        return placed_since(after, primary);
    }
    std::vector<std::pair<std::string, std::string>> placed_since(std::size_t after, const Account& account) const {
        std::vector<std::pair<std::string, std::string>> out;
        const auto bodies = placements(account);
        for (std::size_t i = after; i < bodies.size(); ++i)
            out.emplace_back(text(bodies[i], "side"), text(bodies[i], "qty"));
        return out;
    }
    // Whether the first line `first` names came before the last one `last` names: what a follower did at once, before
    // it asked again what was refused.
    bool logged_before_the_last(const platform::log::EventQuery& first, const platform::log::EventQuery& last) {
        const auto events = capture->events();
        const auto earliest = std::ranges::find_if(events, [&](const auto& event) { return first.matches(event); });
        const auto latest = std::ranges::find_if(events.rbegin(), events.rend(),
                                                 [&](const auto& event) { return last.matches(event); });
        return earliest != events.end() && latest != events.rend() && earliest < latest.base() - 1;
    }
    // Whether the follower cancelled `exits` at once, before it asked again the last time for its open orders, which
    // were refused. The lines are awaited first: the exchange may have cancelled an exit before its answer is logged.
    bool exits_cancelled_before_the_list_was_read(const std::vector<std::string>& exits, std::string_view whose) {
        const platform::log::EventQuery asked_again{
            .level = Level::Info,
            .contains = "[follower \"auth0|user0\"] The list of the open orders of BTC/USDT was refused"};
        const auto cancelled = [&](const std::string& id) {
            return platform::log::EventQuery{
                .level = Level::Info, .contains = "Cancelled the exit " + id + " (BTC/USDT) of " + std::string(whose)};
        };
        for (const auto& id : exits) {
            support::eventually("the INFO of the cancel of " + id, [&] { return capture->logged(cancelled(id)); });
        }
        support::eventually("the INFO of the open orders' list asked again",
                            [&] { return capture->logged(asked_again); });
        return std::ranges::all_of(
            exits, [&](const std::string& id) { return logged_before_the_last(cancelled(id), asked_again); });
    }
    void logged_line(Level level, const std::string& message) {
        support::eventually("the line \"" + message + "\"",
                            [&] { return capture->logged({.level = level, .message = message}); });
    }
    // The INFO line of the cut of the exit `exit` (of `kind`) of the copy `copy` to sell `sells`, what the copy holds,
    // its order quantity becoming `quantity`, where it would sell `unfilled`.
    void logged_cut(const std::string& exit, const std::string& kind, const std::string& copy, const std::string& sells,
                    const std::string& quantity, const std::string& unfilled) {
        logged_line(Level::Info, "[follower \"auth0|user0\"] Cut the exit " + exit + " (" + kind +
                                     ", BTC/USDT) of the copy " + copy + " to sell " + sells +
                                     " (its order quantity becomes " + quantity + "): it would sell " + unfilled +
                                     ", and the copy holds " + sells);
    }

    // The leader's buy of 0.01 resting at 26000 with a take-profit of 30000 and a stop-loss of 25000, whose copy fills
    // while the follower's stream is down (nothing of it or of the exits made of it reaches the follower); the exits'
    // exchange ids.
    std::vector<std::string> copy_with_exits_filled_unseen() {
        open(30000, 25000, 26000);
        support::eventually(
            "the count of placements", [&] { return placements().size(); }, 1u);
        const std::string copy = text(placements().back(), "orderLinkId");
        drop();
        support::eventually("the copy's fill on the exchange",
                            [&] { return bybit.trade(kKey, copy, "0.01", "26000"); });
        return exits_of_last_copy();
    }

    // The user's own buy of 0.3 by hand (on `account`), with a take-profit: its exits are the user's.
    std::vector<std::string> hand_order_with_exits() { return hand_order_with_exits(primary); }
    std::vector<std::string> hand_order_with_exits(Account& account) {
        EXPECT_TRUE(bybit.place_order_of(account.key,
                                         R"({"category":"linear","symbol":"BTCUSDT","side":"Buy",)"
                                         R"("orderType":"Market","qty":"0.3","orderLinkId":"hand-1",)"
                                         R"("takeProfit":"30000","stopLoss":"20000","tpslMode":"Partial"})"));
        std::vector<std::string> ids;
        support::eventually("the stop-loss of order hand-1, told by the stream",
                            [&] { return exit_of("PartialStopLoss", "hand-1", account).has_value(); });
        for (const char* kind : {"PartialTakeProfit", "PartialStopLoss"}) {
            if (auto id = exit_of(kind, "hand-1", account)) ids.push_back(*id);
        }
        return ids;
    }

    // The copy's take-profit fills 0.004 at 30000 and 0.002 at 30100 while the user holds 0.3 of their own, then
    // `end` closes the follower (the leader's close or the stop).
    void part_filled_exit_then(const std::function<void()>& end) {
        const auto hand_exits = hand_order_with_exits();
        open(30000, 25000);
        expect_trade(OrderSide::Buy, 0.01);
        const std::string copy = text(placements().back(), "orderLinkId");
        const auto exits = exits_of_last_copy();
        ASSERT_EQ(exits.size(), 2u);
        ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.004", "30000"));
        expect_trade(OrderSide::Sell, 0.004, 30000);
        support::eventually(
            "the follower's long position", [&] { return long_held(); }, 0.006);
        support::eventually(
            "the size of exit " + exits[1], [&] { return last_size(exits[1]); }, 0.006);
        logged_cut(exits[1], "PartialStopLoss", copy, "0.006", "0.006", "0.01");
        ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.002", "30100"));
        expect_trade(OrderSide::Sell, 0.002, 30100);
        support::eventually(
            "the follower's long position", [&] { return long_held(); }, 0.004);
        support::eventually(
            "the size of exit " + exits[1], [&] { return last_size(exits[1]); }, 0.004);

        const std::size_t placed = placements().size();
        end();
        expect_trade(OrderSide::Sell, 0.004);
        EXPECT_EQ(placed_since(placed), (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.004"}}));
        support::eventually(
            "the follower's long position", [&] { return long_held(); }, 0.0);
        expect_exits_ended(exits, hand_exits.size());
        EXPECT_FALSE(capture->logged({.level = Level::Error})) << capture->report();
        EXPECT_FALSE(capture->logged({.contains = "is more than the"})) << capture->report();
    }

    // How the follower's books are read after an outage whose recovery could not read them.
    enum class OutageEnd { LeadersClose, LeadersCloseOfACopyAnsweredTimeout, Stop, Deletion };
    void outage_read_from_its_drop(OutageEnd end, std::size_t followers);
    // The next `count` trades told to the leader, by user: (side, quantity, price), sorted.
    std::map<std::string, std::vector<std::tuple<OrderSide, double, double>>> next_trades_by_user(std::size_t count) {
        std::map<std::string, std::vector<std::tuple<OrderSide, double, double>>> trades;
        for (std::size_t taken = 0; taken < count; ++taken) {
            const auto trade = next_trade_of_any();
            if (!trade) break;
            trades[trade->user_id].emplace_back(trade->data.side, trade->data.quantity, trade->data.entry_price);
        }
        for (auto& [user_id, told] : trades) std::ranges::sort(told);
        return trades;
    }

    void held_close_sent_by_itself(bool resumed, int refusals);
    void stopped_with_reads_refused(bool resumed, bool born_in_outage);
    enum class UnderLastingRefusals { HeldClose, Deletion };
    void exits_under_lasting_refusals(UnderLastingRefusals road);
    // `refusals` of the list for the rate limit; none: the list answered once with a record that does not read.
    void leaving_with_its_list_refused(bool deleted, int refusals);
    void leaving_ends_the_wait_of_a_copys_cancel(bool deleted);
    void stops_close_that_may_have_been_sent(bool lands_before_read_back);

    support::TestCa ca;
    support::BybitStandIn bybit{ca, kKey, "test-secret"};
    std::optional<platform::async::BroadcastSender<runtime::LeaderEvent>> leader;
    std::shared_ptr<server::Hub> hub;
    platform::async::TaskHandle following;
    std::optional<runtime::CopyTradeFeed> copy_trades;
    // The follower most cases have (its trader over the fixture's fakes), and the others some cases add.
    Account primary{kKey, server::User{"auth0|user0", "f@example.com", "token-f"}};
    std::mutex others_mutex;  // the stand-in's thread looks its pushes' followers up
    std::vector<std::unique_ptr<Account>> others;
    std::shared_ptr<ExchangeTrader> trader;
    std::shared_ptr<server::TradingFollower> follower;
    const server::User& user = primary.user;
    std::vector<UnifiedOrderUpdate>& seen = primary.seen;  // under fakes->mutex
    std::atomic<bool>& stream_down = primary.stream_down;
    std::atomic<bool> lose_untriggered{false};  // the stream loses the records of exits waiting for their trigger
    // How long the account's clients wait for an answer: a held placement may have been sent soon.
    std::chrono::milliseconds request_timeout{1000};
    // The first wait before the follower's trader asks a refused read of its recovery again (Bybit's own: 1 s).
    std::chrono::milliseconds refusal_wait{20};
    server::HubSettings hub_settings{.wind_down_limit = std::chrono::seconds(1)};
};

// The copy's take-profit fills: its fill is the follower's, and reaches the leader; the follower then holds nothing,
// so the leader's next close sends only what the next copy holds. The user's own order and its exits are left
// alone. The stop cancels the copies' exits that still rest and sends what the copies hold, never the user's 0.3.
TEST_P(FollowerExitsTest, TheExitsOfTheCopiesAreTheFollowersAndTheUsersStayTheUsers) {
    const auto hand_exits = hand_order_with_exits();
    ASSERT_EQ(hand_exits.size(), 2u);
    support::eventually("the line of the user's own take-profit left alone", [&] {
        return capture->logged({.level = Level::Info,
                                .message = "[follower \"auth0|user0\"] Order update of order " + hand_exits[0] +
                                           " left alone: the exchange made it (PartialTakeProfit) of order hand-1, "
                                           "which the follower did not place"});
    });

    open(30000, 25000);
    expect_trade(OrderSide::Buy, 0.01);
    const auto exits = exits_of_last_copy();
    ASSERT_EQ(exits.size(), 2u);
    // The take-profit triggers and fills: the stop-loss made with it is deactivated.
    ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.01", "30000"));
    expect_trade(OrderSide::Sell, 0.01);
    support::eventually(
        "the status of exit " + exits[1], [&] { return last_status(exits[1]); }, OrderStatus::Deactivated);
    support::eventually(
        "the trader's long position", [&] { return trader->position(kBtc)->long_.quantity; }, 0.0);

    // The leader opens again (no exits) and closes 0.02: the follower sends what its copies hold, 0.01.
    open();
    expect_trade(OrderSide::Buy, 0.01);
    publish(runtime::request::Close{platform::text::Uuid::new_v4(), OrderSide::Buy, 0.02, kBtc});
    expect_trade(OrderSide::Sell, 0.01);
    {
        const auto close = placements().back();
        EXPECT_EQ(text(close, "side"), "Sell");
        EXPECT_EQ(text(close, "qty"), "0.01");
    }

    // A copy whose exits rest, then the stop: both cancelled (Deactivated), the copy's 0.01 closed, the user's exits
    // and 0.3 left.
    open(31000, 24000);
    expect_trade(OrderSide::Buy, 0.01);
    const auto resting = exits_of_last_copy();
    ASSERT_EQ(resting.size(), 2u);
    stop();
    expect_trade(OrderSide::Sell, 0.01);
    for (const auto& id : resting) {
        support::eventually(
            "the status of exit " + id, [&] { return last_status(id); }, OrderStatus::Deactivated);
    }
    EXPECT_EQ(bybit.open_order_count(), 2u);  // the user's exits
    for (const auto& id : hand_exits) EXPECT_EQ(last_status(id), OrderStatus::Untriggered) << id;
    for (const auto& body : placements()) {
        if (text(body, "orderLinkId") == "hand-1") continue;
        EXPECT_EQ(text(body, "qty"), "0.01") << json::to_string(body);
    }
    EXPECT_FALSE(capture->logged({.level = Level::Error})) << capture->report();
}

// The stop's close is followed to its fill whatever its answer. One whose placement went unanswered (it may have been
// sent) is read back by its client order id a second later: landed meanwhile, it is made; not landed yet, it is sent
// again as it went out, under the same client order id, and the first, landing later, is refused as its duplicate.
// Either way it fills once, is booked and reaches the leader, and nothing says the close failed.
void FollowerExitsTest::stops_close_that_may_have_been_sent(bool lands_before_read_back) {
    open(31000, 24000);
    expect_trade(OrderSide::Buy, 0.01);
    bybit.hold_next_placement(kKey);
    stop();
    support::eventually("the WARN of the stop's close that may have been sent", [&] {
        const std::string close =
            "[follower \"auth0|user0\"] The stop's close of the long BTC/USDT position (0.01) may "
            "have been sent (";
        return capture->logged({.level = Level::Warn, .contains = close}) &&
               capture->logged(
                   {.level = Level::Warn, .contains = "): the order is read back to learn whether it was made"});
    });
    if (lands_before_read_back) {
        EXPECT_EQ(bybit.land_held_placements(), 1u);
        logged_line(Level::Info,
                    "[follower \"auth0|user0\"] The stop's close of the long BTC/USDT position (0.01) was "
                    "made, as the order read back tells: what it does comes on the follower's order "
                    "stream");
    } else {
        logged_line(Level::Info,
                    "[follower \"auth0|user0\"] The stop's close of the long BTC/USDT position (0.01) was "
                    "not made, as the order read back tells: it is sent again as it went out, under the "
                    "same client order id");
        expect_trade(OrderSide::Sell, 0.01);
        EXPECT_EQ(bybit.land_held_placements(), 0u);  // refused as a duplicate of the order sent again
    }
    if (lands_before_read_back) expect_trade(OrderSide::Sell, 0.01);
    support::eventually(
        "the trader's long position", [&] { return trader->position(kBtc)->long_.quantity; }, 0.0);
    EXPECT_EQ(placements().size(), lands_before_read_back ? 2u : 3u);
    EXPECT_FALSE(capture->logged({.contains = "Failed to close"})) << capture->report();
    EXPECT_FALSE(capture->logged({.contains = "are not known"})) << capture->report();
}

TEST_P(FollowerExitsTest, AStopsCloseThatMayHaveBeenSentAndLandsIsReadBackMadeAndBookedOnce) {
    stops_close_that_may_have_been_sent(true);
}

TEST_P(FollowerExitsTest, AStopsCloseThatMayHaveBeenSentAndHasNotLandedIsSentAgainUnderItsIdAndBookedOnce) {
    stops_close_that_may_have_been_sent(false);
}

// A stop while the follower's stream is down (its pushes lost): what its cancels and its close did is asked over
// REST; the close's fill is booked and reaches the leader, known by its execution, the exits' ends are known.
TEST_P(FollowerExitsTest, AStopDuringTheStreamsOutageLearnsWhatItsOrdersDidOverRest) {
    open(31000, 24000);
    expect_trade(OrderSide::Buy, 0.01);
    const auto exits = exits_of_last_copy();
    ASSERT_EQ(exits.size(), 2u);
    drop();
    stop();
    expect_trade(OrderSide::Sell, 0.01);
    EXPECT_TRUE(capture->logged({.level = Level::Info, .contains = "they are asked of the exchange"}))
        << capture->report();
    EXPECT_EQ(bybit.open_order_count(), 0u);
    EXPECT_FALSE(capture->logged({.contains = "are not known"})) << capture->report();
    EXPECT_FALSE(capture->logged({.contains = "that no execution the exchange lists explains"})) << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Error})) << capture->report();
}

// A deletion cancels the exits the exchange made of the copies, which would otherwise sell from the account once
// nothing counts the copies any more; the copies' position and the user's own exits stay.
TEST_P(FollowerExitsTest, ADeletionCancelsTheExitsOfTheCopiesAndNothingElse) {
    const auto hand_exits = hand_order_with_exits();
    open(31000, 24000);
    expect_trade(OrderSide::Buy, 0.01);
    const auto exits = exits_of_last_copy();
    ASSERT_EQ(exits.size(), 2u);
    const std::size_t placed = placements().size();
    ASSERT_EQ(run(hub->remove(user)), server::Hub::Removal::Removed);
    for (const auto& id : exits) {
        support::eventually(
            "the status of exit " + id, [&] { return last_status(id); }, OrderStatus::Deactivated);
    }
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .target = "kestrelon::server",
                                 .message = "[COPY_TRADE ct-f(f@example.com)] Cancelled the exit " + exits[0] +
                                            " (BTC/USDT) of the deleted follower's copies"}))
        << capture->report();
    EXPECT_EQ(bybit.open_order_count(), hand_exits.size());
    EXPECT_EQ(placements().size(), placed);  // nothing closed
}

// The user's own take-profit fills, then the copy's: the copy's exit's fill (whose execution, like that of the user's
// exit, names only the exit's own order) is booked in the follower's position and reaches the leader once, at its
// price; the user's is left alone, and nothing of it reaches the leader.
TEST_P(FollowerExitsTest, AnExitsFillIsTheFollowersOnceAndTheUsersExitsFillIsLeftAlone) {
    const auto hand_exits = hand_order_with_exits();
    ASSERT_EQ(hand_exits.size(), 2u);
    open(30000, 25000);
    expect_trade(OrderSide::Buy, 0.01);
    const auto exits = exits_of_last_copy();
    ASSERT_EQ(exits.size(), 2u);
    ASSERT_TRUE(bybit.trade(kKey, hand_exits[0], "0.3", "30000"));
    ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.01", "30100"));
    expect_trade(OrderSide::Sell, 0.01, 30100);
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.0);
    // The next trade the leader is told is the next copy's: neither the user's fill nor the exit's again.
    open();
    expect_trade(OrderSide::Buy, 0.01);
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.01);
    EXPECT_TRUE(capture->logged({.contains = "Order update of order " + hand_exits[0] + " left alone"}))
        << capture->report();
    // The exit's fill came as the stream told it, its execution the follower's: nothing of it was left alone or had
    // to be asked over REST.
    EXPECT_FALSE(capture->logged({.contains = "Order update of order " + exits[0] + " left alone"}))
        << capture->report();
    EXPECT_FALSE(capture->logged({.contains = "whose executions it has not pushed"})) << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Error})) << capture->report();
}

// The copy rests; while the follower's stream is down it fills and ends, and the order lists no longer name it
// (Bybit lists an ended order for a while only): the executions do. When the stream is back its fill is booked in
// the follower's position and reaches the leader, once: the leader's next close sends what the copy holds.
TEST_P(FollowerExitsTest, ACopyEndedInAnOutageThatNoListNamesIsKnownByItsExecutions) {
    open(std::nullopt, std::nullopt, 26000);
    support::eventually(
        "the count of placements", [&] { return placements().size(); }, 1u);
    const std::string copy = text(placements().back(), "orderLinkId");
    drop();
    support::eventually("the copy's fill on the exchange", [&] { return bybit.trade(kKey, copy, "0.01", "25990"); });
    bybit.forget_ended_orders(true);
    resume();
    expect_trade(OrderSide::Buy, 0.01, 25990);
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.01);
    EXPECT_TRUE(capture->logged({.level = Level::Info, .contains = "is known by its executions alone"}))
        << capture->report();
    EXPECT_FALSE(capture->logged({.contains = "cannot be learned"})) << capture->report();
    close(0.02);
    expect_trade(OrderSide::Sell, 0.01);
    EXPECT_EQ(text(placements().back(), "qty"), "0.01");
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.0);
}

// The copy rests with a take-profit and a stop-loss; while the follower's stream is down it fills, the exchange makes
// its exits, and the take-profit fills (the stop-loss is deactivated): no push of the exits reached the follower.
// Their records name the copy as their parent: when the stream is back they are the follower's, both fills reach the
// leader, and the follower holds nothing, so the leader's next close sends only what the next copy holds.
TEST_P(FollowerExitsTest, AnExitMadeAndEndedInAnOutageIsTheFollowersByTheParentItsRecordNames) {
    const auto exits = copy_with_exits_filled_unseen();
    ASSERT_EQ(exits.size(), 2u);
    ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.01", "30000"));
    resume();
    expect_trade(OrderSide::Buy, 0.01, 26000);
    expect_trade(OrderSide::Sell, 0.01, 30000);
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.0);
    open();
    expect_trade(OrderSide::Buy, 0.01);
    close(0.02);
    expect_trade(OrderSide::Sell, 0.01);
    EXPECT_EQ(text(placements().back(), "qty"), "0.01");
    EXPECT_FALSE(capture->logged({.contains = "left alone"})) << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Error})) << capture->report();
}

// The copy rests with exits; while the follower's stream is down it fills and the exchange makes its exits, then the
// follower stops before the stream is back: the stop's list of the account's open orders names the exits' parent,
// the copy, so both are cancelled; what its orders did meanwhile is asked of the exchange, so the copy's fill is
// booked and reaches the leader before the stop closes what it holds. The user's own exits and 0.3 stay.
TEST_P(FollowerExitsTest, AStopInAnOutageCancelsTheExitsMadeMeanwhileAndClosesTheCopyThatFilledUnseen) {
    const auto hand_exits = hand_order_with_exits();
    ASSERT_EQ(hand_exits.size(), 2u);
    const auto exits = copy_with_exits_filled_unseen();
    ASSERT_EQ(exits.size(), 2u);
    stop();
    expect_trade(OrderSide::Buy, 0.01, 26000);
    expect_trade(OrderSide::Sell, 0.01);
    EXPECT_EQ(text(placements().back(), "qty"), "0.01");
    for (const auto& id : exits) {
        support::eventually(
            "the status of exit " + id, [&] { return last_status(id); }, OrderStatus::Deactivated);
    }
    support::eventually(
        "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, 2u);  // the user's
    for (const auto& id : hand_exits) EXPECT_EQ(last_status(id), OrderStatus::Untriggered) << id;
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .target = "kestrelon::server",
                                 .message = "[COPY_TRADE ct-f(f@example.com)] The follower's order stream is down, or "
                                            "has not read yet what it missed: what its orders of BTC/USDT did "
                                            "meanwhile is asked of the exchange"}))
        << capture->report();
    EXPECT_FALSE(capture->logged({.contains = "are not known"})) << capture->report();
}

// The user holds 0.3 of their own; the copy's take-profit fills 0.004, then 0.002, of 0.01: each part is the
// follower's as it comes, booked and told to the leader at its own price, and the stop-loss made with it is cut to what
// the copy still holds. The leader's close of more than the follower holds, or the stop, then sends what the copy
// holds (0.004), never the user's coins, and no exit of the copy is left resting.
TEST_P(FollowerExitsTest, AnExitsPartFillsAreTheFollowersAsTheyComeAndTheLeadersCloseSendsWhatTheCopyHolds) {
    part_filled_exit_then([&] { close(1); });
}

TEST_P(FollowerExitsTest, AnExitsPartFillsAreTheFollowersAsTheyComeAndTheStopSendsWhatTheCopyHolds) {
    part_filled_exit_then([&] { stop(); });
}

// The leader's close of half the copy cuts both its exits to the half it still holds; its close of the rest cancels
// them. The user's own exits stay as they are.
TEST_P(FollowerExitsTest, TheLeadersCloseOfACopyOrOfHalfOfItLeavesNoExitBeyondWhatTheCopyHolds) {
    const auto hand_exits = hand_order_with_exits();
    open(31000, 24000);
    expect_trade(OrderSide::Buy, 0.01);
    const std::string copy = text(placements().back(), "orderLinkId");
    const auto exits = exits_of_last_copy();
    ASSERT_EQ(exits.size(), 2u);
    close(0.005);
    expect_trade(OrderSide::Sell, 0.005);
    for (const auto& id : exits) {
        support::eventually(
            "the size of exit " + id, [&] { return last_size(id); }, 0.005);
        EXPECT_EQ(last_status(id), OrderStatus::Untriggered) << id;
    }
    logged_cut(exits[0], "PartialTakeProfit", copy, "0.005", "0.005", "0.01");
    close(0.005);
    expect_trade(OrderSide::Sell, 0.005);
    for (const auto& id : exits) {
        support::eventually(
            "the status of exit " + id, [&] { return last_status(id); }, OrderStatus::Deactivated);
    }
    logged_line(Level::Info, "[follower \"auth0|user0\"] Cancelled the exit " + exits[1] +
                                 " (PartialStopLoss, BTC/USDT) of the copy " + copy +
                                 ": it would sell 0.005, and the copy holds 0");
    support::eventually(
        "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, hand_exits.size());
    for (const auto& id : hand_exits) EXPECT_EQ(last_status(id), OrderStatus::Untriggered) << id;
    EXPECT_FALSE(capture->logged({.level = Level::Error})) << capture->report();
}

// The stream loses the records of the exits while they wait for their trigger: an exit's first record is the one of
// its part fill. Its execution, which names only the exit, comes before it and waits for it: once the record names
// the copy as its parent, the fill is the follower's, at its price, without asking REST; the user's exit, whose record
// names the user's order, is left alone with its execution.
TEST_P(FollowerExitsTest, AnExitsExecutionBeforeAnyRecordOfItWaitsForTheRecordThatNamesItsParent) {
    lose_untriggered = true;
    const auto hand_exits = hand_order_with_exits();
    ASSERT_EQ(hand_exits.size(), 2u);
    open(30000, 25000);
    expect_trade(OrderSide::Buy, 0.01);
    const auto exits = exits_of_last_copy();
    ASSERT_EQ(exits.size(), 2u);
    ASSERT_TRUE(bybit.trade(kKey, hand_exits[0], "0.1", "30000"));
    logged_line(Level::Info, "[follower \"auth0|user0\"] Order update of order " + hand_exits[0] +
                                 " left alone: the exchange made it (PartialTakeProfit) of order hand-1, "
                                 "which the follower did not place");
    ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.004", "30050"));
    expect_trade(OrderSide::Sell, 0.004, 30050);
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.006);
    close(1);
    expect_trade(OrderSide::Sell, 0.006);
    EXPECT_EQ(text(placements().back(), "qty"), "0.006");
    EXPECT_FALSE(capture->logged({.contains = "Order update of order " + exits[0] + " left alone"}))
        << capture->report();
    EXPECT_FALSE(capture->logged({.contains = "whose executions it has not pushed"})) << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Error})) << capture->report();
}

// The user holds 0.3 of their own. The follower's stream drops (its reconnection tells the trader) and, unseen, the
// copy's take-profit fills all of it: the leader's close of 0.01 sends nothing, for the exchange, asked before the
// close, says the copy holds nothing; the take-profit's fill is booked and reaches the leader once. Then, with 0.008
// of the next copy's 0.01 filled unseen, the leader's close of 0.004 sends the 0.002 the exchange says the copy holds,
// and what the close did is asked after it, so the copy's exits, which would sell the user's coins, are cancelled.
TEST_P(FollowerExitsTest, TheLeadersCloseInAKnownOutageSendsWhatTheExchangeSaysTheCopyHolds) {
    const auto hand_exits = hand_order_with_exits();
    const auto first = opened_with_exits().exits;
    drop();
    ASSERT_TRUE(bybit.trade(kKey, first[0], "0.01", "30000"));
    std::size_t placed = placements().size();
    close(0.01);
    expect_trade(OrderSide::Sell, 0.01, 30000);
    support::eventually("the line of the completed close", [&] {
        return capture->logged(
            {.level = Level::Info,
             .contains = "[COPY_TRADE ct-f(f@example.com)] Completed strategy request: Close { id: "});
    });
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.0);
    EXPECT_EQ(placements().size(), placed);
    // Holding nothing, the follower has nothing to close: said at INFO, as every follower holding nothing says it.
    EXPECT_TRUE(capture->logged({.level = Level::Info, .contains = "no position to close"})) << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Error, .contains = "no position to close"})) << capture->report();
    resume();

    const auto second = opened_with_exits().exits;  // the next trade is the next copy's: the first exit's is told once
    drop();
    ASSERT_TRUE(bybit.trade(kKey, second[0], "0.008", "30000"));
    placed = placements().size();
    close(0.004);
    expect_trade(OrderSide::Sell, 0.008, 30000);
    expect_trade(OrderSide::Sell, 0.002);
    EXPECT_EQ(placed_since(placed), (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.002"}}));
    expect_exits_ended(second, hand_exits.size());
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.0);
    resume();
    open();
    expect_trade(OrderSide::Buy, 0.01);
    EXPECT_FALSE(capture->logged({.contains = "is more than the"})) << capture->report();
}

// Copies A and B of 0.01 while the user holds 0.3; in an outage A's take-profit fills all of it and B's 0.004: the stop
// cancels B's exits (listed with 0.004 filled) and closes the 0.006 the exchange says the copies hold.
TEST_P(FollowerExitsTest, TheStopInAnOutageCountsWhatEveryExitFilledListedOrNot) {
    const auto hand_exits = hand_order_with_exits();
    const auto a = opened_with_exits().exits;
    const auto b = opened_with_exits(31000, 24000).exits;
    drop();
    ASSERT_TRUE(bybit.trade(kKey, a[0], "0.01", "30000"));
    ASSERT_TRUE(bybit.trade(kKey, b[0], "0.004", "31000"));
    const std::size_t placed = placements().size();
    stop();
    expect_trade(OrderSide::Sell, 0.01, 30000);
    expect_trade(OrderSide::Sell, 0.004, 31000);
    expect_trade(OrderSide::Sell, 0.006);
    EXPECT_EQ(placed_since(placed), (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.006"}}));
    support::eventually(
        "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, hand_exits.size());
    for (const auto& id : hand_exits) EXPECT_EQ(last_status(id), OrderStatus::Untriggered) << id;
    EXPECT_FALSE(capture->logged({.contains = "is more than the"})) << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Error})) << capture->report();
}

// The outage covers the copy's whole life: the copy, its exits and the take-profit's fill of all of it are unseen, and
// the order lists then name neither the copy nor the exit. The copy is booked from its executions; the exit's, which
// name neither a client order id nor the exit's parent, are said at WARNING to be left alone, never dropped unsaid.
TEST_P(FollowerExitsTest, AnExitKnownByItsExecutionsAloneIsSaidToBeLeftAlone) {
    const auto hand_exits = hand_order_with_exits();
    const auto exits = copy_with_exits_filled_unseen();
    ASSERT_EQ(exits.size(), 2u);
    ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.01", "30000"));
    bybit.forget_ended_orders(true);
    resume();
    expect_trade(OrderSide::Buy, 0.01, 26000);
    logged_line(Level::Warn, "[follower \"auth0|user0\"] Order update of order " + exits[0] +
                                 " left alone: the exchange made it (PartialTakeProfit) of an order its "
                                 "record does not name, so it cannot be told for an exit of the "
                                 "follower's copies; its fills are not the follower's");
}

// The user holds 0.3 of their own. The copy's take-profit fills 0.004, and the cut of its stop-loss to the 0.006 the
// copy holds is refused: for the rate limit, or by Bybit's own internal error each time. The cut is not waited for:
// the stop-loss is cancelled at once, so it never sells beyond the copy (it is no open order the price could fill),
// and the copy's 0.006 is closed by the leader's close, never the user's coins.
TEST_P(FollowerExitsTest, AnExitWhoseCutIsRefusedIsCancelledAtOnceAndNeverSellsBeyondItsCopy) {
    const auto hand_exits = hand_order_with_exits();
    struct Case {
        std::string name;
        support::BybitFailure refusal;
        int refusals = 1;
        std::string refused;  // as the line says it
    };
    const std::vector<Case> cases = {
        {"the rate limit", rate_limited(), 1,
         "An error occurred while calling the exchange's rest API: Type: RateLimit(Some(0ns)) Message: Too many "
         "visits! Code Some(10006)"},
        {"Bybit's internal error", internal_error(), 12,
         "An error occurred while calling the exchange's rest API: Type: ServiceUnavailable Message: Internal server "
         "error. Code Some(10016)"},
    };
    for (const Case& c : cases) {
        const auto [copy, exits] = opened_with_exits();
        for (int i = 0; i < c.refusals; ++i) bybit.fail_next("/v5/order/amend", c.refusal);
        ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.004", "30000")) << c.name;
        expect_trade(OrderSide::Sell, 0.004, 30000);
        support::eventually(
            "the status of the stop-loss, its cut refused for " + c.name, [&] { return last_status(exits[1]); },
            OrderStatus::Deactivated);
        logged_line(Level::Info, "[follower \"auth0|user0\"] The cut of the exit " + exits[1] +
                                     " (PartialStopLoss, BTC/USDT) of the copy " + copy +
                                     " to sell 0.006 (its order quantity becomes 0.006) was refused (" + c.refused +
                                     "): the exit is cancelled instead, so that it cannot sell more than the copy "
                                     "holds");
        logged_line(Level::Warn, "[follower \"auth0|user0\"] Cancelled the exit " + exits[1] +
                                     " (PartialStopLoss, BTC/USDT) of the copy " + copy +
                                     ", whose cut was refused: it would sell 0.01, and the copy holds 0.006, which "
                                     "stays without its PartialStopLoss (a leader's close or the follower's stop "
                                     "closes it)");
        EXPECT_FALSE(bybit.trade(kKey, exits[1], "0.01", "25000")) << c.name;  // it rests no more
        bybit.stop_failing("/v5/order/amend");
        const std::size_t placed = placements().size();
        close(1);
        expect_trade(OrderSide::Sell, 0.006);
        EXPECT_EQ(placed_since(placed), (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.006"}}))
            << c.name;
        support::eventually(
            "the count of open orders on the exchange after the close of the copy, its cut refused for " + c.name,
            [&] { return bybit.open_order_count(); }, hand_exits.size());
        support::eventually(
            "the follower's long position", [&] { return long_held(); }, 0.0);
    }
    for (const auto& id : hand_exits) EXPECT_EQ(last_status(id), OrderStatus::Untriggered) << id;
    EXPECT_FALSE(capture->logged({.contains = "is more than the"})) << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
}

// A refusal for the rate limit (Bybit's 10006, its reset past): the cancels of the exits after the leader's close of
// the rest of the copy are each sent again after the reset, and made. A part-filled exit's cut says what it will sell
// and its new order quantity.
TEST_P(FollowerExitsTest, CancelsOfExitsRefusedForTheRateLimitAreSentAgainAfterItsReset) {
    const auto hand_exits = hand_order_with_exits();
    const auto [copy, exits] = opened_with_exits();
    const support::BybitFailure limited = rate_limited();
    ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.004", "30000"));
    expect_trade(OrderSide::Sell, 0.004, 30000);
    support::eventually(
        "the size of exit " + exits[1], [&] { return last_size(exits[1]); }, 0.006);
    close(0.003);
    expect_trade(OrderSide::Sell, 0.003);
    support::eventually(
        "the sizes of the take-profit and the stop-loss",
        [&] { return std::pair(last_size(exits[0]), last_size(exits[1])); },
        std::pair(std::optional(0.007), std::optional(0.003)));
    logged_cut(exits[0], "PartialTakeProfit", copy, "0.003", "0.007", "0.006");
    bybit.fail_next("/v5/order/cancel", limited);
    bybit.fail_next("/v5/order/cancel", limited);
    close(1);
    expect_trade(OrderSide::Sell, 0.003);
    support::eventually(
        "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, hand_exits.size());
    logged_line(Level::Info, "[follower \"auth0|user0\"] The cancel of the exit " + exits[0] +
                                 " (PartialTakeProfit, BTC/USDT) of the copy " + copy +
                                 " was refused for the exchange's rate limit: sent again in 50ms, the shortest wait "
                                 "(the reset the exchange named had passed)");
    EXPECT_EQ(capture->count({.level = Level::Info, .contains = "was refused for the exchange's rate limit"}), 2u)
        << capture->report();
    // The exchange client's own line says each refusal; none of the follower's says a cut or cancel failed.
    EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
}

// The leader's cancel of its resting order reaches the follower's copy, whose cancel is refused once for a reason
// that may pass: for the rate limit (sent again after the reset it names), or by Bybit's own internal error (sent again
// a second later). The copy rests no more, nothing of it fills, and the user's own coins and exits stay.
TEST_P(FollowerExitsTest, ACopysCancelRefusedForAReasonThatMayPassIsSentAgainAndNothingOfItFills) {
    const auto hand_exits = hand_order_with_exits();
    struct Case {
        std::string leader_id;
        support::BybitFailure refusal;
        std::string refused;  // as the line says it
    };
    const std::vector<Case> cases = {
        {"leader-1", rate_limited(),
         "for the exchange's rate limit: sent again in 50ms, the shortest wait (the reset the exchange named had "
         "passed)"},
        {"leader-2", internal_error(),
         "by the exchange (Type: ServiceUnavailable Message: Internal server error. Code Some(10016)): sent again in "
         "1s"},
    };
    for (const Case& c : cases) {
        bybit.fail_next("/v5/order/cancel", c.refusal);
        const std::string copy = leader_cancels_resting_copy(c.leader_id);
        support::eventually(
            "the count of open orders on the exchange after the cancel of the copy of " + c.leader_id,
            [&] { return bybit.open_order_count(); }, hand_exits.size());
        logged_line(Level::Info, "[follower \"auth0|user0\"] The cancel of the copy " + copy +
                                     " (BTC/USDT) was refused " + c.refused);
        EXPECT_FALSE(bybit.trade(kKey, copy, "0.01", "26000")) << c.leader_id;  // no open order any more
    }
    EXPECT_EQ(long_held(), 0);
    EXPECT_FALSE(capture->logged({.contains = "is cancelled once it shows"})) << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
}

// A copy's cancel refused for the rate limit past its tries is one ERROR naming the copy; what the copy fills after the
// leader's cancel is a WARNING saying what the follower now holds beyond the leader, and the copy, showing on the
// account again, is cancelled then.
TEST_P(FollowerExitsTest, ACopysCancelRefusedPastItsTriesIsAnErrorAndWhatItFillsAfterIsSaid) {
    for (int i = 0; i < 6; ++i) bybit.fail_next("/v5/order/cancel", rate_limited());
    const std::string copy = leader_cancels_resting_copy("leader-1");
    support::eventually("the ERROR of the copy's cancel refused past its tries", [&] {
        return capture->logged({.level = Level::Error,
                                .contains = "[COPY_TRADE ct-f(f@example.com)] Failed to cancel the copy " + copy +
                                            " (BTC/USDT) of the leader's cancelled order: "});
    });
    EXPECT_TRUE(
        capture->logged({.level = Level::Error,
                         .contains = "(refused for the exchange's rate limit 6 times); cancel it on the account"}))
        << capture->report();
    ASSERT_TRUE(bybit.trade(kKey, copy, "0.004", "26000"));
    expect_trade(OrderSide::Buy, 0.004, 26000);
    logged_line(Level::Warn, "[COPY_TRADE ct-f(f@example.com)] The copy " + copy +
                                 " filled 0.004 BTC/USDT after the leader's order leader-1 was cancelled: "
                                 "the follower now holds 0.004 BTC/USDT of it beyond the leader, and it "
                                 "stays on the follower's account until a close asks for all the follower "
                                 "holds on that side (a leader's close of at least that much, or the "
                                 "follower's stop)");
    support::eventually(
        "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, 0u);
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.004);
    EXPECT_EQ(capture->count({.level = Level::Error, .target = "kestrelon::server"}), 1u) << capture->report();
}

// A cut refused is the exit's cancel, and that cancel refused for the rate limit past its tries is one ERROR naming the
// exit; the stop then cancels it, its cancel refused once and sent again, and closes what the copy holds.
TEST_P(FollowerExitsTest, AnExitsCancelRefusedPastItsTriesIsAnErrorAndTheStopStillCancelsTheExit) {
    const auto hand_exits = hand_order_with_exits();
    const auto [copy, exits] = opened_with_exits();
    const support::BybitFailure limited = rate_limited();
    bybit.fail_next("/v5/order/amend", limited);
    for (int i = 0; i < 6; ++i) bybit.fail_next("/v5/order/cancel", limited);
    ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.004", "30000"));
    expect_trade(OrderSide::Sell, 0.004, 30000);
    support::eventually("the ERROR of the cancel refused past its tries", [&] {
        return capture->logged({.level = Level::Error,
                                .contains = "Failed to cancel the exit " + exits[1] +
                                            " (PartialStopLoss, BTC/USDT) of the copy " + copy +
                                            ", whose cut was refused, which would sell 0.01 where the copy holds "
                                            "0.006: "});
    });
    EXPECT_TRUE(capture->logged({.level = Level::Error,
                                 .contains = "(refused for the exchange's rate limit 6 times); cancel it on the "
                                             "account"}))
        << capture->report();
    EXPECT_EQ(last_size(exits[1]), 0.01);
    bybit.fail_next("/v5/order/cancel", limited);
    const std::size_t placed = placements().size();
    stop();
    expect_trade(OrderSide::Sell, 0.006);
    EXPECT_EQ(placed_since(placed), (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.006"}}));
    support::eventually(
        "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, hand_exits.size());
    EXPECT_EQ(capture->count({.level = Level::Error, .target = "kestrelon::server"}), 1u) << capture->report();
}

// A cut whose answer does not come (it is made, and its connection closed before the answer: it may have been sent)
// is read back: made, it is said at WARNING and then as cut, never as failed.
TEST_P(FollowerExitsTest, ACutWhoseAnswerDidNotComeIsReadBackAndNotCalledFailedWhenItWasMade) {
    const auto [copy, exits] = opened_with_exits();
    bybit.fault_next("/v5/order/amend", support::AnswerFault::Drop);
    ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.004", "30000"));
    expect_trade(OrderSide::Sell, 0.004, 30000);
    logged_cut(exits[1], "PartialStopLoss", copy, "0.006", "0.006", "0.01");
    EXPECT_TRUE(capture->logged(
        {.level = Level::Warn, .contains = " to sell 0.006 (its order quantity becomes 0.006) may have been sent ("}))
        << capture->report();
    EXPECT_EQ(bybit.requests("/v5/order/amend").size(), 1u);  // made once: read back, not sent again
    EXPECT_FALSE(capture->logged({.contains = "Failed to cut"})) << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
}

// The user holds 0.3 of their own. The leader's close, refused once for the rate limit, is sent again after the reset
// it names and closes the copy; refused for it past its tries, it is one ERROR naming the follower and what it holds.
TEST_P(FollowerExitsTest, TheLeadersCloseRefusedForTheRateLimitIsSentAgainOrSaidWithWhatTheFollowerHolds) {
    hand_order_with_exits();
    open();
    expect_trade(OrderSide::Buy, 0.01);
    bybit.fail_next("/v5/order/create", rate_limited());
    std::size_t placed = placements().size();
    close(0.01);
    expect_trade(OrderSide::Sell, 0.01);
    EXPECT_EQ(placed_since(placed),
              (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.01"}, {"Sell", "0.01"}}));
    logged_line(Level::Info,
                "[follower \"auth0|user0\"] The leader's close of the long BTC/USDT position "
                "(0.01) was refused for the exchange's rate limit: sent again in 50ms, the shortest wait (the reset "
                "the exchange named had passed)");
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.0);

    open();
    expect_trade(OrderSide::Buy, 0.01);
    for (int i = 0; i < 6; ++i) bybit.fail_next("/v5/order/create", rate_limited());
    placed = placements().size();
    close(0.01);
    support::eventually("the ERROR of the leader's close that was not sent", [&] {
        return capture->logged(
            {.level = Level::Error,
             .target = "kestrelon::server",
             .contains = "[follower \"auth0|user0\"] The leader's close of the long BTC/USDT position (0.01) was not "
                         "sent: "});
    });
    EXPECT_TRUE(capture->logged({.level = Level::Error,
                                 .target = "kestrelon::server",
                                 .contains = "; the follower holds 0.01 BTC/USDT long of its copies, which the leader "
                                             "closed: close it on the account"}))
        << capture->report();
    EXPECT_EQ(placed_since(placed).size(), 6u);
    EXPECT_EQ(long_held(), 0.01);
}

// The leader's close refused for the rate limit with a reset 30 s away, past its 10-second request limit: it is not
// sent again to come late, but said at once, with what the follower holds, and the leader's next order is copied.
TEST_P(FollowerExitsTest, TheLeadersCloseWhoseRateLimitOutlastsItsRequestLimitIsNotSentAgainAndSaidAtOnce) {
    open();
    expect_trade(OrderSide::Buy, 0.01);
    support::BybitFailure limited = rate_limited();
    const auto reset = std::chrono::system_clock::now() + std::chrono::seconds(30);
    limited.headers = {
        {"X-Bapi-Limit-Reset-Timestamp",
         std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(reset.time_since_epoch()).count())}};
    bybit.fail_next("/v5/order/create", limited);
    const std::size_t placed = placements().size();
    close(0.01);
    support::eventually("the ERROR of the leader's close that was not sent again", [&] {
        return capture->logged({.level = Level::Error,
                                .target = "kestrelon::server",
                                .contains = "[follower \"auth0|user0\"] The leader's close of the long BTC/USDT "
                                            "position (0.01) was not sent: "});
    });
    EXPECT_TRUE(capture->logged({.level = Level::Error,
                                 .contains = "Too many visits! Code Some(10006) (not sent again: its request limit of "
                                             "10s would pass first); the follower holds 0.01 BTC/USDT long of its "
                                             "copies, which the leader closed: close it on the account"}))
        << capture->report();
    EXPECT_EQ(placed_since(placed).size(), 1u);
    open();
    support::eventually(
        "the copy of the leader's next open", [&] { return long_held(); }, 0.02);
}

// The user holds 0.3 of their own. While the follower's stream is down the copy's take-profit fills 0.004 unseen; the
// stream comes back, but the reads of what it missed are refused, so the leader's close is held back (its WARNING
// says so). Once the reads succeed it is sent, sized from what the exchange then says: 0.006, the fill of the
// take-profit reaching the leader first, and no exit of the copy rests.
TEST_P(FollowerExitsTest, ACloseHeldBackWhileTheReadsAreRefusedIsSentOnceTheySucceed) {
    const auto hand_exits = hand_order_with_exits();
    const auto exits = opened_with_exits().exits;
    drop();
    ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.004", "30000"));
    for (int i = 0; i < 100; ++i) bybit.fail_next("/v5/order/realtime", internal_error());
    resume();
    support::eventually("the order stream up again and behind",
                        [&] { return !trader->order_stream_down() && trader->order_stream_behind(); });
    const std::size_t placed = placements().size();
    close(0.01);
    support::eventually("the WARN of the leader's close held back", [&] {
        return capture->logged(
            {.level = Level::Warn,
             .contains = "[COPY_TRADE ct-f(f@example.com)] The leader's close of the long BTC/USDT position (0.01) is "
                         "held back: the follower's order stream is up again, but the reads of what it missed were "
                         "refused ("});
    });
    EXPECT_EQ(placements().size(), placed);
    bybit.stop_failing("/v5/order/realtime");
    expect_trade(OrderSide::Sell, 0.004, 30000);
    expect_trade(OrderSide::Sell, 0.006);
    EXPECT_EQ(placed_since(placed), (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.006"}}));
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.0);
    support::eventually(
        "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, hand_exits.size());
    EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
}

// The user holds 0.3 of their own; while the follower's stream is down the copy's take-profit fills 0.004 unseen, and
// the leader's candles come every 100 ms. The leader's close of 0.005 is held back: the reads of what the stream
// missed are refused as often as the recovery and the close itself ask (`refusals`), and the recovery asks again only a
// minute later. The copy's exits are cancelled as it is held (the stop-loss would sell 0.01 of the 0.006 the copy
// holds). The follower's own ask a second later passes: the close goes out by itself, sized from what the exchange
// says (0.005 of the 0.006 the copy holds), with no order of the leader. `resumed`: the stream is up again (else still
// down).
void FollowerExitsTest::held_close_sent_by_itself(bool resumed, int refusals) {
    const auto hand_exits = hand_order_with_exits();
    const auto [copy, exits] = opened_with_exits();
    drop();
    ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.004", "30000"));
    for (int i = 0; i < refusals; ++i) bybit.fail_next("/v5/execution/list", rate_limited());
    if (resumed) resume_unread();
    std::atomic<bool> done{false};
    std::thread candles([&] {
        while (!done.load()) {
            (void)leader->send(runtime::request::Update{platform::text::Uuid::new_v4(), {}, kBtc});
            std::this_thread::sleep_for(100ms);
        }
    });
    const std::size_t placed = placements().size();
    close(0.005);
    support::eventually("the WARN of the leader's close held back", [&] {
        return capture->logged({.level = Level::Warn,
                                .contains = "The leader's close of the long BTC/USDT position "
                                            "(0.005) is held back: "});
    });
    EXPECT_EQ(placements().size(), placed);
    expect_trade(OrderSide::Sell, 0.004, 30000);
    expect_trade(OrderSide::Sell, 0.005);
    done = true;
    candles.join();
    for (const auto& [id, kind] : {std::pair{exits[0], "PartialTakeProfit"}, std::pair{exits[1], "PartialStopLoss"}}) {
        logged_line(Level::Warn, "[follower \"auth0|user0\"] Cancelled the exit " + id + " (" + kind +
                                     ", BTC/USDT) of the copy " + copy +
                                     ": what the copy holds cannot be read while the follower's order stream is "
                                     "behind, and the exit would sell 0.01, which may be more; the copy's share stays "
                                     "without its " +
                                     kind + " (a leader's close or the follower's stop closes it)");
    }
    EXPECT_EQ(placed_since(placed), (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.005"}}));
    logged_line(Level::Info,
                "[COPY_TRADE ct-f(f@example.com)] The leader's close of the long BTC/USDT position "
                "(0.005), held back, is sent now: what its copies hold can be read");
    support::eventually(
        "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, hand_exits.size());
    EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
}

// The recovery asks six times, the close once: no wait of its reads stands in the way of the leader's next request.
TEST_P(FollowerExitsTest, ACloseHeldBackWhileTheReadsAreRefusedIsSentByItselfOnceTheFollowersOwnAskPasses) {
    held_close_sent_by_itself(true, 7);
}

TEST_P(FollowerExitsTest, ACloseHeldBackWhileTheStreamIsDownIsSentByItselfOnceTheFollowersOwnAskPasses) {
    held_close_sent_by_itself(false, 1);
}

// The user holds 0.3 of their own, on each of the leader's `followers` followers' accounts. Every follower's stream
// drops; the leader opens 0.01 with a take-profit and a stop-loss: each copy fills (one answered with Bybit's 10000 in
// one row) and the exchange makes its exits, none of it told on the streams, and each take-profit fills 0.004 unseen.
// Seven refusals of each account's open-order list wait: every recovery's six tries at the reconnect fail. Well after
// the drop (more than the clock margin before the reconnect) the streams are back, and `end` comes: every ask of what
// each follower's orders did meanwhile covers the whole outage from the drop on, so each copy's fill, its exits (named
// with it as their parent) and the take-profit's part fill are that follower's: the fills reach the leader, each close
// sends the 0.006 its copy holds, the exits are cut or cancelled, and none of the users' coins is sold.
void FollowerExitsTest::outage_read_from_its_drop(OutageEnd end, std::size_t followers) {
    more_followers(followers - 1);
    const auto all = every_follower();
    std::map<const Account*, std::vector<std::string>> hand_exits;
    for (Account* account : all) hand_exits[account] = hand_order_with_exits(*account);
    for (Account* account : all) drop(*account);
    if (end == OutageEnd::LeadersCloseOfACopyAnsweredTimeout) bybit.answer_next("/v5/order/create", server_timeout());
    std::map<const Account*, std::size_t> before;
    for (Account* account : all) before[account] = placements(*account).size();
    open(30000, 25000);
    for (Account* account : all) {
        support::eventually(
            "the count of " + account->key + "'s placements", [&] { return placements(*account).size(); },
            before[account] + 1);
        const std::string copy = text(placements(*account).back(), "orderLinkId");
        std::optional<std::string> take_profit;
        support::eventually("the copy's take-profit on the exchange", [&] {
            take_profit = exit_of("PartialTakeProfit", copy, *account);
            return take_profit.has_value();
        });
        ASSERT_TRUE(bybit.trade(account->key, *take_profit, "0.004", "30000"));
    }
    if (end == OutageEnd::LeadersCloseOfACopyAnsweredTimeout) {
        // Read back while the stream is down: made, and filled.
        support::eventually("the line of the copy read back", [&] {
            return capture->logged({.level = Level::Info,
                                    .contains =
                                        "] The copy of the leader's open of Buy 0.01 BTC/USDT at the market was "
                                        "made, as the order read back tells: what it does comes on the "
                                        "follower's order stream"});
        });
    }
    for (Account* account : all) {
        auto refused = rate_limited();
        refused.account = account->key;
        for (int i = 0; i < 7; ++i) bybit.fail_next("/v5/order/realtime", refused);
    }
    std::this_thread::sleep_for(2 * kClockMargin);  // the outage's changes lie well before the reconnect
    for (Account* account : all) resume(*account);
    const platform::log::EventQuery unread{.level = Level::Warn,
                                           .contains = "could not be read after the order stream was down"};
    support::eventually(
        "the count of the WARNs of the recoveries' reads that could not be made",
        [&] { return capture->count(unread); }, all.size());
    for (Account* account : all) ASSERT_TRUE(account->trader->order_stream_behind()) << account->key;
    std::map<const Account*, std::size_t> placed;
    for (Account* account : all) placed[account] = placements(*account).size();
    switch (end) {
        case OutageEnd::LeadersClose:
        case OutageEnd::LeadersCloseOfACopyAnsweredTimeout: close(0.01); break;
        case OutageEnd::Stop:
            for (Account* account : all) account->follower->record_drawdown(0.5);
            publish(runtime::request::Update{platform::text::Uuid::new_v4(), {}, kBtc});
            break;
        case OutageEnd::Deletion:
            for (Account* account : all) {
                ASSERT_EQ(run(hub->remove(account->user)), server::Hub::Removal::Removed);
            }
            break;
    }
    using Told = std::vector<std::tuple<OrderSide, double, double>>;
    const Told told =
        end == OutageEnd::Deletion
            ? Told{{OrderSide::Buy, 0.01, 27000}, {OrderSide::Sell, 0.004, 30000}}
            : Told{{OrderSide::Buy, 0.01, 27000}, {OrderSide::Sell, 0.004, 30000}, {OrderSide::Sell, 0.006, 27000}};
    const auto trades = next_trades_by_user(told.size() * all.size());
    for (Account* account : all) {
        const auto found = trades.find(account->user.id);
        EXPECT_EQ(found != trades.end() ? found->second : Told{}, told) << account->user.id << capture->report();
        if (end == OutageEnd::Deletion) {
            EXPECT_EQ(placements(*account).size(), placed[account]);
        } else {
            EXPECT_EQ(placed_since(placed[account], *account),
                      (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.006"}}))
                << account->key;
            support::eventually(
                account->key + "'s long position",
                [&] {
                    const auto position = account->trader->position(kBtc);
                    return position ? position->long_.quantity : -1;
                },
                0.0);
        }
    }
    support::eventually(
        "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, 2 * all.size());
    for (Account* account : all) {
        for (const auto& id : hand_exits[account]) EXPECT_EQ(last_status(id, *account), OrderStatus::Untriggered) << id;
    }
    EXPECT_FALSE(capture->logged({.contains = "that no execution the exchange lists explains"})) << capture->report();
    EXPECT_FALSE(capture->logged({.contains = "is more than the"})) << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
}

TEST_P(FollowerExitsTest, TheLeadersCloseAfterAnOutageWhoseRecoveryWasRefusedReadsFromTheDrop) {
    outage_read_from_its_drop(OutageEnd::LeadersClose, 1);
}

TEST_P(FollowerExitsTest, TheLeadersCloseAfterAnOutageOfACopyAnsweredWithTheTimeoutReadsFromTheDrop) {
    outage_read_from_its_drop(OutageEnd::LeadersCloseOfACopyAnsweredTimeout, 1);
}

TEST_P(FollowerExitsTest, TheStopAfterAnOutageWhoseRecoveryWasRefusedReadsFromTheDrop) {
    outage_read_from_its_drop(OutageEnd::Stop, 1);
}

TEST_P(FollowerExitsTest, ADeletionAfterAnOutageWhoseRecoveryWasRefusedReadsFromTheDrop) {
    outage_read_from_its_drop(OutageEnd::Deletion, 1);
}

// The same on four followers of the leader at once, each with its own outage and its own refused reads.
TEST_P(FollowerExitsTest, TheLeadersCloseAfterAnOutageOfFourFollowersAtOnceReadsEachFromItsDrop) {
    outage_read_from_its_drop(OutageEnd::LeadersClose, 4);
}

TEST_P(FollowerExitsTest,
       TheLeadersCloseAfterAnOutageOfFourFollowersOneCopyAnsweredWithTheTimeoutReadsEachFromItsDrop) {
    outage_read_from_its_drop(OutageEnd::LeadersCloseOfACopyAnsweredTimeout, 4);
}

TEST_P(FollowerExitsTest, TheStopAfterAnOutageOfFourFollowersAtOnceReadsEachFromItsDrop) {
    outage_read_from_its_drop(OutageEnd::Stop, 4);
}

TEST_P(FollowerExitsTest, ADeletionAfterAnOutageOfFourFollowersAtOnceReadsEachFromItsDrop) {
    outage_read_from_its_drop(OutageEnd::Deletion, 4);
}

// The stream loses the records of the copy's exits as they are made, well before an outage: the stream delivers
// later pushes (the user's resting order) more than the clock margin after them, so they are unchanged within the
// outage's window. The recovery lists them open, naming the copy as their parent: they are the follower's by those
// ids, whenever they were made, so the leader's close of the copy ends them.
TEST_P(FollowerExitsTest, ExitsUnseenBeforeAnOutageAreTheFollowersByTheParentTheRecoveryListsThemWith) {
    lose_untriggered = true;
    const auto hand_exits = hand_order_with_exits();
    open(30000, 25000);
    expect_trade(OrderSide::Buy, 0.01);
    const auto exits = exits_of_last_copy();
    ASSERT_EQ(exits.size(), 2u);
    std::this_thread::sleep_for(2 * kClockMargin);
    const auto resting = bybit.place_order_of(kKey, R"({"category":"linear","symbol":"BTCUSDT","side":"Buy",)"
                                                    R"("orderType":"Limit","qty":"0.1","price":"20000",)"
                                                    R"("orderLinkId":"hand-2"})");
    ASSERT_TRUE(resting);
    logged_line(Level::Info, "[follower \"auth0|user0\"] Order update of order " + *resting +
                                 " left alone: the follower did not place it");
    drop();
    resume();
    support::eventually("the order stream's recovery read", [&] { return !trader->order_stream_behind(); });
    const std::size_t placed = placements().size();
    close(0.01);
    expect_trade(OrderSide::Sell, 0.01);
    EXPECT_EQ(placed_since(placed), (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.01"}}));
    expect_exits_deactivated(exits, hand_exits.size() + 1);
    EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
}

// No outage. The copy of the leader's open with its exits fills, and the copy of the leader's buy limit at 80 % of
// the price rests. The stopped (or deleted) follower's list of its open orders is refused for the rate limit: once,
// and it is asked again after the reset; or past its tries, and the orders the follower knows as open are cancelled by
// their ids, one ERROR naming the follower and what it could not list. Either way the resting copy is cancelled by the
// stop (a deletion leaves it, as it leaves every copy), the exits by both, and the user's orders stay. A list that
// holds a record that does not read (an order that may be the follower's, open) is taken as one that could not be
// read, at once: asked again, it would not read either.
void FollowerExitsTest::leaving_with_its_list_refused(bool deleted, int refusals) {
    const auto hand_exits = hand_order_with_exits();
    const auto [copy, exits] = opened_with_exits();
    const std::size_t placed = placements().size();
    trader::OrderParams limit;
    limit.quantity = 0.01;
    limit.limit = 21600;
    limit.symbol = kBtc;
    publish(runtime::request::Order{platform::text::Uuid::new_v4(), limit});
    support::eventually(
        "the count of placements", [&] { return placements().size(); }, placed + 1);
    const std::string resting = text(placements().back(), "orderLinkId");
    support::eventually(
        "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, hand_exits.size() + 3);
    for (int i = 0; i < refusals; ++i) bybit.fail_next("/v5/order/realtime", rate_limited());
    if (refusals == 0) {
        support::BybitFailure unread;
        unread.raw_body = R"({"retCode":0,"retMsg":"OK","result":{"category":"linear","nextPageCursor":"","list":[)"
                          R"({"orderId":"x-unread","symbol":"BTCUSDT","side":5}]},"retExtInfo":{},"time":1})";
        bybit.fail_next("/v5/order/realtime", unread);
    }
    if (deleted) {
        ASSERT_EQ(run(hub->remove(user)), server::Hub::Removal::Removed);
    } else {
        stop();
        expect_trade(OrderSide::Sell, 0.01);
    }
    expect_exits_deactivated(exits, hand_exits.size() + (deleted ? 1 : 0));
    if (deleted) {
        EXPECT_TRUE(last_update_of_client(resting) && last_update_of_client(resting)->status == OrderStatus::Created);
    } else {
        support::eventually(
            "the status of the resting copy",
            [&] {
                const auto last = last_update_of_client(resting);
                return last ? std::optional<OrderStatus>(last->status) : std::nullopt;
            },
            std::optional<OrderStatus>(OrderStatus::Cancelled));
    }
    const std::string follower = deleted ? "the deleted follower" : "the stopped follower";
    if (refusals == 0) {
        support::eventually("the ERROR of the list with a record that does not read", [&] {
            return capture->logged({.level = Level::Error,
                                    .contains = "[COPY_TRADE ct-f(f@example.com)] Failed to list the open orders of " +
                                                follower +
                                                ": the list of the open orders of BTC/USDT was not read "
                                                "whole: the record of order x-unread ("});
        });
        EXPECT_TRUE(
            capture->logged({.level = Level::Error,
                             .contains = ") did not read; its " + std::string(deleted ? "exits" : "orders") + " ["}))
            << capture->report();
        EXPECT_FALSE(capture->logged({.contains = "The list of the open orders of BTC/USDT was refused"}));
        EXPECT_EQ(capture->count({.level = Level::Error, .target = "kestrelon::server"}), 1u) << capture->report();
        return;
    }
    logged_line(Level::Info,
                "[follower \"auth0|user0\"] The list of the open orders of BTC/USDT was refused for the "
                "exchange's rate limit: asked again in 50ms, the shortest wait (the reset the exchange "
                "named had passed)");
    if (refusals == 1) {
        EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
        return;
    }
    support::eventually("the ERROR of the list that could not be read", [&] {
        return capture->logged({.level = Level::Error,
                                .contains = "[COPY_TRADE ct-f(f@example.com)] Failed to list the open orders of " +
                                            follower + ": An error occurred while calling the exchange's rest API: "});
    });
    EXPECT_TRUE(capture->logged({.level = Level::Error,
                                 .contains = " (refused for the exchange's rate limit 6 times); its " +
                                             std::string(deleted ? "exits" : "orders") + " ["}))
        << capture->report();
    EXPECT_EQ(capture->count({.level = Level::Error, .target = "kestrelon::server"}), 1u) << capture->report();
}

TEST_P(FollowerExitsTest, AStoppedFollowersListRefusedOnceIsAskedAgainAndItsRestingCopyCancelled) {
    leaving_with_its_list_refused(false, 1);
}

TEST_P(FollowerExitsTest, AStoppedFollowersListRefusedPastItsTriesCancelsWhatItKnowsByItsIdsAndSaysSo) {
    leaving_with_its_list_refused(false, 6);
}

TEST_P(FollowerExitsTest, ADeletedFollowersListRefusedPastItsTriesCancelsTheExitsItKnowsByTheirIdsAndSaysSo) {
    leaving_with_its_list_refused(true, 6);
}

TEST_P(FollowerExitsTest, AStoppedFollowersListWithARecordThatDoesNotReadCancelsWhatItKnowsByItsIdsAndSaysSo) {
    leaving_with_its_list_refused(false, 0);
}

TEST_P(FollowerExitsTest, ADeletedFollowersListWithARecordThatDoesNotReadCancelsTheExitsItKnowsAndSaysSo) {
    leaving_with_its_list_refused(true, 0);
}

// A deletion after a reconnect whose recovery has not read yet what the stream missed (its first read refused, the
// next due a minute later): what the copy's take-profit filled unseen (0.004) is asked of the exchange and reaches
// the leader before the follower ends; the copy's exits are cancelled, the user's stay.
TEST_P(FollowerExitsTest, ADeletionDuringARecoveryDeliversTheRecoverysFills) {
    const auto hand_exits = hand_order_with_exits();
    const auto exits = opened_with_exits().exits;
    drop();
    ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.004", "30000"));
    // Refused at its first read and each time it is asked again then (20, 40, 80, 160 and 320 ms later).
    for (int i = 0; i < 6; ++i) bybit.fail_next("/v5/order/realtime", internal_error());
    resume_unread();
    ASSERT_TRUE(trader->order_stream_behind());
    EXPECT_EQ(long_held(), 0.01);  // nothing of the recovery delivered yet
    ASSERT_EQ(run(hub->remove(user)), server::Hub::Removal::Removed);
    expect_trade(OrderSide::Sell, 0.004, 30000);
    support::eventually(
        "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, hand_exits.size());
}

// The leader closes the copy; as the follower cancels the copy's exits, the take-profit fills whole (and the
// stop-loss made with it is deactivated), so the exchange refuses the cancel: the exit is read back, and its end is
// said at INFO, never as a failure to cancel it on the account.
TEST_P(FollowerExitsTest, AnExitsCancelRefusedForAnExitThatHasJustFilledIsReadBackAndNoError) {
    const auto [copy, exits] = opened_with_exits();
    bybit.trade_on_next_request("/v5/order/cancel", kKey, exits[0], "0.01", "30000");
    close(0.01);
    expect_trade(OrderSide::Sell, 0.01);
    logged_line(Level::Info, "[follower \"auth0|user0\"] The cancel of the exit " + exits[0] +
                                 " (PartialTakeProfit, BTC/USDT) of the copy " + copy +
                                 " is not needed: the order has ended (Filled)");
    support::eventually(
        "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, 0u);
    EXPECT_FALSE(capture->logged({.contains = "Failed to cancel"})) << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
}

// The user holds 0.3 of their own. The leader closes half of the copy: the take-profit's cut is refused, so it is
// cancelled instead, and that cancel is refused with Bybit's 10016 and waits to be sent again (1 s), while the
// stop-loss's cut goes out at once. Meanwhile the stop-loss fills what the copy holds, which is booked at once, and
// the exchange ends the take-profit with it: its cancel is not sent again, said at INFO, never as a failure. The
// leader's next copy goes out meanwhile: none of the user's coins is sold.
TEST_P(FollowerExitsTest, AnExitsCancelWaitingToBeSentAgainHoldsUpNothingAndEndsWithItsExit) {
    hand_order_with_exits();
    const auto [copy, exits] = opened_with_exits();
    bybit.fail_next("/v5/order/amend", internal_error());
    bybit.fail_next("/v5/order/cancel", internal_error());
    const std::size_t placed = placements().size();
    close(0.005);
    expect_trade(OrderSide::Sell, 0.005);
    logged_line(Level::Info, "[follower \"auth0|user0\"] The cancel of the exit " + exits[0] +
                                 " (PartialTakeProfit, BTC/USDT) of the copy " + copy +
                                 " was refused by the exchange (Type: ServiceUnavailable Message: Internal server "
                                 "error. Code Some(10016)): sent again in 1s");
    support::eventually(
        "the size of the stop-loss " + exits[1], [&] { return last_size(exits[1]); }, 0.005);
    ASSERT_TRUE(bybit.trade(kKey, exits[1], "0.005", "25000"));
    expect_trade(OrderSide::Sell, 0.005, 25000);
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.0);
    logged_line(Level::Info, "[follower \"auth0|user0\"] The cancel of the exit " + exits[0] +
                                 " (PartialTakeProfit, BTC/USDT) of the copy " + copy +
                                 " is not sent again: the order has ended (Deactivated)");
    open();
    expect_trade(OrderSide::Buy, 0.01);
    EXPECT_EQ(placed_since(placed),
              (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.005"}, {"Buy", "0.01"}}));
    EXPECT_EQ(follower->waiting().size(), 0u);
    EXPECT_EQ(bybit.requests("/v5/order/cancel").size(), 1u);  // never sent again
    run(hub->close());
    EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
}

// A copy's cancel refused with 10016 waits to be sent again; the follower's deletion (`deleted`), or its stop, ends
// that wait at once: no cancel goes out after it. The deletion leaves the copy resting, said at ERROR; the stop cancels
// it with the follower's other open orders.
void FollowerExitsTest::leaving_ends_the_wait_of_a_copys_cancel(bool deleted) {
    for (int i = 0; i < 6; ++i) bybit.fail_next("/v5/order/cancel", internal_error());
    const std::string copy = leader_cancels_resting_copy("leader-1");
    logged_line(Level::Info, "[follower \"auth0|user0\"] The cancel of the copy " + copy +
                                 " (BTC/USDT) was refused by the exchange (Type: ServiceUnavailable Message: Internal "
                                 "server error. Code Some(10016)): sent again in 1s");
    const std::size_t cancels = bybit.requests("/v5/order/cancel").size();
    if (deleted) {
        ASSERT_EQ(run(hub->remove(user)), server::Hub::Removal::Removed);
        logged_line(Level::Error, "[COPY_TRADE ct-f(f@example.com)] Failed to cancel the copy " + copy +
                                      " (BTC/USDT) of the leader's cancelled order: the follower was deleted before it "
                                      "was sent again; cancel it on the account");
        EXPECT_EQ(bybit.open_order_count(), 1u);  // the copy
    } else {
        bybit.stop_failing("/v5/order/cancel");
        stop();
        logged_line(Level::Info, "[follower \"auth0|user0\"] The cancel of the copy " + copy +
                                     " (BTC/USDT) is not sent again: the follower's stop cancels the follower's open "
                                     "orders");
        support::eventually(
            "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, 0u);
    }
    // Nothing waits to be sent again once the follower has left: the stop's cancel was its last.
    EXPECT_EQ(follower->waiting().size(), 0u);
    EXPECT_EQ(bybit.requests("/v5/order/cancel").size(), cancels + (deleted ? 0 : 1));
}

TEST_P(FollowerExitsTest, ADeletionEndsTheWaitOfACopysCancelRefusedForAReasonThatMayPass) {
    leaving_ends_the_wait_of_a_copys_cancel(true);
}

TEST_P(FollowerExitsTest, AStopEndsTheWaitOfACopysCancelRefusedForAReasonThatMayPass) {
    leaving_ends_the_wait_of_a_copys_cancel(false);
}

// The cuts of the exits refused, their cancels refused with 10016 wait to be sent again (1, 2, 4, 8 and 16 s): the
// run's end waits for none of them, and what stays unsent is said at ERROR, naming the exit.
TEST_P(FollowerExitsTest, TheRunsEndWaitsForNoExitsCancelWaitingToBeSentAgain) {
    const auto [copy, exits] = opened_with_exits();
    for (int i = 0; i < 2; ++i) bybit.fail_next("/v5/order/amend", internal_error());
    for (int i = 0; i < 12; ++i) bybit.fail_next("/v5/order/cancel", internal_error());
    close(0.005);
    expect_trade(OrderSide::Sell, 0.005);
    support::eventually(
        "the follower's requests waiting", [&] { return follower->waiting().size(); }, 2u);
    const auto closing = std::chrono::steady_clock::now();
    run(hub->close());
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(10));
    EXPECT_EQ(follower->waiting().size(), 0u);
    for (const auto& [id, kind] : {std::pair{exits[0], "PartialTakeProfit"}, std::pair{exits[1], "PartialStopLoss"}}) {
        EXPECT_TRUE(capture->logged({.level = Level::Error,
                                     .message = "[follower \"auth0|user0\"] Failed to cancel the exit " + id + " (" +
                                                kind + ", BTC/USDT) of the copy " + copy +
                                                ", whose cut was refused, which would sell 0.01 where the copy holds "
                                                "0.005: the run ended before it was sent again; cancel it on the "
                                                "account"}))
            << capture->report();
    }
}

// The user holds 0.3 of their own. The leader's close of half the copy is made on the account, but answered with
// Bybit's 10000 "Server Timeout": it may have been sent, and its fill, told on the follower's stream under its own
// client order id, is the follower's: booked once, the copy's exits cut to what is left. The leader's next close, of
// all, sends what the copy holds: none of the user's coins is sold.
TEST_P(FollowerExitsTest, ACloseMadeButAnsweredWithTheExchangesTimeoutIsCountedOnceAndTheNextCloseSizedFromIt) {
    const auto hand_exits = hand_order_with_exits();
    const auto [copy, exits] = opened_with_exits();
    bybit.answer_next("/v5/order/create", server_timeout());
    const std::size_t placed = placements().size();
    close(0.005);
    expect_trade(OrderSide::Sell, 0.005);
    const std::string closing = text(placements().back(), "orderLinkId");
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .message = "[follower \"auth0|user0\"] The leader's close of the long BTC/USDT "
                                            "position (0.005) may have been sent (An error occurred while calling the "
                                            "exchange's rest API: Type: MaybeSent Message: Order with client order id "
                                            "\"" +
                                            closing +
                                            "\": the order may have been sent: Server Timeout Code Some(10000)): the "
                                            "order is read back to learn whether it was made"}))
        << capture->report();
    logged_line(Level::Info,
                "[follower \"auth0|user0\"] The leader's close of the long BTC/USDT position (0.005) was "
                "made, as the order read back tells: what it does comes on the follower's order stream");
    for (const auto& id : exits) {
        support::eventually(
            "the size of exit " + id, [&] { return last_size(id); }, 0.005);
    }
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.005);
    close(0.01);
    expect_trade(OrderSide::Sell, 0.005);
    EXPECT_EQ(placed_since(placed),
              (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.005"}, {"Sell", "0.005"}}));
    expect_exits_deactivated(exits, hand_exits.size());
    const auto closed = last_update_of_client(closing);
    ASSERT_TRUE(closed);
    EXPECT_FALSE(capture->logged({.contains = "Order update of order " + closed->exchange_order_id + " left alone"}))
        << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
}

// The leader's buy with a take-profit and a stop-loss: its copy is made and filled on the account but answered with
// Bybit's 10000. Read back (its read refused once for the rate limit in one row, and asked again after the reset), it
// was made: it is the follower's copy all the same, not sent again, and so are the exits the exchange makes of it: the
// leader's close sends what it holds and ends its exits; the user's stay.
TEST_P(FollowerExitsTest, ACopyMadeButAnsweredWithTheExchangesTimeoutIsTheFollowersAndSoAreItsExits) {
    const auto hand_exits = hand_order_with_exits();
    for (const bool read_refused : {false, true}) {
        bybit.answer_next("/v5/order/create", server_timeout());
        if (read_refused) bybit.fail_next("/v5/order/realtime", rate_limited());
        open(30000, 25000);
        expect_trade(OrderSide::Buy, 0.01);
        const std::string copy = text(placements().back(), "orderLinkId");
        const auto exits = exits_of_last_copy();
        ASSERT_EQ(exits.size(), 2u);
        logged_line(Level::Info,
                    "[follower \"auth0|user0\"] The copy of the leader's open of Buy 0.01 BTC/USDT at the "
                    "market was made, as the order read back tells: what it does comes on the follower's "
                    "order stream");
        if (read_refused) {
            logged_line(Level::Info,
                        "[follower \"auth0|user0\"] The copy of the leader's open of Buy 0.01 BTC/USDT at the market: "
                        "reading the order back was refused for the exchange's rate limit: asked again in 50ms, the "
                        "shortest wait (the reset the exchange named had passed)");
        }
        EXPECT_FALSE(capture->logged({.contains = "Order " + copy + " may have been placed"})) << capture->report();
        const std::size_t placed = placements().size();
        close(0.02);
        expect_trade(OrderSide::Sell, 0.01);
        EXPECT_EQ(placed_since(placed), (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.01"}}));
        expect_exits_deactivated(exits, hand_exits.size());
        for (const auto& id : exits) {
            EXPECT_FALSE(capture->logged({.contains = "Order update of order " + id + " left alone"}))
                << capture->report();
        }
    }
    EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
}

// The copy of the leader's open refused once for the rate limit is sent again after the reset and placed; refused
// past its tries, it is one ERROR naming the leader's order and what the follower holds.
TEST_P(FollowerExitsTest, ACopyRefusedForTheRateLimitIsSentAgainOrSaidWithTheLeadersOrderAndWhatTheFollowerHolds) {
    bybit.fail_next("/v5/order/create", rate_limited());
    open();
    expect_trade(OrderSide::Buy, 0.01);
    EXPECT_EQ(placed_since(0), (std::vector<std::pair<std::string, std::string>>{{"Buy", "0.01"}, {"Buy", "0.01"}}));
    logged_line(Level::Info,
                "[follower \"auth0|user0\"] The copy of the leader's open of Buy 0.01 BTC/USDT at the "
                "market was refused for the exchange's rate limit: sent again in 50ms, the shortest wait "
                "(the reset the exchange named had passed)");
    for (int i = 0; i < 6; ++i) bybit.fail_next("/v5/order/create", rate_limited());
    const std::size_t placed = placements().size();
    open(std::nullopt, std::nullopt, 26000);
    support::eventually("the ERROR of the copy that was not placed", [&] {
        return capture->logged(
            {.level = Level::Error,
             .contains = "[follower \"auth0|user0\"] The copy of the leader's open of Buy 0.01 BTC/USDT at 26000 was "
                         "not placed: "});
    });
    EXPECT_TRUE(capture->logged({.level = Level::Error,
                                 .contains = "Too many visits! Code Some(10006); the follower holds 0.01 BTC/USDT long "
                                             "of its copies, none of this order's 0.01"}))
        << capture->report();
    EXPECT_EQ(placements().size(), placed + 6);
    EXPECT_EQ(long_held(), 0.01);
    EXPECT_EQ(capture->count({.level = Level::Error, .target = "kestrelon::server"}), 1u) << capture->report();
}

// The user holds 0.3 of their own. The leader's close refused with Bybit's 10016, which does not say the order was
// refused: read back, the exchange does not know it, so it is sent again as it went out, under the same client order
// id, and closes the copy once.
TEST_P(FollowerExitsTest, ACloseAnsweredWithAnInternalErrorIsReadBackAndSentAgainUnderItsClientOrderId) {
    hand_order_with_exits();
    open();
    expect_trade(OrderSide::Buy, 0.01);
    bybit.fail_next("/v5/order/create", internal_error());
    const std::size_t placed = placements().size();
    close(0.01);
    expect_trade(OrderSide::Sell, 0.01);
    logged_line(Level::Info,
                "[follower \"auth0|user0\"] The leader's close of the long BTC/USDT position (0.01) was "
                "not made, as the order read back tells: it is sent again as it went out, under the same "
                "client order id");
    const auto bodies = placements();
    ASSERT_EQ(bodies.size(), placed + 2);
    EXPECT_EQ(text(bodies[placed], "orderLinkId"), text(bodies[placed + 1], "orderLinkId"));
    EXPECT_EQ(placed_since(placed),
              (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.01"}, {"Sell", "0.01"}}));
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.0);
    EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
}

// The stop's close refused once for the rate limit, after the stop cancelled the copy's exits, is sent again after the
// reset: the copy is closed, and no exit of it rests.
TEST_P(FollowerExitsTest, TheStopsCloseRefusedForTheRateLimitIsSentAgainAfterItsReset) {
    const auto hand_exits = hand_order_with_exits();
    const auto exits = opened_with_exits().exits;
    bybit.fail_next("/v5/order/create", rate_limited());
    const std::size_t placed = placements().size();
    stop();
    expect_trade(OrderSide::Sell, 0.01);
    EXPECT_EQ(placed_since(placed),
              (std::vector<std::pair<std::string, std::string>>{{"Sell", "0.01"}, {"Sell", "0.01"}}));
    logged_line(Level::Info,
                "[follower \"auth0|user0\"] The stop's close of the long BTC/USDT position (0.01) was "
                "refused for the exchange's rate limit: sent again in 50ms, the shortest wait (the reset "
                "the exchange named had passed)");
    expect_exits_deactivated(exits, hand_exits.size());
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.0);
    EXPECT_FALSE(capture->logged({.contains = "Failed to close"})) << capture->report();
}

// A copy's cancel refused past its tries leaves the copy resting unchanged, which no update tells: once the follower's
// stream has been down and its recovery has read what it missed, the account lists the copy open, and it is
// cancelled then.
TEST_P(FollowerExitsTest, ACopyWhoseCancelRanOutOfTriesIsCancelledOnceARecoveryListsItOpen) {
    for (int i = 0; i < 6; ++i) bybit.fail_next("/v5/order/cancel", rate_limited());
    const std::string copy = leader_cancels_resting_copy("leader-1");
    support::eventually("the ERROR of the copy's cancel refused past its tries", [&] {
        return capture->logged({.level = Level::Error,
                                .contains = "Failed to cancel the copy " + copy +
                                            " (BTC/USDT) of the leader's "
                                            "cancelled order: "});
    });
    EXPECT_EQ(bybit.open_order_count(), 1u);
    drop();
    resume();
    logged_line(Level::Info,
                "[COPY_TRADE ct-f(f@example.com)] The leader's order is gone and its copy is listed open "
                "on the account after the order stream's recovery: cancelling its copy " +
                    copy);
    logged_line(Level::Info,
                "[COPY_TRADE ct-f(f@example.com)] Cancelled the copy " + copy + " of the leader's cancelled order");
    support::eventually(
        "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, 0u);
    EXPECT_EQ(long_held(), 0);
}

// The user holds 0.3 of their own. The leader opens 0.01 with a take-profit and a stop-loss, the follower's stream up
// (it knows the copy's fill and its exits) or, `born_in_outage`, down from before (it knows the copy's placement
// alone). With the stream down, the take-profit fills 0.004 unseen, and every read of the follower's orders is refused
// from then on; `resumed`: the stream is back, its recovery's reads refused. The follower's equity halves: its stop
// cannot learn what the copy holds, so it sends nothing and one ERROR names the position it cannot close (what the
// books hold, and what a copy of unknown end may hold besides); the exits it knows it cancels at once (the stop-loss
// would sell 0.01 of the 0.006 the copy holds: none of the user's coins is sold when the price reaches it); the copy
// that filled unseen is never named as an order to cancel.
void FollowerExitsTest::stopped_with_reads_refused(bool resumed, bool born_in_outage) {
    const auto hand_exits = hand_order_with_exits();
    std::string copy;
    std::vector<std::string> exits;
    if (born_in_outage) {
        drop();
        open(30000, 25000);
        support::eventually(
            "the count of placements", [&] { return placements().size(); }, 1u);
        copy = text(placements().back(), "orderLinkId");
        exits = exits_of_last_copy();
    } else {
        Opened opened = opened_with_exits();
        copy = opened.copy;
        exits = opened.exits;
        drop();
    }
    ASSERT_EQ(exits.size(), 2u);
    ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.004", "30000"));
    for (int i = 0; i < 1000; ++i) bybit.fail_next("/v5/order/realtime", rate_limited());
    if (resumed) resume_unread();
    const std::size_t placed = placements().size();
    stop();
    const std::string stream =
        resumed ? "its order stream is up again but has not read what it missed" : "its order stream is down";
    // What the books hold: the copy's 0.01 (0 of a copy born in the outage), or its 0.006 once a push on the stream
    // that is back tells the take-profit's fill with its cancel.
    const std::string unclosable =
        born_in_outage ? " of the stopped follower: " + stream +
                             ", and what its copies and their exits filled meanwhile could not be learned ("
                       : " of the stopped follower: " + stream +
                             ", and what its copies' exits filled meanwhile could not be learned (";
    support::eventually("the ERROR of the position that cannot be closed",
                        [&] { return capture->logged({.level = Level::Error, .contains = unclosable}); });
    EXPECT_TRUE(capture->logged({.level = Level::Error,
                                 .contains = "[COPY_TRADE ct-f(f@example.com)] Failed to close position BTC/USDT Buy " +
                                             std::string(born_in_outage ? "up to 0.01 of"
                                                         : resumed      ? "0.0"
                                                                        : "0.01 of")}))
        << capture->report();
    if (born_in_outage) {
        EXPECT_TRUE(
            capture->logged({.level = Level::Error,
                             .contains = "), so what they hold is not known: its books hold 0, and its copies [\"" +
                                         copy + "\"], whose ends it was not told, may hold up to 0.01 more"}))
            << capture->report();
        // The copy filled: the exchange refuses its cancel, and it is no order to cancel on the account.
        EXPECT_FALSE(capture->logged({.contains = "Failed to cancel order " + copy})) << capture->report();
        EXPECT_FALSE(capture->logged({.level = Level::Error, .contains = copy + " (BTC/USDT): "})) << capture->report();
        EXPECT_FALSE(capture->logged({.contains = "it knew of no open orders of its own there"})) << capture->report();
        const auto placed_copy = last_update_of_client(copy);
        ASSERT_TRUE(placed_copy);
        EXPECT_TRUE(
            capture->logged({.level = Level::Error,
                             .contains = "its orders [\"" + placed_copy->exchange_order_id + "\"] had ended already"}))
            << capture->report();
    } else {
        support::eventually(
            "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, hand_exits.size());
        EXPECT_TRUE(exits_cancelled_before_the_list_was_read(exits, "the stopped follower")) << capture->report();
        EXPECT_FALSE(bybit.trade(kKey, exits[1], "0.01", "25000"));  // the stop-loss sells nothing any more
    }
    EXPECT_EQ(placements().size(), placed);
    for (const auto& id : hand_exits) EXPECT_EQ(last_status(id), OrderStatus::Untriggered) << id;
}

TEST_P(FollowerExitsTest, AStopWhoseReadsStayRefusedWithItsStreamDownSaysWhatItCannotCloseAndCancelsTheExitsItKnows) {
    stopped_with_reads_refused(false, false);
}

TEST_P(FollowerExitsTest, AStopWhoseReadsStayRefusedWithItsStreamBackSaysWhatItCannotCloseAndCancelsTheExitsItKnows) {
    stopped_with_reads_refused(true, false);
}

TEST_P(FollowerExitsTest, AStopWhoseReadsStayRefusedWithItsStreamDownNamesTheCopyOfUnknownEndNeverAsAnOrderToCancel) {
    stopped_with_reads_refused(false, true);
}

TEST_P(FollowerExitsTest, AStopWhoseReadsStayRefusedWithItsStreamBackNamesTheCopyOfUnknownEndNeverAsAnOrderToCancel) {
    stopped_with_reads_refused(true, true);
}

// The user holds 0.3 of their own. The copy fills and the follower knows its exits; its stream drops, the take-profit
// fills 0.004 unseen, and every read of the follower's orders is refused from then on, the stream back. The leader's
// close of all is held back (`road` HeldClose), or the follower is deleted: either way the copy's exits are cancelled
// at once, not left at full size while the reads are refused (the stop-loss would sell 0.01 of the copy's 0.006), and
// none of the user's coins is sold when the price reaches it. The held close is given up before the leader's next
// open, whose copy goes out.
void FollowerExitsTest::exits_under_lasting_refusals(UnderLastingRefusals road) {
    const auto hand_exits = hand_order_with_exits();
    const auto [copy, exits] = opened_with_exits();
    drop();
    ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.004", "30000"));
    for (int i = 0; i < 1000; ++i) bybit.fail_next("/v5/order/realtime", rate_limited());
    resume_unread();
    const std::size_t placed = placements().size();
    if (road == UnderLastingRefusals::HeldClose) {
        close(0.01);
        support::eventually("the WARN of the leader's close held back", [&] {
            return capture->logged(
                {.level = Level::Warn,
                 .contains = "The leader's close of the long BTC/USDT position (0.01) is held back"});
        });
    } else {
        ASSERT_EQ(run(hub->remove(user)), server::Hub::Removal::Removed);
    }
    support::eventually(
        "the count of open orders on the exchange", [&] { return bybit.open_order_count(); }, hand_exits.size());
    EXPECT_FALSE(bybit.trade(kKey, exits[1], "0.01", "25000"));
    if (road == UnderLastingRefusals::HeldClose) {
        open();
        support::eventually(
            "the count of placements", [&] { return placements().size(); }, placed + 1);
        EXPECT_EQ(placed_since(placed), (std::vector<std::pair<std::string, std::string>>{{"Buy", "0.01"}}));
        EXPECT_TRUE(capture->logged({.level = Level::Error,
                                     .contains = "The leader's close of the long BTC/USDT position (0.01) was not "
                                                 "sent: what its copies hold could not be read ("}))
            << capture->report();
    } else {
        EXPECT_TRUE(exits_cancelled_before_the_list_was_read(exits, "the deleted follower's copies"))
            << capture->report();
        EXPECT_EQ(placements().size(), placed);
    }
    for (const auto& id : hand_exits) EXPECT_EQ(last_status(id), OrderStatus::Untriggered) << id;
}

TEST_P(FollowerExitsTest, ACloseHeldBackUnderLastingRefusalsCancelsTheCopysExitsAtOnce) {
    exits_under_lasting_refusals(UnderLastingRefusals::HeldClose);
}

TEST_P(FollowerExitsTest, ADeletionUnderLastingRefusalsCancelsTheCopysExitsAtOnce) {
    exits_under_lasting_refusals(UnderLastingRefusals::Deletion);
}

INSTANTIATE_TEST_SUITE_P(Streams, FollowerExitsTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "WithExecutions" : "OfOrderPushesAlone");
});

// The same follower whose clients wait 3 s for an answer: a placement whose answer is late stays unanswered so long.
class FollowerExitsWhileAPlacementWaitsTest : public FollowerExitsTest {
protected:
    FollowerExitsWhileAPlacementWaitsTest() { request_timeout = std::chrono::seconds(3); }
};

// While the copy of the leader's next open waits for its placement's answer (the order placed and pushed, its answer
// late), an exit of the earlier copy fills 0.009: its fill is booked and the other exit cut at once, not once the
// placement's wait is over; the new copy's own records wait for that, and are booked then.
TEST_P(FollowerExitsWhileAPlacementWaitsTest, AnExitsFillIsBookedAndItsCopyCutWhileAPlacementWaitsForItsAnswer) {
    hand_order_with_exits();
    const auto [copy, exits] = opened_with_exits();
    const std::size_t placed = placements().size();
    bybit.fault_next("/v5/order/create", support::AnswerFault::Late);
    open();
    support::eventually(
        "the count of placements", [&] { return placements().size(); }, placed + 1);
    const std::string waiting = text(placements().back(), "orderLinkId");
    ASSERT_TRUE(bybit.trade(kKey, exits[0], "0.009", "30000"));
    expect_trade(OrderSide::Sell, 0.009, 30000);
    logged_cut(exits[1], "PartialStopLoss", copy, "0.001", "0.001", "0.01");
    // All that while the new copy's placement waited, its own fill not booked.
    EXPECT_FALSE(capture->logged({.contains = "may have been sent"})) << capture->report();
    EXPECT_EQ(long_held(), 0.001);
    expect_trade(OrderSide::Buy, 0.01);
    // Its answer did not come: read back, it was made, and it is the copy.
    logged_line(Level::Info,
                "[follower \"auth0|user0\"] The copy of the leader's open of Buy 0.01 BTC/USDT at the "
                "market was made, as the order read back tells: what it does comes on the follower's "
                "order stream");
    EXPECT_EQ(placements().size(), placed + 1);
    EXPECT_FALSE(capture->logged({.contains = "Order " + waiting + " may have been placed"})) << capture->report();
    support::eventually(
        "the follower's long position", [&] { return long_held(); }, 0.011);
    EXPECT_FALSE(capture->logged({.level = Level::Error, .target = "kestrelon::server"})) << capture->report();
}

INSTANTIATE_TEST_SUITE_P(Streams, FollowerExitsWhileAPlacementWaitsTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "WithExecutions" : "OfOrderPushesAlone");
});

// The same follower whose trader asks a refused read of its recovery again as it does with Bybit: 1, 2, 4, 8 and 16 s
// later.
class FollowerReadsRefusedTest : public FollowerExitsTest {
protected:
    FollowerReadsRefusedTest() { refusal_wait = std::chrono::seconds(1); }
    enum class Next { Open, Stop, Deletion };
    void next_after_a_held_close(Next next, int refusals);
};

// The user holds 0.3 of their own. The follower's stream drops and the leader opens 0.01 with a take-profit and a
// stop-loss: the copy is placed, its fill and exits unseen. `refusals` refusals 10016 of the follower's order reads
// wait, and the stream comes back: its recovery's reads are refused, asked again on their own schedule. The leader
// closes all: what the copy holds cannot be read, so the close is held back at once, without waiting for the reads'
// schedule. Then `next`: the leader's next open, whose copy goes out within its request limit of 10 s (the held close
// given up before it, said); the follower's stop, decided at once (and the run's end, which waits for none of the
// reads its wind-down asks again); or its deletion, whose wind-down begins at once.
void FollowerReadsRefusedTest::next_after_a_held_close(Next next, int refusals) {
    hand_order_with_exits();
    drop();
    open(30000, 25000);
    support::eventually(
        "the count of placements", [&] { return placements().size(); }, 1u);
    for (int i = 0; i < refusals; ++i) bybit.fail_next("/v5/order/realtime", internal_error());
    resume();
    support::eventually("the order stream up again and behind",
                        [&] { return !trader->order_stream_down() && trader->order_stream_behind(); });
    close(0.01);
    support::eventually("the WARN of the leader's close held back", [&] {
        return capture->logged({.level = Level::Warn,
                                .contains = "The leader's close of the long BTC/USDT position (0.01) is held back: "
                                            "the follower's order stream is up again, but the reads of what it "
                                            "missed were refused ("});
    });
    switch (next) {
        case Next::Open:
            open();
            support::eventually(
                "the count of placements within the copy's request limit", [&] { return placements().size(); }, 2u,
                std::chrono::seconds(10));
            EXPECT_EQ(placed_since(1), (std::vector<std::pair<std::string, std::string>>{{"Buy", "0.01"}}));
            logged_line(Level::Error,
                        "[COPY_TRADE ct-f(f@example.com)] The leader's close of the long BTC/USDT position (0.01) was "
                        "not sent: what its copies hold could not be read (What changed on the orders of BTC/USDT "
                        "while the order stream was down could not be read) before the leader's next order of "
                        "BTC/USDT; the follower holds 0 BTC/USDT long of its copies by its books, which are not "
                        "verified while its order stream is behind: see on the account what its copies hold of what "
                        "the leader closed, and close that");
            break;
        case Next::Stop:
            stop();
            support::eventually(
                "the WARN of the stop",
                [&] {
                    return capture->logged({.level = Level::Warn,
                                            .contains = "[FOLLOWING_THREAD] Stopped follower User { id: "
                                                        "\"auth0|user0\""});
                },
                std::chrono::seconds(3));
            {
                // What its wind-down asks again while the reads are refused, the run's end cuts short.
                const auto closing = std::chrono::steady_clock::now();
                run(hub->close());
                EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(10));
            }
            break;
        case Next::Deletion:
            ASSERT_EQ(run(hub->remove(user)), server::Hub::Removal::Removed);
            support::eventually(
                "the ERROR of the held close given up by the deletion",
                [&] {
                    return capture->logged(
                        {.level = Level::Error,
                         .contains = "The leader's close of the long BTC/USDT position (0.01) was not sent: what its "
                                     "copies hold could not be read (What changed on the orders of BTC/USDT while the "
                                     "order stream was down could not be read) before the follower was deleted"});
                },
                std::chrono::seconds(3));
            break;
    }
}

TEST_P(FollowerReadsRefusedTest, TheCopyOfTheNextOpenGoesOutWithinItsLimitWhileFortyReadsAreRefused) {
    next_after_a_held_close(Next::Open, 40);
}

TEST_P(FollowerReadsRefusedTest, TheCopyOfTheNextOpenGoesOutWithinItsLimitWhileTwelveReadsAreRefused) {
    next_after_a_held_close(Next::Open, 12);
}

TEST_P(FollowerReadsRefusedTest, TheStopComesAtOnceWhileTheReadsAreRefused) { next_after_a_held_close(Next::Stop, 40); }

TEST_P(FollowerReadsRefusedTest, TheDeletionsWindDownBeginsAtOnceWhileTheReadsAreRefused) {
    next_after_a_held_close(Next::Deletion, 40);
}

INSTANTIATE_TEST_SUITE_P(Streams, FollowerReadsRefusedTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "WithExecutions" : "OfOrderPushesAlone");
});

// The same follower whose copies go out within 500 ms of the leader's order, or not at all.
class FollowerCopyLimitTest : public FollowerExitsTest {
protected:
    FollowerCopyLimitTest() { hub_settings.copy_limit = std::chrono::milliseconds(500); }
};

// The leader opens, then orders a buy limit and opens again, at once. The first copy's answer does not come (the
// client gives up after 1 s, and it is read back a second later, made): the request limits of the next two have passed
// by then, so neither copy is sent late, and one ERROR each names the leader's order and what the follower holds.
TEST_P(FollowerCopyLimitTest, ACopyThatCannotGoOutWithinItsRequestLimitIsNotSentAndSaid) {
    bybit.fault_next("/v5/order/create", support::AnswerFault::Late);
    open();
    trader::OrderParams limit;
    limit.quantity = 0.01;
    limit.limit = 26000;
    limit.symbol = kBtc;
    publish(runtime::request::Order{platform::text::Uuid::new_v4(), limit});
    open();
    const std::string unsent =
        " was not placed: its request limit from the leader's order had passed before the follower could send it, "
        "and sent now it would come late; the follower holds 0.01 BTC/USDT long of its copies, none of this order's "
        "0.01";
    for (const std::string copy : {"The copy of the leader's order of Buy 0.01 BTC/USDT, limit 26000",
                                   "The copy of the leader's open of Buy 0.01 BTC/USDT at the market"}) {
        logged_line(Level::Error, "[follower \"auth0|user0\"] " + copy + unsent);
    }
    EXPECT_EQ(placed_since(0), (std::vector<std::pair<std::string, std::string>>{{"Buy", "0.01"}}));
}

INSTANTIATE_TEST_SUITE_P(Streams, FollowerCopyLimitTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "WithExecutions" : "OfOrderPushesAlone");
});

}  // namespace
}  // namespace server_follower_exits_test
}  // namespace kestrelon::trader::exchange_trader_test
