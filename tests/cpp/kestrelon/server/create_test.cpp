// Follower creation and deletion over fake outside services: every refusal leaves the table as it was.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "kestrelon/server/fake_follower.h"
#include "kestrelon/server/routes/follower/create.h"
#include "kestrelon/server/routes/follower/delete.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/log/capture_sink.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/okx.h"

namespace server_create_test {
namespace {

using namespace kestrelon;
using namespace test_hub;
using platform::async::Awaitable;
using server::FollowerFailure;
using server::User;
using zq_core::domain::Environment;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::ExchangeCredentials;

// Every default passes validation and matches what `leader()` trades, so a case that changes one
// field fails for that field alone. The two numbers are parameters because their refusals are
// tested most closely at the edges: 0, NaN, 1 and 1.5 for the stop loss, -1 for the capital.
server::CreateFollowerRequest request(double stop_loss = 0.2, double capital = 1000) {
    server::CreateFollowerRequest r;
    r.secret_id = "secret-1";
    r.copy_trade_id = "ct-1";
    r.parameters.exchange = server::Exchange::BybitLinear;
    r.parameters.symbol = {"BTC", "USDT"};
    r.parameters.initial_capital = capital;
    r.parameters.copy_stop_loss = stop_loss;
    r.parameters.active_order_interval = 5;
    return r;
}

server::CreateFollowerRequest request_with_copy_trade_id(std::string id) {
    auto r = request();
    r.copy_trade_id = std::move(id);
    return r;
}

server::CreateFollowerRequest request_with_interval(std::uint64_t minutes) {
    auto r = request();
    r.parameters.active_order_interval = minutes;
    return r;
}

server::CreateFollowerRequest request_with_symbol(std::string base, std::string quote) {
    auto r = request();
    r.parameters.symbol = {std::move(base), std::move(quote)};
    return r;
}

server::CreateFollowerRequest request_on(server::Exchange exchange) {
    auto r = request();
    r.parameters.exchange = exchange;
    return r;
}

// A leader trading BTC/USDT.
records::LiveStrategyParams leader() {
    // The symbol and the exchange of the run appear here just inside the candle topic. The refusal
    // of ETH/USDT quotes "only BTC/USDT", so a change of this topic has to be followed in the
    // expected messages and in `request()`.
    records::LiveStrategyParams params;
    params.candle_topics = {"candles-1m-BTC/USDT-bybit_linear"};
    return params;
}

const std::string kStopLossRange = "Invalid parameters: copyStopLoss must be greater than 0 and at most 1";
const std::string kControlInSymbol = "Invalid parameters: symbol must not hold control characters";
const std::string kCreated = "Follower with user id u and email u@example.com was successfully created.";
// 128 one-byte letters and 128 times U+00E9, two bytes each in UTF-8: 256 characters in 128 + 256
// = 384 bytes. It is accepted only if the limit counts characters; a limit of 256 bytes would
// refuse it.
const std::string kLongestId = [] {
    std::string id(128, 'a');
    for (int i = 0; i < 128; ++i) id += "\u00e9";
    return id;
}();
const std::string kControlInId = "Invalid copyTradeId: it must not hold control characters";
// A year counts as 365.25 days here: 365.25 * 24 * 60 = 525960 minutes, times 100 is 52596000. The
// bound itself is accepted and one minute more is refused.
const std::string kIntervalRange =
    "Invalid parameters: activeOrderInterval must be from 1 to 52596000 minutes (100 years)";

// How the outside services behave in one case. The defaults describe services with which a valid
// request succeeds, so a case names just the field that departs from them.
struct Script {
    // When set, the lookup fails before any keys are made, so `environment` and `exchange` have no
    // effect in that case.
    std::optional<FollowerFailure> credentials_failure;
    Environment environment = Environment::Mainnet;
    Exchange exchange = exchanges::BybitLinear;
    std::optional<FollowerFailure> build_failure;
    // Compared by FakeFollower with "trades", "market" and "orders"; any other text refuses no
    // subscription.
    std::optional<std::string> failing_subscription;
    bool never_builds = false;
};

// Runs a table of creations, each against a hub of its own, so the size checked afterwards is
// exactly what that one creation left: 1 after a success, 0 after a refusal at whatever step. Only
// the runtime and `events` are shared between cases.
TEST(CreateFollower, AnswersEachStepAndLeavesTheTableAsItWasOnFailure) {
    Events events;  // outlives the runtime, whose tasks report to it
    platform::async::Runtime runtime(2);
    struct Case {
        std::string name;
        server::CreateFollowerRequest body;
        Script script;
        // Also picks the branch of checks below: with 200 `message` is compared with the value
        // returned, with any other status it is compared with the error's message.
        std::uint16_t status;  // 200: created
        std::string message;
    };
    // Every ordered comparison with NaN is false, so a check written as "at most 0 or above 1"
    // would let it pass. The case holds the validation to a form that refuses it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Cases with an empty script test the request alone: the services would accept it, so a
    // refusal can come only from validation. Later cases keep the request valid and fail one
    // service at a time, in the order creation reaches them: secret, trader, subscription. Where
    // request and secret both name OKX they agree with each other, so that refusal must come from
    // the comparison with the leader's run.
    const std::vector<Case> cases = {
        {"stop loss 0", request(0), {}, 400, kStopLossRange},
        {"stop loss NaN", request(nan), {}, 400, kStopLossRange},
        {"stop loss above 1", request(1.5), {}, 400, kStopLossRange},
        {"stop loss 1", request(1), {}, 200, kCreated},
        {"symbol with a line feed", request_with_symbol("BTC\n", "USDT"), {}, 400, kControlInSymbol},
        {"symbol with a C1 control", request_with_symbol("BTC", "US\u0085DT"), {}, 400, kControlInSymbol},
        // The copy trade's id reaches every log line of the follower.
        {"id with a forged log line", request_with_copy_trade_id("ct\nINFO Stopped follower"), {}, 400, kControlInId},
        {"id with a carriage return", request_with_copy_trade_id("ct\r"), {}, 400, kControlInId},
        {"id with a C1 control", request_with_copy_trade_id("ct\u0085"), {}, 400, kControlInId},
        {"id with DEL", request_with_copy_trade_id("ct\x7f"), {}, 400, kControlInId},
        {"id too long",
         request_with_copy_trade_id(std::string(257, 'a')),
         {},
         400,
         "Invalid copyTradeId: it must be at most 256 characters long"},
        {"id of 256 characters, 384 bytes", request_with_copy_trade_id(kLongestId), {}, 200, kCreated},
        {"interval 0", request_with_interval(0), {}, 400, kIntervalRange},
        {"interval beyond 100 years", request_with_interval(52'596'001), {}, 400, kIntervalRange},
        {"interval of 100 years", request_with_interval(52'596'000), {}, 200, kCreated},
        {"symbol the leader does not trade",
         request_with_symbol("ETH", "USDT"),
         {},
         400,
         "Invalid parameters: this run does not trade ETH/USDT, only BTC/USDT"},
        {"capital negative",
         request(0.2, -1),
         {},
         400,
         "Invalid parameters: initialCapital must be a finite number greater than 0"},
        {"secret lookup fails",
         request(),
         {.credentials_failure = FollowerFailure{404, "Secret with id secret-1 not found for user u@example.com"}},
         404,
         "Secret with id secret-1 not found for user u@example.com"},
        {"testnet secret",
         request(),
         {.environment = Environment::Testnet},
         400,
         "Secret with id secret-1 is not a mainnet API secret"},
        {"secret of another market",
         request(),
         {.exchange = exchanges::OkxLinear},
         400,
         "Secret with id secret-1 is not an API secret for bybit_linear"},
        // The follower copies a strategy written for the leader's exchange, whatever the request names.
        {"secret and request of another exchange than the leader's",
         request_on(server::Exchange::OkxLinear),
         {.exchange = exchanges::OkxLinear},
         400,
         "Secret with id secret-1 holds keys for okx_linear while the run trades bybit_linear"},
        // A secret of another exchange is refused as such, even when it does not read (an OKX secret without its
        // passphrase); one of the run's exchange that does not read stays the management service's failure.
        {"unreadable secret of another exchange",
         request(),
         {.credentials_failure = FollowerFailure{502,
                                                 "Secret secret-1 holds no readable exchange credentials: missing "
                                                 "field `api_passphrase`",
                                                 exchanges::OkxLinear}},
         400,
         "Secret with id secret-1 is not an API secret for bybit_linear"},
        {"unreadable secret of the run's exchange",
         request(),
         {.credentials_failure = FollowerFailure{502, "Secret secret-1 holds no readable exchange credentials: x",
                                                 exchanges::BybitLinear}},
         502,
         "Secret secret-1 holds no readable exchange credentials: x"},
        {"trader fails",
         request(),
         {.build_failure = FollowerFailure{422, "Failed to create a trader: refused"}},
         422,
         "Failed to create a trader: refused"},
        {"subscription fails",
         request(),
         {.failing_subscription = "market"},
         500,
         "Unable to subscribe to market update channel: market refused"},
        {"too slow", request(), {.never_builds = true}, 500, "Timed out creating the follower"},
        {"created", request(), {}, 200, kCreated},
    };
    for (const auto& c : cases) {
        // Opened before the hub exists, so that whatever the creation logs is captured for the
        // check at the end of the case.
        platform::log::ScopedCapture capture;
        auto [tx, rx] = platform::async::broadcast<runtime::LeaderEvent>(4);
        auto hub = std::make_shared<server::Hub>(runtime.executor(), std::move(rx));
        // A copy of its own for the two callbacks, which capture it by value. The captures of a
        // coroutine lambda live in the lambda object and not in the coroutine's frame, so the
        // object called must outlive the coroutine it started.
        const Script script = c.script;
        server::FollowerServices services;
        // Short, since the case that never builds waits for all of it. Every other case has to
        // finish within it too, or it would be answered with the timeout instead of the expected
        // message.
        services.limit = std::chrono::milliseconds(200);
        // A scripted failure takes precedence; otherwise the keys carry the scripted exchange and
        // environment, which is how a testnet secret or one of another market comes about.
        services.credentials = [script](const User&,
                                        std::string) -> Awaitable<std::expected<ExchangeCredentials, FollowerFailure>> {
            if (script.credentials_failure) co_return std::unexpected(*script.credentials_failure);
            co_return ExchangeCredentials::make(script.exchange, script.environment, "key", "planted-secret");
        };
        // Reached only once the request and the secret have been accepted. The scripted delay
        // comes before the scripted failure, and a follower is made only when neither stops the
        // build.
        services.build = [&events, script](ExchangeCredentials, records::LiveStrategyParams params, server::Params)
            -> Awaitable<std::expected<std::shared_ptr<server::Follower>, FollowerFailure>> {
            // The parameters handed to the build must name the run's exchange and carry "none" in
            // place of an API secret. EXPECT is needed here: ASSERT leaves a function by a plain
            // `return`, which a coroutine may not contain.
            EXPECT_EQ(params.exchange, exchanges::BybitLinear);
            EXPECT_EQ(params.api_secret, "none");
            // Far beyond the 200 ms limit, so the answer can come only from the timeout.
            if (script.never_builds) co_await platform::async::sleep(std::chrono::hours(1));
            if (script.build_failure) co_return std::unexpected(*script.build_failure);
            auto follower = std::make_shared<FakeFollower>(events);
            // The build itself still succeeds in this case. The refusal comes afterwards, when the
            // follower's channels are subscribed to, and the table must be empty again all the
            // same.
            follower->failing_subscription = script.failing_subscription;
            co_return follower;
        };
        // The token and the API secret both begin with "planted", so one search of the log covers
        // both.
        const User caller{"u", "u@example.com", "planted-token"};
        // `get()` blocks the test thread until the creation has been answered, so the size read
        // next is the table after it and not during it.
        auto created = platform::async::spawn_future(runtime.executor(),
                                                     server::create_follower(hub, services, leader(), caller, c.body))
                           .get();
        const std::size_t size = platform::async::spawn_future(runtime.executor(), hub->size()).get();
        // ASSERT guards the access to the value or the error that follows. It leaves the whole
        // test, so later cases do not run after such a failure, while a failed EXPECT lets the
        // table go on. The text streamed into an assertion is evaluated only when it fails, so
        // `error()` is not called on a success.
        if (c.status == 200) {
            ASSERT_TRUE(created) << c.name << ": " << created.error().message;
            EXPECT_EQ(*created, c.message) << c.name;
            EXPECT_EQ(size, 1u) << c.name;
        } else {
            ASSERT_FALSE(created) << c.name;
            EXPECT_EQ(created.error().status, c.status) << c.name;
            EXPECT_EQ(created.error().message, c.message) << c.name;
            EXPECT_EQ(size, 0u) << c.name;
        }
        // Checked for refused and accepted cases alike: neither the caller's token nor the secret
        // may reach the log, also not through an error's message.
        EXPECT_FALSE(capture.sink().logged({.contains = "planted"})) << c.name;
    }
}

// One follower per user id and per exchange account: a second creation of the user (another e-mail address under
// the same `sub` included) or on the account is a bad request; any token of the user deletes its follower.
TEST(DeleteFollower, OneFollowerPerUserAndAccountRemovedOnceAndAFullServerAnswers503) {
    Events events;  // outlives the runtime, whose tasks report to it
    platform::async::Runtime runtime(2);
    auto [tx, rx] = platform::async::broadcast<runtime::LeaderEvent>(4);
    auto hub = std::make_shared<server::Hub>(runtime.executor(), std::move(rx));
    server::FollowerServices services;
    // Atomic because the build runs on the runtime's threads while the test thread reads it.
    std::atomic<int> built{0};
    // The same key whoever asks, so every user in this test holds the same exchange account.
    services.credentials = [](const User&,
                              std::string) -> Awaitable<std::expected<ExchangeCredentials, FollowerFailure>> {
        co_return ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet, "k", "s");
    };
    services.build = [&events, &built](ExchangeCredentials, records::LiveStrategyParams, server::Params)
        -> Awaitable<std::expected<std::shared_ptr<server::Follower>, FollowerFailure>> {
        ++built;
        co_return std::make_shared<FakeFollower>(events);
    };
    // Runs one operation to its end before returning, so the steps below follow each other
    // strictly and each sees the table the previous one left.
    auto run = [&](auto operation) {
        return platform::async::spawn_future(runtime.executor(), std::move(operation)).get();
    };
    const User first_token{"u", "u@example.com", "one"};
    ASSERT_TRUE(run(server::create_follower(hub, services, leader(), first_token, request())));
    auto again = run(server::create_follower(hub, services, leader(), User{"u", "new@example.com", "two"}, request()));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().status, 400);
    EXPECT_EQ(again.error().message, "A follower with id u and email u@example.com already exist");
    // Another user whose secret holds the same key: the same account.
    auto shared = run(server::create_follower(hub, services, leader(), User{"w", "w@example.com", "four"}, request()));
    ASSERT_FALSE(shared);
    EXPECT_EQ(shared.error().status, 400);
    EXPECT_EQ(shared.error().message, "The exchange account of this secret is followed already");
    // Only the first creation got as far as the build; both refusals were decided before it.
    EXPECT_EQ(built.load(), 1);  // neither built a trader
    // A full server may take the follower later: 503, not a bad request.
    hub->limit_followers(1);
    // User v's secret holds the account already followed as well, so this creation could be
    // refused on two grounds. The 503 shows that the limit is judged before the account.
    auto full = run(server::create_follower(hub, services, leader(), User{"v", "v@example.com", "three"}, request()));
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().status, 503);
    EXPECT_EQ(full.error().message, "The limit of 1 followers has been reached");

    // The follower is found by the user id alone: neither this address nor this token was used to
    // create it. The answer quotes the caller's address, unlike the refusal of a second creation.
    auto removed = run(server::delete_follower(hub, User{"u", "new@example.com", "newer token"}));
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, "Follower with user_id u and email new@example.com was removed");
    // The id is the same as in the deletion before, so the 404 shows that the follower left the
    // table with the first one.
    auto missing = run(server::delete_follower(hub, first_token));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().status, 404);
    EXPECT_EQ(missing.error().message, "Failed to find follower with user_id u and email u@example.com");
}

// A deletion while the user's own creation is under way is answered as a second creation is, 503, and leaves the
// creation to end; the follower it made is then deleted, and ends: none is left trading after a 404.
TEST(DeleteFollower, DuringTheUsersCreationIsAnswered503AndTheFollowerMadeIsDeletedAfter) {
    Events events;  // outlives the runtime, whose tasks report to it
    platform::async::Runtime runtime(2);
    auto [tx, rx] = platform::async::broadcast<runtime::LeaderEvent>(4);
    auto hub = std::make_shared<server::Hub>(runtime.executor(), std::move(rx));
    // A gate for the build: it waits on `released` until the test fires `release`, which keeps the
    // creation open for as long as the test needs.
    auto [release, released] = platform::async::stop_signal();
    std::atomic<bool> building{false};
    // Made outside the build so that the test can still read its counters after the hub has let it
    // go.
    auto follower = std::make_shared<FakeFollower>(events);
    server::FollowerServices services;
    services.credentials = [](const User&,
                              std::string) -> Awaitable<std::expected<ExchangeCredentials, FollowerFailure>> {
        co_return ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet, "k", "s");
    };
    services.build =
        [&events, &building, &follower, released](
            ExchangeCredentials, records::LiveStrategyParams,
            server::Params) -> Awaitable<std::expected<std::shared_ptr<server::Follower>, FollowerFailure>> {
        // The flag is set before `changed()`, which takes the mutex the waiting test holds while
        // it evaluates its predicate. The test therefore either sees the flag or is already
        // waiting and gets woken; the other order could lose the wake-up.
        building = true;
        events.changed();
        co_await released.wait();  // a slow exchange
        co_return follower;
    };
    auto run = [&](auto operation) {
        return platform::async::spawn_future(runtime.executor(), std::move(operation)).get();
    };
    const User u{"u", "u@example.com", "token"};
    // Not followed by `get()`: the creation has to stay in flight while the deletion is tried.
    auto creating = platform::async::spawn_future(runtime.executor(),
                                                  server::create_follower(hub, services, leader(), u, request()));
    // Without this wait the deletion could run before the creation has begun, and find no follower
    // instead of one being made.
    ASSERT_TRUE(events.wait([&] { return building.load(); }));
    // Another address and token of the same user: the creation under way is matched by the id,
    // which is also all the answer quotes.
    auto during = run(server::delete_follower(hub, User{"u", "other@example.com", "another token"}));
    ASSERT_FALSE(during);
    EXPECT_EQ(during.error().status, 503);
    EXPECT_EQ(during.error().message, "A follower with id u is being created: try again later");
    // Fired only after the 503 was received, so that answer cannot have come from waiting for the
    // creation to end.
    release.fire();
    ASSERT_TRUE(creating.get()) << "the deletion cut the creation short";
    auto after = run(server::delete_follower(hub, u));
    ASSERT_TRUE(after) << after.error().message;
    // Waited for and not compared at once, since the deletion's answer does not have to wait for
    // `close()`. The predicate runs under the events' mutex, which guards `ended`.
    ASSERT_TRUE(events.wait([&] { return follower->ended == 1; }));
    EXPECT_EQ(run(hub->size()), 0u);
}

// The leader's run trades on an account of its own: a follower there would place every leader order twice on it.
TEST(CreateFollower, RefusesTheLeadersOwnAccountAndTakesAnother) {
    Events events;  // outlives the runtime, whose tasks report to it
    platform::async::Runtime runtime(2);
    auto [tx, rx] = platform::async::broadcast<runtime::LeaderEvent>(4);
    // The hub is given the account derived from these keys. The key is the part that matters
    // below, where a user's key is built from the user's id.
    const auto leader_keys = ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet, "leader-key", "s");
    auto hub =
        std::make_shared<server::Hub>(runtime.executor(), std::move(rx),
                                      server::HubSettings{.leader_account = zq_core::domain::account_of(leader_keys)});
    server::FollowerServices services;
    std::atomic<int> built{0};
    // The key is the id followed by "-key": user "leader" gets "leader-key", the same key as the
    // run's own, and user "other" gets "other-key", another account.
    services.credentials = [](const User& user,
                              std::string) -> Awaitable<std::expected<ExchangeCredentials, FollowerFailure>> {
        co_return ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet, user.id + "-key", "s");
    };
    services.build = [&events, &built](ExchangeCredentials, records::LiveStrategyParams, server::Params)
        -> Awaitable<std::expected<std::shared_ptr<server::Follower>, FollowerFailure>> {
        ++built;
        co_return std::make_shared<FakeFollower>(events);
    };
    // The id decides the account through the credentials above, so a call names nothing else.
    auto create = [&](std::string id) {
        const User user{id, id + "@example.com", "token"};
        return platform::async::spawn_future(runtime.executor(),
                                             server::create_follower(hub, services, leader(), user, request()))
            .get();
    };
    // Covers both creations below, the refused one and the accepted one.
    platform::log::ScopedCapture capture;
    auto own = create("leader");
    ASSERT_FALSE(own);
    EXPECT_EQ(own.error().status, 400);
    EXPECT_EQ(own.error().message, "The exchange account of this secret is the leader's own");
    // The refusal comes before any trader is built on the leader's account.
    EXPECT_EQ(built.load(), 0);
    ASSERT_TRUE(create("other")) << "another account is followed";
    // Exactly one build in the whole test, and it belongs to the accepted user.
    EXPECT_EQ(built.load(), 1);
    EXPECT_EQ(platform::async::spawn_future(runtime.executor(), hub->size()).get(), 1u);
    EXPECT_FALSE(capture.sink().logged({.contains = "leader-key"})) << "the account is never shown";
}

}  // namespace
}  // namespace server_create_test
