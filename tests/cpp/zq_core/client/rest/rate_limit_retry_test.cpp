// A request refused for the exchange's rate limit is sent again only once the limit allows it: after the reset the
// exchange names, never sooner than the shortest wait, else after the retry's own wait, doubling; what the
// exchange answered last is returned.

#include "zq_core/client/rest/rate_limit_retry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <expected>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "support/run_coroutine.h"

namespace zq_core::client::rest {
namespace rate_limit_retry_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Answer = std::expected<std::string, RestClientError>;

RestClientError rate_limited(std::optional<std::chrono::nanoseconds> reset) {
    return domain::ExchangeError::rate_limit(reset);
}

// An exchange that gives its scripted answers in turn, noting when each request came.
struct ScriptedAsk {
    std::deque<Answer> answers;
    std::vector<Clock::time_point> sent;

    platform::async::Awaitable<Answer> operator()() {
        sent.push_back(Clock::now());
        Answer answer = std::move(answers.front());
        answers.pop_front();
        co_return answer;
    }
};

struct Retried {
    Answer answer;
    std::vector<RateLimitWait> told;
};

Retried retried(ScriptedAsk& exchange, RateLimitRetry retry = {}) {
    std::vector<RateLimitWait> told;
    auto answer = support::run_to_result([&] {
        return retry_rate_limited([&] { return exchange(); }, retry,
                                  [&](const RateLimitWait& wait) { told.push_back(wait); });
    });
    return {std::move(answer), std::move(told)};
}

std::chrono::milliseconds apart(const std::vector<Clock::time_point>& sent, std::size_t second) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(sent[second] - sent[second - 1]);
}

TEST(RateLimitRetry, ARefusedRequestIsSentAgainOnlyAfterTheResetTheExchangeNamed) {
    ScriptedAsk exchange;
    exchange.answers = {std::unexpected(rate_limited(200ms)), std::unexpected(rate_limited(0ns)), Answer("placed")};
    const auto [answer, told] = retried(exchange);

    ASSERT_TRUE(answer.has_value()) << answer.error().to_string();
    EXPECT_EQ(*answer, "placed");
    ASSERT_EQ(exchange.sent.size(), 3u);
    EXPECT_GE(apart(exchange.sent, 1), 200ms)
        << "sent again " << apart(exchange.sent, 1).count() << " ms after a refusal that named a reset 200 ms away: "
        << "a request refused for the rate limit waits for the reset the exchange named";
    EXPECT_GE(apart(exchange.sent, 2), kShortestRateLimitWait)
        << "sent again " << apart(exchange.sent, 2).count() << " ms after a refusal whose reset had passed: a "
        << "request refused for the rate limit waits the shortest wait at least";
    EXPECT_EQ(told, (std::vector<RateLimitWait>{{200ms, 200ms, 1}, {kShortestRateLimitWait, 0ns, 2}}));
}

TEST(RateLimitRetry, WithoutAResetTheWaitDoublesAndTheLastRefusalIsReturned) {
    ScriptedAsk exchange;
    exchange.answers = {std::unexpected(rate_limited(std::nullopt)), std::unexpected(rate_limited(std::nullopt)),
                        std::unexpected(rate_limited(std::nullopt))};
    const auto [answer, told] = retried(exchange, RateLimitRetry{.first_wait = 60ms, .retries = 2});

    ASSERT_FALSE(answer.has_value());
    EXPECT_TRUE(rate_limit_of(answer.error()).has_value()) << answer.error().to_string();
    ASSERT_EQ(exchange.sent.size(), 3u);
    EXPECT_GE(apart(exchange.sent, 1), 60ms) << "the retry's first wait, the exchange naming no reset";
    EXPECT_GE(apart(exchange.sent, 2), 120ms) << "the retry's wait, doubled";
    EXPECT_EQ(told, (std::vector<RateLimitWait>{{60ms, std::nullopt, 1}, {120ms, std::nullopt, 2}}));
}

// Another refusal is returned at once; the exchange's own internal error too, unless the retry is asked to send it
// again, after its own wait.
TEST(RateLimitRetry, AnotherRefusalIsReturnedAtOnce) {
    const auto refusal = [](domain::ExchangeErrorKind kind) {
        return Answer(std::unexpected(RestClientError(domain::ExchangeError::make(kind, "refused", 10016))));
    };
    ScriptedAsk exchange;
    exchange.answers = {refusal(domain::ExchangeErrorKind::InvalidOrder),
                        refusal(domain::ExchangeErrorKind::ServiceUnavailable)};
    EXPECT_FALSE(retried(exchange).answer.has_value());
    const auto [answer, told] = retried(exchange);
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(exchange.sent.size(), 2u);
    EXPECT_TRUE(told.empty());

    exchange.answers = {refusal(domain::ExchangeErrorKind::ServiceUnavailable), Answer("cancelled")};
    const auto passed = retried(exchange, RateLimitRetry{.first_wait = 60ms, .passing_errors = true});
    EXPECT_EQ(passed.answer.value_or(""), "cancelled");
    ASSERT_EQ(exchange.sent.size(), 4u);
    EXPECT_GE(apart(exchange.sent, 3), 60ms);
    EXPECT_EQ(passed.told, (std::vector<RateLimitWait>{{60ms, std::nullopt, 1, false}}));
}

// With `every_refusal` (a read whose caller cannot go on without it) any refusal of the exchange's is sent again on the
// rate limit's schedule, a failed send too; an answer that did not read is not, nor one that may have been carried out.
TEST(RateLimitRetry, EveryRefusalIsSentAgainWhenAskedAnAnswerThatDidNotReadIsNot) {
    const auto refusal = [](domain::ExchangeErrorKind kind) {
        return Answer(std::unexpected(RestClientError(domain::ExchangeError::make(kind, "refused", 10002))));
    };
    const RateLimitRetry every{.first_wait = 60ms, .passing_errors = true, .every_refusal = true};
    ScriptedAsk exchange;
    exchange.answers = {refusal(domain::ExchangeErrorKind::Authentication), refusal(domain::ExchangeErrorKind::Send),
                        Answer("listed")};
    const auto passed = retried(exchange, every);
    EXPECT_EQ(passed.answer.value_or(""), "listed");
    ASSERT_EQ(exchange.sent.size(), 3u);
    EXPECT_GE(apart(exchange.sent, 1), 60ms);
    EXPECT_GE(apart(exchange.sent, 2), 120ms);
    EXPECT_EQ(passed.told,
              (std::vector<RateLimitWait>{{60ms, std::nullopt, 1, false}, {120ms, std::nullopt, 2, false}}));

    for (Answer unread :
         {refusal(domain::ExchangeErrorKind::ParsingError), refusal(domain::ExchangeErrorKind::MaybeSent),
          Answer(std::unexpected(RestClientError(platform::json::Error("expected value"))))}) {
        exchange.sent.clear();
        exchange.answers = {std::move(unread)};
        EXPECT_FALSE(retried(exchange, every).answer.has_value());
        EXPECT_EQ(exchange.sent.size(), 1u);
    }
}

// The line of a refused request says how long it waits and why that long.
TEST(RateLimitRetry, TheWaitSaysWhatSetIt) {
    const std::vector<std::pair<RateLimitWait, std::string>> cases{
        {{200ms, 200ms, 1}, "200ms, at the limit's reset the exchange named"},
        {{50ms, 0ns, 1}, "50ms, the shortest wait (the reset the exchange named had passed)"},
        {{50ms, -3ms, 1}, "50ms, the shortest wait (the reset the exchange named had passed)"},
        {{50ms, 3ms, 1}, "50ms, the shortest wait (the exchange named a reset 3ms away)"},
        {{60s, 5min, 1}, "60s, the longest wait (the exchange named a reset 300s away)"},
        {{2s, std::nullopt, 2}, "2s (the exchange named no reset)"},
        {{60s, std::nullopt, 6}, "60s, the longest wait (the exchange named no reset)"},
        {{2s, std::nullopt, 2, false}, "2s"},  // after the exchange's own error
    };
    for (const auto& [wait, text] : cases) EXPECT_EQ(wait_text(wait), text);
}

}  // namespace
}  // namespace rate_limit_retry_test
}  // namespace zq_core::client::rest
