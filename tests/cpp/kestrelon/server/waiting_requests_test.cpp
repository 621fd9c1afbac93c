// A follower's requests waiting to be sent again: each comes out once it is due, oldest due first, a later request on
// the same order takes the place of one waiting (or due and not sent yet), and the follower's leaving drops every one,
// telling each why, and cuts short every wait inside a request.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/server/waiting_requests.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"

namespace server_waiting_requests_test {
namespace {

using kestrelon::server::Departure;
using kestrelon::server::WaitingRequest;
using kestrelon::server::WaitingRequests;
using platform::async::Awaitable;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class WaitingRequestsTest : public ::testing::Test {
protected:
    template <class T>
    T run(Awaitable<T> operation) {
        return platform::async::spawn_future(runtime_.executor(), std::move(operation)).get();
    }

    // A request on `key` due `in` from now, which notes its key in `sent` when sent and its departure in `dropped`.
    WaitingRequest request(std::string key, Clock::duration in) {
        WaitingRequest made;
        made.key = key;
        made.due = Clock::now() + in;
        made.again = [this, key]() -> Awaitable<void> {
            sent.push_back(key);
            co_return;
        };
        made.dropped = [this, key](Departure departure) { dropped.emplace_back(key, departure); };
        return made;
    }

    // What falls due next, sent in turn; the keys taken out.
    std::vector<std::string> send_next_due() {
        return run([](WaitingRequests& waiting) -> Awaitable<std::vector<std::string>> {
            std::vector<std::string> keys;
            auto due = co_await waiting.next_due();
            if (!due) co_return keys;
            for (WaitingRequest& request : *due) {
                keys.push_back(request.key);
                co_await waiting.carry_out(std::move(request));
            }
            co_return keys;
        }(waiting));
    }

    platform::async::Runtime runtime_{1};
    WaitingRequests waiting;
    std::vector<std::string> sent;
    std::vector<std::pair<std::string, Departure>> dropped;
};

TEST_F(WaitingRequestsTest, EachIsSentOnceDueOldestDueFirstAndALaterRequestOnItsOrderTakesItsPlace) {
    waiting.wait(request("order b", milliseconds(60)));
    waiting.wait(request("order a", milliseconds(30)));
    waiting.wait(request("order c", milliseconds(90)));
    waiting.begin("order c");  // a new change of order c: the one waiting gives way
    const auto start = Clock::now();
    EXPECT_EQ(send_next_due(), std::vector<std::string>{"order a"});
    EXPECT_GE(Clock::now() - start, milliseconds(25));
    EXPECT_EQ(send_next_due(), std::vector<std::string>{"order b"});
    EXPECT_EQ(sent, (std::vector<std::string>{"order a", "order b"}));
    EXPECT_EQ(waiting.size(), 0u);

    // One due and taken out, whose order has a new change before it is sent: not sent.
    waiting.wait(request("order d", milliseconds(0)));
    auto due = run(waiting.next_due());
    ASSERT_TRUE(due);
    ASSERT_EQ(due->size(), 1u);
    waiting.begin("order d");
    run(waiting.carry_out(std::move(due->front())));
    EXPECT_EQ(sent, (std::vector<std::string>{"order a", "order b"}));
    EXPECT_TRUE(dropped.empty());
}

TEST_F(WaitingRequestsTest, TheFollowersLeavingDropsEveryRequestWaitingAndCutsEveryWaitShort) {
    waiting.wait(request("order a", std::chrono::minutes(1)));
    waiting.wait(request("order b", std::chrono::minutes(1)));
    // A wait inside a request, begun before the leaving.
    auto waited = platform::async::spawn_future(
        runtime_.executor(), kestrelon::server::wait_to_send_again(std::chrono::minutes(1), waiting.left()));
    waiting.give_up(Departure::Deleted);
    EXPECT_FALSE(waited.get());
    EXPECT_EQ(dropped, (std::vector<std::pair<std::string, Departure>>{{"order a", Departure::Deleted},
                                                                       {"order b", Departure::Deleted}}));
    EXPECT_FALSE(run(waiting.next_due()));
    // One made to wait after the leaving is dropped at once; the run's end cuts short what the follower still sends.
    waiting.wait(request("order c", milliseconds(0)));
    EXPECT_EQ(dropped.back(), (std::pair<std::string, Departure>{"order c", Departure::Deleted}));
    EXPECT_FALSE(waiting.run_ended().stop_requested());
    waiting.end_run();
    EXPECT_TRUE(waiting.run_ended().stop_requested());
    EXPECT_FALSE(run(kestrelon::server::wait_to_send_again(std::chrono::minutes(1), waiting.run_ended())));
    EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace server_waiting_requests_test
