// The copy-trading hub with fake followers: mirroring by kind, inversion, per-follower dispatch, the drawdown
// stop, forwarding and the ends of the forwarding tasks.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kestrelon/server/fake_follower.h"
#include "kestrelon/server/hub.h"
#include "kestrelon/server/join_hub.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/log/capture_sink.h"
#include "support/eventually.h"
#include "support/run_on_pool.h"

namespace server_hub_test {
namespace {

using namespace kestrelon;
using namespace test_hub;
using platform::async::Awaitable;
using runtime::StrategyRequest;
using server::Hub;
using server::User;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Direction;
using zq_core::domain::OrderSide;

const CurrencyPair kBtc("BTC", "USDT");

StrategyRequest update() { return runtime::request::Update{platform::text::Uuid::new_v4(), {}, kBtc}; }
StrategyRequest open_request() {
    return runtime::request::Open{platform::text::Uuid::new_v4(), OrderSide::Buy, 1.0, {}, {}, {}, kBtc};
}
StrategyRequest order(OrderSide side, std::optional<double> limit, std::optional<trader::StopParams> stop) {
    trader::OrderParams params;
    params.side = side;
    params.quantity = 2;
    params.limit = limit;
    params.stop = stop;
    params.symbol = kBtc;
    return runtime::request::Order{platform::text::Uuid::new_v4(), params};
}

// The leader's exchange accepted the leader's cancel, or refused it with `refusal`.
runtime::response::Cancel cancelled(const runtime::request::Cancel& cancel,
                                    std::optional<std::string> refusal = std::nullopt) {
    if (refusal) return runtime::response::Cancel{cancel.id, std::unexpected(*refusal)};
    zq_core::domain::OrderResponse answer;
    answer.client_order_id = zq_core::domain::ClientOrderId(cancel.order_id);
    return runtime::response::Cancel{cancel.id, answer};
}

server::Params params(double stop_loss = 0.2, bool inverse = false) {
    server::Params p;
    p.copy_stop_loss = stop_loss;
    p.initial_capital = 1000;
    p.inverse = inverse;
    return p;
}

class HubTest : public ::testing::Test {
protected:
    void start(server::HubSettings settings = {}) {
        auto [tx, rx] = platform::async::broadcast<runtime::LeaderEvent>(255);
        leader_.emplace(std::move(tx));
        hub = std::make_shared<Hub>(runtime_.executor(), std::move(rx), settings);
        auto run = [](std::shared_ptr<Hub> hub) -> Awaitable<void> { co_await hub->following_thread(); };
        following_ = platform::async::spawn_owned(runtime_.executor(), run(hub), "following thread");
        // The hub's source and the following thread's own subscription.
        support::eventually(
            "the leader's receivers", [&] { return leader_->receiver_count(); }, 2u);
    }

    void publish(StrategyRequest request) { ASSERT_TRUE(leader_->send(std::move(request))); }

    template <class P>
    bool wait_until(P done) {
        return events.wait([&] { return done(); });
    }

    template <class T>
    T run(Awaitable<T> operation) {
        return platform::async::spawn_future(runtime_.executor(), std::move(operation)).get();
    }

    // `meanwhile` runs once the follower's place is reserved (and its `account` claimed), before it joins.
    std::expected<void, std::string> add(const User& user, std::shared_ptr<FakeFollower> follower,
                                         server::Params p = params(),
                                         std::function<Awaitable<void>()> meanwhile = nullptr,
                                         std::optional<std::string> account = std::nullopt) {
        return run(
            join_hub(hub, user, std::move(follower), p, "ct-" + user.id, std::move(meanwhile), std::move(account)));
    }

    bool remove(const User& user) { return run(hub->remove(user)) == Hub::Removal::Removed; }

    // A follower "u" with an open order "o-1" and a position, whose stream withholds the ends of the orders its
    // wind-down cancels and places, stopped by its drawdown.
    std::shared_ptr<FakeFollower> stopped_follower_withholding_ends() {
        auto follower = std::make_shared<FakeFollower>(events);
        follower->orders = {{"o-1", kBtc}};
        follower->positions = {{kBtc, OrderSide::Buy, 1.5}};
        follower->withholds_ends = true;
        EXPECT_TRUE(add(User{"u", "u@example.com", "token-u"}, follower, params(0.2)));
        publish(open_request());
        EXPECT_TRUE(wait_until([&] { return follower->requests.size() == 1; }));
        follower->set_drawdown(0.5);
        publish(update());
        return follower;
    }

    // A follower "f" holding 0.01 long whose stream is behind and whose reads of what it missed are refused `refused`
    // times, and the leader's close of 0.01 (held back).
    std::shared_ptr<FakeFollower> holding_a_close(int refused) {
        auto follower = std::make_shared<FakeFollower>(events);
        follower->behind = true;
        follower->catch_ups_refused = refused;
        follower->positions = {{kBtc, OrderSide::Buy, 0.01}};
        EXPECT_TRUE(add(User{"f", "f@example.com", "token-f"}, follower));
        publish(runtime::request::Close{platform::text::Uuid::new_v4(), OrderSide::Buy, 0.01, kBtc});
        return follower;
    }

    std::size_t requests_of(const FakeFollower& follower) {
        std::lock_guard lock(events.mutex());
        return follower.requests.size();
    }

    // Before the runtime: its tasks report to it until the runtime has stopped.
    Events events;
    platform::async::Runtime runtime_{2};
    std::optional<platform::async::BroadcastSender<runtime::LeaderEvent>> leader_;
    std::shared_ptr<Hub> hub;
    platform::async::TaskHandle following_;
};

User user(const std::string& id) { return User{id, id + "@example.com", "token-" + id}; }

TEST(FollowerRequest, InvertsOnlyOrdersOfInverseFollowers) {
    using Stop = trader::StopParams;
    struct Case {
        std::string name;
        StrategyRequest leader;
        std::optional<double> market;  // the symbol's last price
        OrderSide side;
        std::optional<double> limit;
        std::optional<Stop> stop;
    };
    // A stop the inversion makes triggers when the market reaches it from where it stands.
    const std::vector<Case> cases = {
        {"buy limit below the market",
         order(OrderSide::Buy, 100, {}),
         105.0,
         OrderSide::Sell,
         {},
         Stop{100, Direction::Down}},
        {"buy limit above the market",
         order(OrderSide::Buy, 100, {}),
         95.0,
         OrderSide::Sell,
         {},
         Stop{100, Direction::Up}},
        {"buy limit, market unknown",
         order(OrderSide::Buy, 100, {}),
         {},
         OrderSide::Sell,
         {},
         Stop{100, Direction::Down}},
        {"sell limit, market unknown",
         order(OrderSide::Sell, 100, {}),
         {},
         OrderSide::Buy,
         {},
         Stop{100, Direction::Up}},
        {"buy limit and stop", order(OrderSide::Buy, 101, Stop{100, Direction::Up}), 95.0, OrderSide::Sell, 100.0,
         Stop{101, Direction::Up}},
        {"buy limit and stop, market unknown",
         order(OrderSide::Buy, 101, Stop{100, Direction::Up}),
         {},
         OrderSide::Sell,
         100.0,
         Stop{101, Direction::Down}},
        {"sell stop", order(OrderSide::Sell, {}, Stop{90, Direction::Down}), 95.0, OrderSide::Buy, 90.0, {}},
        {"buy market", order(OrderSide::Buy, {}, {}), 95.0, OrderSide::Sell, {}, {}},
    };
    for (const auto& c : cases) {
        const auto mirrored = server::follower_request(c.leader, true, c.market);
        const auto& params = std::get<runtime::request::Order>(mirrored).params;
        EXPECT_EQ(params.side, c.side) << c.name;
        EXPECT_EQ(params.limit, c.limit) << c.name;
        EXPECT_EQ(params.stop, c.stop) << c.name;
        EXPECT_EQ(params.quantity, 2.0) << c.name;
        EXPECT_EQ(runtime::id_of(mirrored), runtime::id_of(c.leader)) << c.name;
        // Followers that are not inverse get the leader's order as it is.
        EXPECT_EQ(std::get<runtime::request::Order>(server::follower_request(c.leader, false)).params,
                  std::get<runtime::request::Order>(c.leader).params)
            << c.name;
    }
    const auto open = open_request();
    EXPECT_EQ(std::get<runtime::request::Open>(server::follower_request(open, true)).side, OrderSide::Buy);
}

TEST_F(HubTest, MirrorsTheTradingRequestsInChannelOrderAndNothingElse) {
    start();
    auto follower = std::make_shared<FakeFollower>(events);
    ASSERT_TRUE(add(user("a"), follower));
    const StrategyRequest leader_order = order(OrderSide::Buy, 100, {});
    zq_core::domain::OrderResponse leader_placed;
    leader_placed.client_order_id = zq_core::domain::ClientOrderId("leader-1");
    const runtime::request::Cancel cancel_0{platform::text::Uuid::new_v4(), "leader-0", kBtc};
    const runtime::request::Cancel cancel_1{platform::text::Uuid::new_v4(), "leader-1", kBtc};
    const std::vector<runtime::LeaderEvent> published = {
        update(),
        runtime::request::GetCurrentPrice{platform::text::Uuid::new_v4(), kBtc},
        open_request(),
        runtime::request::Position{platform::text::Uuid::new_v4(), kBtc},
        leader_order,
        // The leader's answer names its order, which the leader then cancels; an order of the leader's that the
        // follower has no copy of is not cancelled on the follower's account.
        runtime::response::Order{runtime::id_of(leader_order), leader_placed},
        cancel_0,
        cancelled(cancel_0),
        cancel_1,
        cancelled(cancel_1),
        runtime::request::HandleOrderUpdate{platform::text::Uuid::new_v4(), {}},
        runtime::request::Close{platform::text::Uuid::new_v4(), OrderSide::Sell, 1.0, kBtc},
    };
    for (const auto& event : published) ASSERT_TRUE(leader_->send(event));
    ASSERT_TRUE(wait_until([&] { return follower->requests.size() == 5; }));
    std::vector<std::string_view> kinds;
    for (const auto& request : follower->requests) kinds.push_back(runtime::variant_name(request));
    EXPECT_EQ(kinds, (std::vector<std::string_view>{"Update", "Open", "Order", "Cancel", "Close"}));
    // The follower cancels its own copy: the order it placed as its third request.
    EXPECT_EQ(std::get<runtime::request::Cancel>(follower->requests[3]).order_id, "copy-3");
}

TEST_F(HubTest, TheCopyOfARefusedOrderIsCancelledAndOneThatMayHaveBeenPlacedIsKept) {
    platform::log::ScopedCapture capture;
    start();
    struct Case {
        std::string name;
        bool copy_unanswered;                          // the follower's placement did not read (MaybeSent)
        std::optional<std::string> leader_placed;      // the leader's order; none: its placement failed
        std::optional<std::string> leader_maybe_sent;  // the leader's order that may have been placed
        bool leader_cancels;                           // the leader then cancels its order
        std::optional<std::string> cancelled;          // the follower's cancel names this order; none: no cancel
    };
    const std::vector<Case> cases = {
        {"the leader's order refused", false, {}, {}, false, "copy-1"},
        {"the leader's order refused, the copy may have been placed", true, {}, {}, false, "copy-1"},
        {"the copy may have been placed, the leader cancels", true, "leader-1", {}, true, "copy-1"},
        {"the leader's order may have been placed", false, {}, "leader-1", false, {}},
        {"the leader's order may have been placed, then cancelled", false, {}, "leader-1", true, "copy-1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const User follower_user = user("f" + std::to_string(++n));
        auto follower = std::make_shared<FakeFollower>(events);
        follower->placements_unanswered = c.copy_unanswered;
        ASSERT_TRUE(add(follower_user, follower)) << c.name;
        const StrategyRequest leader_order = order(OrderSide::Buy, 100, {});
        runtime::ResponseResult<zq_core::domain::OrderResponse> answer = std::unexpected(std::string("Order refused"));
        if (c.leader_placed) {
            zq_core::domain::OrderResponse placed;
            placed.client_order_id = zq_core::domain::ClientOrderId(*c.leader_placed);
            answer = placed;
        }
        publish(leader_order);
        ASSERT_TRUE(leader_->send(runtime::response::Order{runtime::id_of(leader_order), answer, c.leader_maybe_sent}));
        if (c.leader_cancels) {
            const runtime::request::Cancel cancel{platform::text::Uuid::new_v4(), "leader-1", kBtc};
            publish(cancel);
            ASSERT_TRUE(leader_->send(cancelled(cancel)));
        }
        publish(update());  // the last of the case
        ASSERT_TRUE(wait_until([&] {
            return !follower->requests.empty() &&
                   std::holds_alternative<runtime::request::Update>(follower->requests.back());
        })) << c.name;
        std::vector<std::string_view> kinds;
        std::optional<std::string> cancelled;
        {
            std::lock_guard lock(events.mutex());
            for (const auto& request : follower->requests) kinds.push_back(runtime::variant_name(request));
            for (const auto& request : follower->requests) {
                if (const auto* cancel = std::get_if<runtime::request::Cancel>(&request)) {
                    cancelled = cancel->order_id;
                    EXPECT_EQ(cancel->symbol, kBtc) << c.name;
                }
            }
        }
        const auto expected = c.cancelled ? std::vector<std::string_view>{"Order", "Cancel", "Update"}
                                          : std::vector<std::string_view>{"Order", "Update"};
        EXPECT_EQ(kinds, expected) << c.name;
        EXPECT_EQ(cancelled, c.cancelled) << c.name;
        ASSERT_TRUE(remove(follower_user)) << c.name;
    }
    // What was done with a refused order's copy is logged.
    EXPECT_EQ(capture->count({.level = platform::log::Level::Info,
                              .contains = "The leader's order was refused: cancelling its copy copy-1"}),
              2U)
        << capture->report();
    EXPECT_EQ(capture->count({.level = platform::log::Level::Info,
                              .contains = "Cancelled the copy copy-1 of the leader's refused order"}),
              2U)
        << capture->report();
}

// A copy whose placement went unanswered, and whose cancel was refused when the leader's order was cancelled (it had
// not landed yet), is cancelled once it shows on the follower's account open, once; one that shows filled is not.
TEST_F(HubTest, ACopyWhoseCancelWasRefusedIsCancelledOnceItShowsOpen) {
    platform::log::ScopedCapture capture;
    start();
    struct Case {
        std::string name;
        zq_core::domain::OrderStatus shows;
        bool cancelled_again;
    };
    const std::vector<Case> cases = {{"it shows open", zq_core::domain::OrderStatus::Created, true},
                                     {"it shows filled", zq_core::domain::OrderStatus::Filled, false}};
    int n = 0;
    for (const auto& c : cases) {
        const User follower_user = user("f" + std::to_string(++n));
        auto follower = std::make_shared<FakeFollower>(events);
        follower->placements_unanswered = true;
        follower->cancels_refused = true;
        ASSERT_TRUE(add(follower_user, follower)) << c.name;
        const StrategyRequest leader_order = order(OrderSide::Buy, 100, {});
        zq_core::domain::OrderResponse placed;
        placed.client_order_id = zq_core::domain::ClientOrderId("leader-1");
        publish(leader_order);
        ASSERT_TRUE(leader_->send(runtime::response::Order{runtime::id_of(leader_order), placed}));
        const runtime::request::Cancel cancel{platform::text::Uuid::new_v4(), "leader-1", kBtc};
        publish(cancel);
        ASSERT_TRUE(leader_->send(cancelled(cancel)));
        ASSERT_TRUE(wait_until([&] { return follower->requests.size() == 2; })) << c.name;
        {
            std::lock_guard lock(events.mutex());
            follower->cancels_refused = false;
        }
        // The copy shows, and then again: it is cancelled at most once.
        for (int i = 0; i < 2; ++i) {
            zq_core::domain::UnifiedOrderUpdate shown;
            shown.symbol = kBtc;
            shown.client_order_id = "copy-1";
            shown.status = c.shows;
            ASSERT_TRUE(follower->order_updates.send(shown)) << c.name;
        }
        ASSERT_TRUE(wait_until([&] { return follower->order_updates_handled == 2; })) << c.name;
        publish(update());  // the last of the case
        ASSERT_TRUE(wait_until([&] {
            return std::holds_alternative<runtime::request::Update>(follower->requests.back());
        })) << c.name;
        std::vector<std::string> cancels;
        {
            std::lock_guard lock(events.mutex());
            for (const auto& request : follower->requests) {
                if (const auto* each = std::get_if<runtime::request::Cancel>(&request))
                    cancels.push_back(each->order_id);
            }
        }
        const std::vector<std::string> expected(c.cancelled_again ? 2 : 1, "copy-1");
        EXPECT_EQ(cancels, expected) << c.name;
        ASSERT_TRUE(remove(follower_user)) << c.name;
    }
    EXPECT_EQ(capture->count({.level = platform::log::Level::Info,
                              .contains = "The copy copy-1 is cancelled once it shows on the account"}),
              2U)
        << capture->report();
    EXPECT_EQ(capture->count({.level = platform::log::Level::Info,
                              .contains = "Cancelled the copy copy-1 of the leader's cancelled order"}),
              1U)
        << capture->report();
}

// The leader's order filled, or is gone, before its cancel reached the exchange: the exchange refuses the cancel and
// the followers keep their copies, as the leader keeps its order. A cancel whose answer never came (the run ended
// while it was served) is not mirrored either.
TEST_F(HubTest, ALeadersCancelReachesTheCopiesOnlyOnceItsExchangeAcceptedIt) {
    platform::log::ScopedCapture capture;
    start();
    auto follower = std::make_shared<FakeFollower>(events);
    ASSERT_TRUE(add(user("f"), follower));
    struct Case {
        std::string name;
        std::optional<std::string> refusal;  // none: accepted
        bool answered = true;
        bool copy_cancelled = false;
    };
    const std::vector<Case> cases = {
        {"refused", "Response has an error InvalidOrder: order not exists or too late to cancel"},
        {"unanswered", std::nullopt, false},
        {"accepted", std::nullopt, true, true},
    };
    const auto kinds = [&] {
        std::lock_guard lock(events.mutex());
        std::vector<std::string> out;
        for (const auto& request : follower->requests) {
            const auto* cancel = std::get_if<runtime::request::Cancel>(&request);
            out.push_back(cancel ? "Cancel " + cancel->order_id : std::string(runtime::variant_name(request)));
        }
        return out;
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        const StrategyRequest leader_order = order(OrderSide::Buy, 100, {});
        zq_core::domain::OrderResponse placed;
        const std::string leader_id = "leader-" + std::to_string(expected.size());
        placed.client_order_id = zq_core::domain::ClientOrderId(leader_id);
        publish(leader_order);
        ASSERT_TRUE(leader_->send(runtime::response::Order{runtime::id_of(leader_order), placed}));
        const runtime::request::Cancel cancel{platform::text::Uuid::new_v4(), leader_id, kBtc};
        publish(cancel);
        if (c.answered) {
            ASSERT_TRUE(leader_->send(cancelled(cancel, c.refusal)));
        }
        publish(update());  // the last of the case
        // The follower's copy is "copy-<n>", placed as its n-th request.
        const std::string copy = "copy-" + std::to_string(expected.size() + 1);
        expected.push_back("Order");
        if (c.copy_cancelled) expected.push_back("Cancel " + copy);
        expected.push_back("Update");
        ASSERT_TRUE(wait_until([&] { return follower->requests.size() >= expected.size(); })) << c.name;
        EXPECT_EQ(kinds(), expected) << c.name;
    }
    EXPECT_EQ(
        capture->count({.level = platform::log::Level::Warn,
                        .message = "[FOLLOWING_THREAD] The leader's cancel of order leader-0 was refused: Response "
                                   "has an error InvalidOrder: order not exists or too late to cancel; its "
                                   "copies are left as the leader's order is"}),
        1U)
        << capture->report();
    EXPECT_EQ(capture->count({.level = platform::log::Level::Warn, .contains = "cancel of order"}), 1U)
        << capture->report();
}

// A follower whose exchange answers late: every other follower gets the leader's next orders meanwhile, and each
// gets every copy once, in the leader's order.
TEST_F(HubTest, ASlowFollowerDelaysOnlyItsOwnCopies) {
    start();
    auto slow = std::make_shared<FakeFollower>(events);
    auto fast = std::make_shared<FakeFollower>(events);
    ASSERT_TRUE(add(user("slow"), slow));
    ASSERT_TRUE(add(user("fast"), fast));
    slow->hold_dispatches();
    const std::vector<StrategyRequest> leader = {open_request(), order(OrderSide::Buy, 100, {}),
                                                 order(OrderSide::Sell, {}, {}), update(), update()};
    publish(leader[0]);
    ASSERT_TRUE(wait_until([&] { return slow->dispatches_started == 1 && fast->requests.size() == 1; }));

    // While the slow follower's copy is out: the fast one's order update, a creation, and the fast one's copies of
    // the leader's next orders, each in turn.
    ASSERT_TRUE(fast->order_updates.send({}));
    ASSERT_TRUE(wait_until([&] { return fast->order_updates_handled == 1; }));
    auto third = std::make_shared<FakeFollower>(events);
    EXPECT_TRUE(add(user("third"), third));
    for (std::size_t i = 1; i < 4; ++i) publish(leader[i]);
    ASSERT_TRUE(wait_until([&] { return fast->requests.size() == 4 && third->requests.size() == 3; }));
    {
        std::lock_guard lock(events.mutex());
        EXPECT_EQ(slow->dispatches_started, 1u);
        EXPECT_TRUE(slow->requests.empty());
    }
    // A deleted follower gets nothing more; the slow one then gets all of its copies, in order.
    EXPECT_TRUE(remove(user("fast")));
    publish(leader[4]);
    ASSERT_TRUE(wait_until([&] { return third->requests.size() == 4; }));
    slow->release_dispatches();
    ASSERT_TRUE(wait_until([&] { return slow->requests.size() == 5; }));
    const auto ids = [&](const FakeFollower& follower) {
        std::lock_guard lock(events.mutex());
        std::vector<platform::text::Uuid> out;
        for (const auto& request : follower.requests) out.push_back(runtime::id_of(request));
        return out;
    };
    std::vector<platform::text::Uuid> published;
    for (const auto& request : leader) published.push_back(runtime::id_of(request));
    EXPECT_EQ(ids(*slow), published);
    EXPECT_EQ(ids(*fast), std::vector<platform::text::Uuid>(published.begin(), published.begin() + 4));
    EXPECT_EQ(ids(*third), std::vector<platform::text::Uuid>(published.begin() + 1, published.end()));
}

TEST_F(HubTest, StopsFollowersAtTheirStopLossAndWindsThemDownOnce) {
    platform::log::ScopedCapture capture;
    start();
    struct Case {
        std::string id;
        std::optional<double> drawdown;  // none: no sample yet
        bool stopped;
    };
    const std::vector<Case> cases = {
        {"none", std::nullopt, false}, {"below", 0.1, false}, {"equal", 0.2, true}, {"above", 0.3, true}};
    std::vector<std::shared_ptr<FakeFollower>> followers;
    for (const auto& c : cases) {
        auto follower = std::make_shared<FakeFollower>(events);
        follower->orders = {{"o-" + c.id, kBtc}};
        follower->positions = {{kBtc, OrderSide::Buy, 1.5}};
        ASSERT_TRUE(add(user(c.id), follower, params(0.2)));
        followers.push_back(follower);
    }
    publish(open_request());  // every follower trades BTCUSDT
    ASSERT_TRUE(wait_until([&] {
        for (auto& f : followers) {
            if (f->requests.size() != 1) return false;
        }
        return true;
    }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].drawdown) followers[i]->set_drawdown(*cases[i].drawdown);
    }
    // The stop races a deletion of the same follower and two more requests.
    auto deleting = platform::async::spawn_future(runtime_.executor(), hub->remove(user("above")));
    publish(order(OrderSide::Buy, 100, {}));
    publish(update());
    deleting.get();
    ASSERT_TRUE(wait_until([&] { return followers[0]->requests.size() == 3 && followers[1]->requests.size() == 3; }));

    ASSERT_TRUE(wait_until([&] { return followers[2]->cancels == 1 && followers[2]->closes == 1; }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::lock_guard lock(events.mutex());
        const auto& f = *followers[i];
        if (!cases[i].stopped) {
            EXPECT_EQ(f.cancels + f.closes, 0u) << cases[i].id;
            continue;
        }
        EXPECT_EQ(f.requests.size(), 1u) << cases[i].id;  // nothing after the stop
        EXPECT_LE(f.cancels, 1u) << cases[i].id;
        EXPECT_LE(f.closes, 1u) << cases[i].id;
    }
    EXPECT_TRUE(
        capture.sink().logged({.level = platform::log::Level::Warn,
                               .target = "kestrelon::server",
                               .message = "[FOLLOWING_THREAD] Stopped follower User { id: \"equal\", email: "
                                          "\"equal@example.com\" } due to drawdown(0.2) hitting stop loss(0.2)"}))
        << capture.sink().report();
    EXPECT_EQ(run(hub->size()), 2u);
    EXPECT_FALSE(capture.sink().logged({.contains = "token-"}));
}

// A stopped follower is closed only once its stream has told the ends of the orders its wind-down cancelled and
// placed (their fills would otherwise meet a closed stream), or once the wait for them has run out.
TEST_F(HubTest, AStoppedFollowerIsClosedOnceItsStreamToldTheEndsOfItsWindDown) {
    platform::log::ScopedCapture capture;
    start();
    auto follower = stopped_follower_withholding_ends();
    ASSERT_TRUE(wait_until([&] { return follower->cancels == 1 && follower->closes == 1; }));
    // Given the time a close would take: it waits for the ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard lock(events.mutex());
        EXPECT_EQ(follower->ended, 0u);
    }
    follower->tell_ends();
    ASSERT_TRUE(wait_until([&] { return follower->ended == 1; }));
    EXPECT_FALSE(capture.sink().logged({.level = platform::log::Level::Warn, .contains = "told no end"}))
        << capture.sink().report();
}

// Ends the stream does not tell are asked of the exchange, a few times; what it does not tell either is said, and
// the follower closed without it.
TEST_F(HubTest, AStoppedFollowerWhoseStreamTellsNoEndIsClosedAfterAskingTheExchange) {
    platform::log::ScopedCapture capture;
    start(server::HubSettings{.wind_down_limit = std::chrono::milliseconds(100)});
    auto follower = stopped_follower_withholding_ends();
    ASSERT_TRUE(wait_until([&] { return follower->ended == 1; }));
    EXPECT_TRUE(capture.sink().logged({.level = platform::log::Level::Info,
                                       .target = "kestrelon::server",
                                       .message = "[COPY_TRADE ct-u(u@example.com)] The order stream of the stopped "
                                                  "follower told no end of orders [\"close-1\", \"o-1\"] within "
                                                  "100ms: they are asked of the exchange"}))
        << capture.sink().report();
    EXPECT_TRUE(capture.sink().logged(
        {.level = platform::log::Level::Warn,
         .target = "kestrelon::server",
         .message = "[COPY_TRADE ct-u(u@example.com)] The ends of orders [\"close-1\", \"o-1\"] of the stopped "
                    "follower are not known: its order stream told none within 100ms, and the exchange, asked 3 "
                    "times, told close-1: not listed, o-1: not listed; closing it: see on the account what they did"}))
        << capture.sink().report();
    std::lock_guard lock(events.mutex());
    EXPECT_EQ(follower->followed.size(), 6u);
}

// The leader's strategy learns that a follower was stopped, and then what its closes filled: told by the stream, or,
// for a close whose placement may have been sent (known by its client order id alone), by the exchange asked once the
// stream has told nothing; nothing says the close failed.
TEST_F(HubTest, AStopAndTheFillsOfItsClosesReachTheLeader) {
    platform::log::ScopedCapture capture;
    start(server::HubSettings{.wind_down_limit = std::chrono::milliseconds(100)});
    for (const bool unanswered : {false, true}) {
        SCOPED_TRACE(unanswered ? "the close may have been sent" : "the close answered");
        const User stopped_user = user(unanswered ? "unanswered" : "answered");
        auto copy_trades = hub->subscribe_copy_trade_updates();
        auto follower = std::make_shared<FakeFollower>(events);
        follower->positions = {{kBtc, OrderSide::Buy, 1.5}};
        if (unanswered) {
            follower->orders = {{"o-1", kBtc}};
            follower->withholds_ends = true;
            follower->ends_told_when_asked = true;
            follower->closes_unanswered = true;
        }
        ASSERT_TRUE(add(stopped_user, follower, params(0.2)));
        publish(open_request());
        ASSERT_TRUE(wait_until([&] { return follower->requests.size() == 1; }));
        follower->set_drawdown(0.5);
        publish(update());
        auto stopped = run(copy_trades.updates.recv());
        ASSERT_TRUE(stopped);
        const auto* stop = std::get_if<runtime::copy_trade::Stopped>(&*stopped);
        ASSERT_NE(stop, nullptr) << platform::text::debug(*stopped);
        EXPECT_EQ(stop->user_id, stopped_user.id);
        EXPECT_EQ(stop->copy_trade_id, "ct-" + stopped_user.id);
        EXPECT_EQ(stop->data.value, 0.5);
        auto closed = run(copy_trades.updates.recv());
        ASSERT_TRUE(closed);
        const auto* trade = std::get_if<runtime::copy_trade::Trade>(&*closed);
        ASSERT_NE(trade, nullptr) << platform::text::debug(*closed);
        EXPECT_EQ(trade->user_id, stopped_user.id);
        EXPECT_EQ(trade->data.quantity, 1.5);
        EXPECT_EQ(trade->data.side, OrderSide::Sell);
        ASSERT_TRUE(wait_until([&] { return follower->ended == 1; }));
        if (!unanswered) continue;
        {
            std::lock_guard lock(events.mutex());
            // The close is asked by its client order id, the cancelled order by its id.
            EXPECT_EQ(follower->followed, (std::vector<std::string>{"o-1", "closing-1"}));
        }
        EXPECT_TRUE(capture.sink().logged(
            {.level = platform::log::Level::Warn,
             .target = "kestrelon::server",
             .message = "[COPY_TRADE ct-unanswered(unanswered@example.com)] The close of position BTC/USDT Buy 1.5 of "
                        "the stopped follower may have been sent (POST request, request_id: 9, may have been sent: "
                        "timed out): it is followed by its client order id closing-1 until its end is known"}))
            << capture.sink().report();
    }
    EXPECT_FALSE(capture.sink().logged({.contains = "Failed"})) << capture.sink().report();
    EXPECT_FALSE(capture.sink().logged({.contains = "are not known"})) << capture.sink().report();
}

// An update of the follower's copy `id` (exchange id "ex-<id>") of 2 BTC/USDT on `side`, `filled` of it.
zq_core::domain::UnifiedOrderUpdate copy_update(const std::string& id, OrderSide side,
                                                zq_core::domain::OrderStatus status, double filled) {
    zq_core::domain::UnifiedOrderUpdate update;
    update.symbol = kBtc;
    update.side = side;
    update.exchange_order_id = "ex-" + id;
    update.client_order_id = id;
    update.size = 2;
    update.filled_size = filled;
    update.status = status;
    return update;
}

// A held close still unsent when the leader's next order of its symbol reaches the follower is tried once more, then
// given up with one ERROR naming what the follower's books hold, said to be unverified: its stream is behind.
TEST_F(HubTest, AHeldCloseGivenUpSaysTheFollowersBooksAreNotVerified) {
    platform::log::ScopedCapture capture;
    start();
    auto follower = holding_a_close(1000);
    publish(open_request());
    ASSERT_TRUE(wait_until([&] { return follower->requests.size() == 1; })) << capture->report();
    EXPECT_TRUE(std::holds_alternative<runtime::request::Open>(follower->requests[0]));
    EXPECT_TRUE(capture->logged(
        {.level = platform::log::Level::Error,
         .message =
             "[COPY_TRADE ct-f(f@example.com)] The leader's close of the long BTC/USDT position (0.01) was not "
             "sent: what its copies hold could not be read (Too many visits!) before the leader's next order of "
             "BTC/USDT; the follower holds 0.01 BTC/USDT long of its copies by its books, which are not verified "
             "while its order stream is behind: see on the account what its copies hold of what the leader "
             "closed, and close that"}))
        << capture->report();
}

// A follower's request waiting to be sent again holds up none of its other work: the leader's next requests reach the
// follower while its copy's cancel waits, and the cancel goes out once it is due, in its turn. The hub's end waits for
// none of them: one that would wait a minute is dropped at once, said at ERROR.
TEST_F(HubTest, ARequestWaitingToBeSentAgainHoldsUpNoneOfTheFollowersOtherWork) {
    using std::chrono::milliseconds;
    platform::log::ScopedCapture capture;
    start();
    auto follower = std::make_shared<FakeFollower>(events);
    follower->copy_cancels_wait = milliseconds(300);
    ASSERT_TRUE(add(user("f"), follower));
    // The leader's order ("copy-1" its copy) and its cancel, accepted: the copy's cancel waits.
    const auto cancel_leaders_order = [&](const std::string& leader_id) {
        const StrategyRequest leader_order = order(OrderSide::Buy, 100, {});
        zq_core::domain::OrderResponse placed;
        placed.client_order_id = zq_core::domain::ClientOrderId(leader_id);
        publish(leader_order);
        ASSERT_TRUE(leader_->send(runtime::response::Order{runtime::id_of(leader_order), placed}));
        const runtime::request::Cancel cancel{platform::text::Uuid::new_v4(), leader_id, kBtc};
        publish(cancel);
        ASSERT_TRUE(leader_->send(cancelled(cancel)));
    };
    cancel_leaders_order("leader-1");
    publish(open_request());
    publish(update());
    ASSERT_TRUE(wait_until([&] { return follower->requests.size() == 4; })) << capture->report();
    std::vector<std::string_view> kinds;
    {
        std::lock_guard lock(events.mutex());
        for (const auto& request : follower->requests) kinds.push_back(runtime::variant_name(request));
        EXPECT_EQ(std::get<runtime::request::Cancel>(follower->requests.back()).order_id, "copy-1");
    }
    EXPECT_EQ(kinds, (std::vector<std::string_view>{"Order", "Open", "Update", "Cancel"}));
    support::eventually("the copy's cancel said", [&] {
        return capture->logged({.level = platform::log::Level::Info,
                                .contains = "Cancelled the copy copy-1 of the leader's cancelled order"});
    });

    follower->copy_cancels_wait = std::chrono::minutes(1);
    cancel_leaders_order("leader-2");
    support::eventually(
        "the follower's requests waiting", [&] { return follower->waiting().size(); }, 1u);
    const auto closing = std::chrono::steady_clock::now();
    run(hub->close());
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(30));
    EXPECT_TRUE(capture->logged({.level = platform::log::Level::Error,
                                 .message = "[COPY_TRADE ct-f(f@example.com)] Failed to cancel the copy copy-5 "
                                            "(BTC/USDT) of the leader's cancelled order: the run's end; cancel it on "
                                            "the account"}))
        << capture->report();
}

// A leader's close held back while the follower's books cannot be read is looked at on the follower's own times,
// however often the leader's candles come meanwhile: the follower asks the exchange a first wait after the hold, then
// at waits doubling up to the longest, and the close goes out once an ask is answered, with no order of the leader.
TEST_F(HubTest, AHeldCloseIsAskedForAtDoublingWaitsWhateverTheLeaderSends) {
    using std::chrono::milliseconds;
    platform::log::ScopedCapture capture;
    start(server::HubSettings{
        .held_close_times = {.look = milliseconds(10), .first_ask = milliseconds(50), .last_ask = milliseconds(200)}});
    // The close's own ask refused, then five of the follower's.
    auto follower = holding_a_close(6);
    std::atomic<bool> closed{false};
    std::thread candles([&] {
        while (!closed.load()) {
            (void)leader_->send(update());
            std::this_thread::sleep_for(milliseconds(5));
        }
    });
    const bool sent = wait_until([&] {
        return std::ranges::any_of(follower->requests, [](const StrategyRequest& request) {
            return std::holds_alternative<runtime::request::Close>(request);
        });
    });
    closed = true;
    candles.join();
    ASSERT_TRUE(sent) << capture->report();
    std::vector<std::chrono::steady_clock::time_point> asked;
    {
        std::lock_guard lock(events.mutex());
        asked = follower->catch_ups;
    }
    // Asked after the close was sent too, for what it did.
    ASSERT_GE(asked.size(), 7u);
    const std::vector<milliseconds> waits = {milliseconds(50),  milliseconds(100), milliseconds(200),
                                             milliseconds(200), milliseconds(200), milliseconds(200)};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        EXPECT_GE(asked[i + 1] - asked[i], waits[i] - milliseconds(5)) << "the wait before ask " << i + 1;
    }
    EXPECT_TRUE(capture->logged({.level = platform::log::Level::Info,
                                 .contains = "The leader's close of the long BTC/USDT position (0.01), held back, is "
                                             "sent now: what its copies hold can be read"}))
        << capture->report();
}

// A copy that fills after the leader's close of its side (the copy was still resting) stays on the follower: what
// it fills beyond the close is told once.
TEST_F(HubTest, ACopyThatFillsAfterTheLeadersCloseIsToldOnce) {
    platform::log::ScopedCapture capture;
    start();
    auto follower = std::make_shared<FakeFollower>(events);
    ASSERT_TRUE(add(user("u"), follower));
    publish(order(OrderSide::Buy, 100, {}));
    ASSERT_TRUE(wait_until([&] { return follower->requests.size() == 1; }));
    const auto copy_in = [](zq_core::domain::OrderStatus status, double filled) {
        return copy_update("copy-1", OrderSide::Buy, status, filled);
    };
    ASSERT_TRUE(follower->order_updates.send(copy_in(zq_core::domain::OrderStatus::PartiallyFilled, 0.5)));
    ASSERT_TRUE(wait_until([&] { return follower->order_updates_handled == 1; }));
    publish(runtime::request::Close{platform::text::Uuid::new_v4(), OrderSide::Buy, 2, kBtc});
    ASSERT_TRUE(wait_until([&] { return follower->requests.size() == 2; }));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(follower->order_updates.send(copy_in(zq_core::domain::OrderStatus::Filled, 2)));
    ASSERT_TRUE(wait_until([&] { return follower->order_updates_handled == 3; }));
    EXPECT_EQ(capture.sink().count({.level = platform::log::Level::Warn, .contains = "after the leader's close"}), 1u)
        << capture.sink().report();
    EXPECT_TRUE(capture.sink().logged(
        {.level = platform::log::Level::Warn,
         .target = "kestrelon::server",
         .message = "[COPY_TRADE ct-u(u@example.com)] The copy copy-1 filled 1.5 BTC/USDT after the leader's close of "
                    "that side: no close of the leader has reached it, and it stays on the follower's account until "
                    "a close asks for all the follower holds on that side (a leader's close of at least that much, "
                    "or the follower's stop)"}))
        << capture.sink().report();
}

// A leader's close of one side is no close of a copy of the other: of a resting buy and a resting sell that fill
// after the leader's close of its short, only the sell's fill is beyond a close.
TEST_F(HubTest, ALeadersCloseOfOneSideIsNoCloseOfACopyOfTheOther) {
    platform::log::ScopedCapture capture;
    start();
    auto follower = std::make_shared<FakeFollower>(events);
    ASSERT_TRUE(add(user("u"), follower));
    publish(order(OrderSide::Buy, 100, {}));   // copy-1
    publish(order(OrderSide::Sell, 120, {}));  // copy-2
    ASSERT_TRUE(wait_until([&] { return follower->requests.size() == 2; }));
    using zq_core::domain::OrderStatus;
    ASSERT_TRUE(follower->order_updates.send(copy_update("copy-1", OrderSide::Buy, OrderStatus::PartiallyFilled, 0.5)));
    ASSERT_TRUE(
        follower->order_updates.send(copy_update("copy-2", OrderSide::Sell, OrderStatus::PartiallyFilled, 0.5)));
    ASSERT_TRUE(wait_until([&] { return follower->order_updates_handled == 2; }));
    publish(runtime::request::Close{platform::text::Uuid::new_v4(), OrderSide::Sell, 2, kBtc});  // its short
    ASSERT_TRUE(wait_until([&] { return follower->requests.size() == 3; }));
    ASSERT_TRUE(follower->order_updates.send(copy_update("copy-1", OrderSide::Buy, OrderStatus::Filled, 2)));
    ASSERT_TRUE(follower->order_updates.send(copy_update("copy-2", OrderSide::Sell, OrderStatus::Filled, 2)));
    ASSERT_TRUE(wait_until([&] { return follower->order_updates_handled == 4; }));
    EXPECT_FALSE(capture.sink().logged({.level = platform::log::Level::Warn, .contains = "The copy copy-1 "}))
        << "a leader's close of its short is no close of the follower's buy copy-1: what copy-1 fills after it is "
           "not beyond a close\n"
        << capture.sink().report();
    EXPECT_TRUE(capture.sink().logged(
        {.level = platform::log::Level::Warn,
         .target = "kestrelon::server",
         .message = "[COPY_TRADE ct-u(u@example.com)] The copy copy-2 filled 1.5 BTC/USDT after the leader's close of "
                    "that side: no close of the leader has reached it, and it stays on the follower's account until "
                    "a close asks for all the follower holds on that side (a leader's close of at least that much, "
                    "or the follower's stop)"}))
        << capture.sink().report();
}

TEST_F(HubTest, MeasuresTheDrawdownFromThePeakEquityAtMostOncePerInterval) {
    start({.equity_interval = std::chrono::hours(1)});
    auto sparse = std::make_shared<FakeFollower>(events);
    sparse->equities = {1000, 500};
    ASSERT_TRUE(add(user("sparse"), sparse, params(0.2)));
    publish(update());
    publish(update());
    ASSERT_TRUE(wait_until([&] { return sparse->requests.size() == 2; }));
    EXPECT_EQ(sparse->equity_reads, 1u);
    EXPECT_EQ(sparse->drawdown(), 0.0);
}

TEST_F(HubTest, AFallFromThePeakStopsTheFollower) {
    start({.equity_interval = std::chrono::seconds(0)});
    auto follower = std::make_shared<FakeFollower>(events);
    follower->equities = {1000, 1200, 900};  // 25 % below the peak of 1200
    ASSERT_TRUE(add(user("f"), follower, params(0.25)));
    for (int i = 0; i < 3; ++i) publish(update());
    support::eventually(
        "the follower's drawdown", [&] { return follower->drawdown(); }, 0.25);
    publish(update());
    support::eventually(
        "the followers in the hub", [&] { return run(hub->size()); }, 0u);
    EXPECT_EQ(requests_of(*follower), 3u);
}

TEST_F(HubTest, ForwardsEveryEventOfAFollowerThatFellBehind) {
    platform::log::ScopedCapture capture;
    start();
    auto copy_trades = hub->subscribe_copy_trade_updates();
    auto follower = std::make_shared<FakeFollower>(events, 2);
    // Subscribed at creation; five trades before the forwarding starts, more than the channel's capacity of two.
    auto adding = [](std::shared_ptr<Hub> hub, std::shared_ptr<FakeFollower> follower) -> Awaitable<bool> {
        auto reservation = co_await hub->reserve(user("f"));
        auto trades = *co_await follower->subscribe_trades();
        for (int i = 1; i <= 5; ++i) follower->trades.send(records::Trade{static_cast<double>(i)});
        auto market_updates = co_await follower->subscribe_market_updates();
        auto order_updates = co_await follower->subscribe_order_updates();
        server::NewFollower joining{user("f"),
                                    follower,
                                    params(),
                                    "ct-9",
                                    std::move(trades),
                                    std::move(*market_updates),
                                    std::move(*order_updates)};
        co_return (co_await hub->add(std::move(*reservation), std::move(joining))).has_value();
    };
    ASSERT_TRUE(run(adding(hub, follower)));
    std::vector<double> quantities;
    for (int i = 0; i < 5; ++i) {
        auto event = run(copy_trades.updates.recv());
        ASSERT_TRUE(event);
        const auto& trade = std::get<runtime::copy_trade::Trade>(*event);
        EXPECT_EQ(trade.user_id, "f");
        EXPECT_EQ(trade.copy_trade_id, "ct-9");
        quantities.push_back(trade.data.quantity);
    }
    EXPECT_EQ(quantities, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(capture.sink().logged({.level = platform::log::Level::Error}));
    follower->trades.send(records::Trade{6.0});
    auto later = run(copy_trades.updates.recv());
    ASSERT_TRUE(later);
    EXPECT_EQ(std::get<runtime::copy_trade::Trade>(*later).data.quantity, 6.0);

    follower->market_updates.send({});
    auto market = run(copy_trades.updates.recv());
    ASSERT_TRUE(market);
    EXPECT_TRUE(std::holds_alternative<runtime::copy_trade::MarketUpdate>(*market));
    EXPECT_TRUE(capture.sink().logged({.contains = "[COPY_TRADE ct-9(f@example.com)] Received"}));
}

TEST_F(HubTest, AnOldForwardingTaskLeavesTheNewEntryAlone) {
    start();
    auto old_follower = std::make_shared<FakeFollower>(events);
    ASSERT_TRUE(add(user("u"), old_follower));
    ASSERT_TRUE(remove(user("u")));
    auto new_follower = std::make_shared<FakeFollower>(events);
    ASSERT_TRUE(add(user("u"), new_follower));
    // The old follower's forwarding ended with its removal: nobody listens to its channels any more.
    support::eventually(
        "the old follower's order update receivers", [&] { return old_follower->order_updates.receiver_count(); }, 0u);
    EXPECT_FALSE(old_follower->order_updates.send({}));
    ASSERT_TRUE(new_follower->order_updates.send({}));
    ASSERT_TRUE(wait_until([&] { return new_follower->order_updates_handled == 1; }));
    EXPECT_EQ(old_follower->order_updates_handled, 0u);
}

TEST_F(HubTest, TheHubsEndEndsEveryForwardingTask) {
    start();
    auto first = std::make_shared<FakeFollower>(events);
    auto second = std::make_shared<FakeFollower>(events);
    ASSERT_TRUE(add(user("a"), first));
    ASSERT_TRUE(add(user("b"), second));
    following_.abort();
    hub.reset();
    auto receivers = [&] {
        std::size_t count = 0;
        for (auto& f : {first, second})
            count +=
                f->trades.receiver_count() + f->market_updates.receiver_count() + f->order_updates.receiver_count();
        return count;
    };
    support::eventually("the followers' channels' receivers", receivers, 0u);
}

TEST_F(HubTest, ClosingClosesEveryFollowerThatJoinedAndOneThatJoinsLate) {
    start();
    auto kept = std::make_shared<FakeFollower>(events);
    auto deleted = std::make_shared<FakeFollower>(events);
    auto stopped = std::make_shared<FakeFollower>(events);
    stopped->orders = {{"o-stopped", kBtc}};
    stopped->positions = {{kBtc, OrderSide::Buy, 1.5}};
    ASSERT_TRUE(add(user("kept"), kept));
    ASSERT_TRUE(add(user("deleted"), deleted));
    ASSERT_TRUE(add(user("stopped"), stopped, params(0.2)));
    publish(open_request());  // every follower trades BTCUSDT
    ASSERT_TRUE(wait_until([&] { return kept->requests.size() == 1 && stopped->requests.size() == 1; }));
    ASSERT_TRUE(remove(user("deleted")));
    stopped->set_drawdown(0.3);
    publish(update());  // stops `stopped` first
    // `stopped` winds down on a task of its own, which the same update starts: the hub closes after it.
    ASSERT_TRUE(
        wait_until([&] { return kept->requests.size() == 2 && stopped->cancels == 1 && stopped->closes == 1; }));

    // The hub closes while a follower is being created: that one does not join, and is closed too.
    auto late = std::make_shared<FakeFollower>(events);
    auto refused = add(user("late"), late, params(), [this]() -> Awaitable<void> { co_await hub->close(); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "The copy-trading server has stopped");
    {
        std::lock_guard lock(events.mutex());
        for (const auto* follower : {kept.get(), deleted.get(), stopped.get(), late.get()}) {
            EXPECT_EQ(follower->ended, 1u);
        }
        EXPECT_EQ(stopped->cancels + stopped->closes, 2u);  // wound down once, not again when the hub closed
    }
    EXPECT_EQ(run(hub->size()), 0u);
}

// A follower that left the table still acts on its account until it has closed (its stop's wind-down, a deletion's
// cancels): no follower is made on that account meanwhile (a creation to try again later), and one is once it has.
TEST_F(HubTest, AnAccountIsFollowedAgainOnlyOnceTheFollowerThatLeftItHasClosed) {
    start(server::HubSettings{.wind_down_limit = std::chrono::milliseconds(200)});
    auto first = std::make_shared<FakeFollower>(events);
    first->orders = {{"o-1", kBtc}};
    first->withholds_ends = true;
    ASSERT_TRUE(add(user("a"), first, params(0.2), nullptr, "account-1"));
    publish(open_request());
    ASSERT_TRUE(wait_until([&] { return first->requests.size() == 1; }));
    first->set_drawdown(0.5);
    publish(update());
    ASSERT_TRUE(wait_until([&] { return first->cancels == 1; }));  // its wind-down has begun
    auto refused = add(user("b"), std::make_shared<FakeFollower>(events), params(), nullptr, "account-1");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Hub::account_leaving_text());
    support::eventually("a follower made on account-1 once a has closed", [&] {
        return add(user("b"), std::make_shared<FakeFollower>(events), params(), nullptr, "account-1").has_value();
    });
    std::lock_guard lock(events.mutex());
    EXPECT_EQ(first->ended, 1u);
}

// One follower per user id, whatever e-mail address its token carries, and one per exchange account; a creation
// still under way holds its user and its account.
TEST_F(HubTest, RefusesASecondFollowerOfAUserOrAnAccountAndAFullTable) {
    start({.max_followers = 3});
    ASSERT_TRUE(add(user("a"), std::make_shared<FakeFollower>(events), params(), nullptr, "account-1"));
    // Named as it was made.
    auto duplicate = add(User{"a", "new@example.com", "another token"}, std::make_shared<FakeFollower>(events));
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error(), "A follower with id a and email a@example.com already exist");
    auto same_account = add(user("b"), std::make_shared<FakeFollower>(events), params(), nullptr, "account-1");
    ASSERT_FALSE(same_account);
    EXPECT_EQ(same_account.error(), "The exchange account of this secret is followed already");

    // While `c` is being made on account-2, a second creation of `c`, and one of `d` on account-2, wait for it.
    std::vector<std::string> meanwhile;
    ASSERT_TRUE(add(
        user("c"), std::make_shared<FakeFollower>(events), params(),
        [&]() -> Awaitable<void> {
            // Named first: GCC 12 mishandles a temporary argument of a co_await.
            const User c_again{"c", "other@example.com", "t"};
            const User d_user = user("d");
            const std::string account = "account-2";
            auto again = co_await hub->reserve(c_again);
            meanwhile.push_back(again ? "reserved" : again.error().text);
            auto d = co_await hub->reserve(d_user);
            auto claimed = co_await hub->claim_account(*d, account);
            meanwhile.push_back(claimed ? "claimed" : claimed.error().text);
        },
        "account-2"));
    EXPECT_EQ(meanwhile, (std::vector<std::string>{
                             "A follower with id c is being created: try again later",
                             "A follower on the exchange account of this secret is being created: try again later"}));
    // A refused claim, and a creation that ended, leave nothing held.
    ASSERT_TRUE(add(user("d"), std::make_shared<FakeFollower>(events), params(), nullptr, "account-3"));

    // Any token of the user removes its follower; the account is free again once it has closed.
    EXPECT_TRUE(remove(User{"a", "new@example.com", "third token"}));
    support::eventually("a follower made on account-1 once a has closed", [&] {
        return add(user("b"), std::make_shared<FakeFollower>(events), params(), nullptr, "account-1").has_value();
    });
    auto full = add(user("e"), std::make_shared<FakeFollower>(events));
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), "The limit of 3 followers has been reached");
}

}  // namespace
}  // namespace server_hub_test
