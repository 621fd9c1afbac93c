// A tick topic's span read page by page from services of every kind: one that pages by time, one that answers a
// single tick a request, one that ignores the time asked for, one with several trades in a millisecond, and a request
// that fails. Every tick of the span is read once, or the run fails saying why and what to do.

#include "kestrelon/runtime/backtest_history.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/datasource/errors.h"
#include "kestrelon/runtime/replay_order.h"
#include "kestrelon/runtime/topic_buffers.h"
#include "kestrelon/support/run.h"
#include "platform/log/capture_sink.h"
#include "platform/text/float.h"
#include "zq_core/domain/general_error.h"

namespace kestrelon::runtime {
namespace backtest_history_test {
namespace {

using kestrelon::testing::run;
using ::testing::HasSubstr;
using zq_core::domain::GeneralError;

constexpr std::uint64_t kStart = 1'704'067'200'000;  // 2024-01-01T00:00:00Z
constexpr std::uint64_t kSecond = 1'000;
const std::string kTicks = "candles-tick-BTC/USDT-bybit_linear|Normalized";

platform::text::UtcTime at(std::uint64_t ms) {
    return platform::text::UtcTime(std::chrono::milliseconds(static_cast<std::int64_t>(ms)));
}

// A trade at `ms`, of one price.
utils::DataRow trade(std::uint64_t ms, double price, double volume = 1) {
    const std::string p = platform::text::float_display(price);
    return {{"start", std::to_string(ms)},
            {"open", p},
            {"high", p},
            {"low", p},
            {"close", p},
            {"volume", platform::text::float_display(volume)}};
}

// The WARN lines logged, in order.
std::vector<std::string> warnings(platform::log::ScopedCapture& capture) {
    std::vector<std::string> out;
    for (const auto& event : capture->matching({.level = platform::log::Level::Warn})) out.push_back(event.message);
    return out;
}

// The WARN line of `count` ticks at `edges` of the pages' edges identical to another of their millisecond, `first` of
// them at the earliest, `earliest`.
std::string repeated_at_edges(int count, int edges, const std::string& earliest, int first) {
    return "[Runtime] The history of candles-tick-BTC/USDT-bybit_linear repeats " + std::to_string(count) +
           " ticks whole at " + std::to_string(edges) + " of its pages' edges (the earliest at " + earliest + ": " +
           std::to_string(first) +
           "): each is identical to another tick of its millisecond, as a tick a paging or merging service sent "
           "twice is, or two equal trades of one millisecond; each is replayed as a trade of its own";
}

// A service of a tick topic's trades (oldest first), answering a request with the `count` latest that happened by the
// time it names, at most `largest_answer` of them; `ignores_end`: the latest of all, as one that does not page by
// time; `repeats_newest`: its answer's newest tick twice, as a service that merges its pages may; `failure`: the
// request (1 the first) answered with that error.
class TickService final : public MarketDataSource {
public:
    std::vector<utils::DataRow> ticks;
    std::size_t largest_answer = SIZE_MAX;
    bool ignores_end = false;
    bool repeats_newest = false;
    std::optional<std::pair<std::size_t, GeneralError>> failure;
    std::size_t requests = 0;

    Awaitable<std::expected<HistoricalData, MarketDataError>> fetch_historical_candles(
        std::vector<std::string> topics, std::uint64_t count, std::optional<platform::text::UtcTime> up_to, std::string,
        std::string, std::shared_ptr<datasource::HistoryRowCheck>) override {
        ++requests;
        if (failure && failure->first == requests) co_return std::unexpected(failure->second);
        std::vector<utils::DataRow> held;
        for (const auto& row : ticks) {
            if (ignores_end || !up_to || at(*start_of(row)) <= *up_to) held.push_back(row);
        }
        const std::size_t answer = std::min<std::size_t>({count, largest_answer, held.size()});
        held.erase(held.begin(), held.end() - static_cast<std::ptrdiff_t>(answer));
        if (repeats_newest && !held.empty()) held.push_back(held.back());
        HistoricalData out;
        out.emplace(topics.front(), std::move(held));
        co_return out;
    }
    Awaitable<std::expected<HistoricalData, MarketDataError>> fetch_historical_data(
        std::vector<std::string>, std::string, std::string, std::shared_ptr<datasource::HistoryRowCheck>) override {
        co_return HistoricalData{};
    }
    Awaitable<std::expected<std::unique_ptr<MarketDataStream>, MarketDataError>> connect_stream(
        std::string, std::string, std::vector<std::string>) override {
        co_return std::unexpected(GeneralError("no stream"));
    }
};

// The ticks a backtest from `kStart` over `minutes` reads of the service.
std::expected<std::vector<utils::DataRow>, RuntimeError> span_of(std::shared_ptr<TickService> service,
                                                                 std::uint64_t minutes) {
    records::BacktestStrategyParams params;
    params.candle_topics = {kTicks};
    params.start_date = at(kStart);
    params.end_date = at(kStart + minutes * 60 * kSecond);
    DataLoopContext context;
    context.market_data = service;
    context.topic_buffers = make_topic_buffers(params.candle_topics, {}, 1);
    auto fetched = run(fetch_backtest_data(context, params));
    if (!fetched) return std::unexpected(fetched.error());
    return fetched->span.at(kTicks);
}

// 140 trades, one every 4 seconds from 00:00:04 to 00:09:20, and eleven before the start.
std::vector<utils::DataRow> steady_ticks() {
    std::vector<utils::DataRow> ticks;
    for (std::uint64_t i = 0; i < 151; ++i) {
        ticks.push_back(trade(kStart - 40 * kSecond + i * 4 * kSecond, 100 + static_cast<double>(i)));
    }
    return ticks;
}

std::vector<utils::DataRow> in_span(const std::vector<utils::DataRow>& ticks) {
    std::vector<utils::DataRow> out;
    for (const auto& row : ticks) {
        if (*start_of(row) > kStart) out.push_back(row);
    }
    return out;
}

// However many ticks it answers a request, a service that pages by time is read whole: one a request included, each
// page after the one that only repeats the tick it ended at.
TEST(TickSpan, IsReadWholeFromAServiceThatAnswersFewerThanItIsAskedFor) {
    for (const std::size_t largest : {SIZE_MAX, std::size_t{7}, std::size_t{1}}) {
        SCOPED_TRACE("at most " + std::to_string(largest) + " a request");
        auto service = std::make_shared<TickService>();
        service->ticks = steady_ticks();
        service->largest_answer = largest;
        const auto span = span_of(service, 10);
        ASSERT_TRUE(span) << span.error().message();
        EXPECT_EQ(span->size(), 140u);
        EXPECT_EQ(*span, in_span(service->ticks));
    }
}

// Several trades in one millisecond are each replayed, in the order served, those of a page's boundary that the
// next page holds again read once, equal ones included. A service that answers fewer ticks a request than that
// millisecond holds cannot show the others: what it answered is replayed, and a WARN line says so.
TEST(TickSpan, TradesOfOneMillisecondAreEachReadOnceAcrossPages) {
    const std::uint64_t busy = kStart + 60 * kSecond;
    std::vector<utils::DataRow> ticks{trade(kStart - kSecond, 1630)};
    for (std::uint64_t i = 0; i < 4; ++i) ticks.push_back(trade(busy, 1631 + static_cast<double>(i % 2)));
    for (std::uint64_t i = 1; i <= 8; ++i) ticks.push_back(trade(busy + i * 30 * kSecond, 1640));
    {
        // The first page, of 10, holds the millisecond's last two trades. Equal trades of the millisecond two pages
        // share cannot be told from a tick sent twice: kept, and said.
        platform::log::ScopedCapture capture;
        auto service = std::make_shared<TickService>();
        service->ticks = ticks;
        const auto span = span_of(service, 10);
        ASSERT_TRUE(span) << span.error().message();
        EXPECT_EQ(*span, in_span(ticks));
        EXPECT_EQ(warnings(capture), std::vector{repeated_at_edges(2, 1, "2024-01-01T00:01:00Z", 2)})
            << capture->report();
    }
    platform::log::ScopedCapture capture;
    auto service = std::make_shared<TickService>();
    service->ticks = ticks;
    service->largest_answer = 1;
    const auto span = span_of(service, 10);
    ASSERT_TRUE(span) << span.error().message();
    std::vector<utils::DataRow> answered = in_span(ticks);
    answered.erase(answered.begin(), answered.begin() + 3);  // the busy millisecond's latest alone
    EXPECT_EQ(*span, answered);
    EXPECT_TRUE(capture->logged(
        {.level = platform::log::Level::Warn,
         .message = "[Runtime] The service answers the ticks of candles-tick-BTC/USDT-bybit_linear at most 1 a "
                    "request, fewer than asked for: 9 of the milliseconds its pages ended at may hold more trades "
                    "than it answered, which cannot be asked for by time, and the backtest replays only those it "
                    "answered"}))
        << capture->report();
}

// A service that repeats a tick whole at the edge of each page it answers: each copy is replayed as a trade (two equal
// trades of one millisecond happen), and a WARN line says how many of the span's ticks at the pages' edges are
// identical to another of their millisecond, naming the topic.
TEST(TickSpan, TicksRepeatedWholeAtPageEdgesAreKeptAndSaid) {
    platform::log::ScopedCapture capture;
    auto service = std::make_shared<TickService>();
    service->ticks = steady_ticks();
    service->largest_answer = 30;
    service->repeats_newest = true;
    const auto span = span_of(service, 10);
    ASSERT_TRUE(span) << span.error().message();
    // Each of the 140 trades, and the 6 copies of the newest of each page that the pages after it do not hold.
    EXPECT_EQ(span->size(), 146u);
    for (const auto& tick : in_span(service->ticks)) EXPECT_NE(std::ranges::find(*span, tick), span->end());
    EXPECT_EQ(warnings(capture), std::vector{repeated_at_edges(6, 6, "2024-01-01T00:01:00Z", 1)}) << capture->report();
}

// A service that answers ticks after the time asked for does not page by time: refused from its first answer, naming
// the backtest's end it was asked for.
TEST(TickSpan, AServiceThatDoesNotPageByTimeIsRefusedFromItsFirstAnswer) {
    auto service = std::make_shared<TickService>();
    service->ticks = steady_ticks();
    service->ticks.push_back(trade(kStart + 20 * 60 * kSecond, 99));
    service->ignores_end = true;
    const auto span = span_of(service, 10);
    ASSERT_FALSE(span);
    EXPECT_EQ(span.error().message(),
              "The history of candles-tick-BTC/USDT-bybit_linear cannot be read whole: asked for its ticks up to "
              "2024-01-01T00:10:00Z (the backtest's end), the service answered one of 2024-01-01T00:20:00Z (it does "
              "not page a tick topic by time), so the ticks of the span cannot be asked for; a tick topic is replayed "
              "whole or not at all");
    EXPECT_EQ(service->requests, 1u);
}

// A request that fails names the topic, the page's window, what was read before it and whether trying again may help.
TEST(TickSpan, AFailedPageNamesItsWindowAndWhetherTryingAgainMayHelp) {
    struct Case {
        std::size_t request;
        GeneralError error;
        std::string said;
    };
    const std::vector<Case> cases{
        {1, GeneralError::wrap(datasource::DatasourceError{"Unauthorized"}, R"(DatasourceError { _error: "x" })"),
         "request 1 for the ticks of candles-tick-BTC/USDT-bybit_linear failed (the 10 latest up to "
         "2024-01-01T00:10:00Z, the backtest's end; nothing read before it): the service refused it: \"Unauthorized\"; "
         "trying again will not help while the service refuses it"},
        {2, GeneralError::wrap(datasource::HistoryStatusError{503, "http://127.0.0.1/h"}, "HTTP status 503"),
         "request 2 for the ticks of candles-tick-BTC/USDT-bybit_linear failed (the 71 latest up to "
         "2024-01-01T00:08:44Z; the requests before it read 10 ticks, from 2024-01-01T00:08:44Z to the backtest's "
         "end): HTTP status 503; trying again may help: the service could not answer then"},
        {2, GeneralError::wrap(datasource::HistoryStatusError{404, "http://127.0.0.1/h"}, "HTTP status 404"),
         "HTTP status 404; trying again will not help: the service refuses the request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        auto service = std::make_shared<TickService>();
        service->ticks = steady_ticks();
        service->largest_answer = 10;
        service->failure.emplace(c.request, c.error);
        const auto span = span_of(service, 10);
        ASSERT_FALSE(span);
        EXPECT_THAT(span.error().message(), HasSubstr(c.said));
        EXPECT_THAT(span.error().message(), ::testing::StartsWith("Failed to retrieve historical data: request "));
    }
}

}  // namespace
}  // namespace backtest_history_test
}  // namespace kestrelon::runtime
