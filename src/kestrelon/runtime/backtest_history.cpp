#include "kestrelon/runtime/backtest_history.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "kestrelon/datasource/errors.h"
#include "kestrelon/datasource/topic.h"
#include "kestrelon/runtime/history_failure.h"
#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/replay_order.h"
#include "platform/log/log.h"
#include "platform/net/http/http_error.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "platform/text/excerpt.h"

namespace kestrelon::runtime {

namespace {

using platform::text::debug_arg;
using zq_core::domain::Interval;

// The list of the one topic asked for, from a history answer.
std::expected<std::vector<utils::DataRow>, RuntimeError> rows_of(std::expected<HistoricalData, MarketDataError> fetched,
                                                                 const std::string& topic) {
    if (!fetched)
        return std::unexpected(RuntimeError("Failed to retrieve historical data: " + history_failure(fetched.error())));
    auto found = fetched->find(topic);
    if (found == fetched->end()) {
        return std::unexpected(RuntimeError("Failed to index returned data: Could not index returned data."));
    }
    return std::move(found->second);
}

// The one topic's rows of a history answer, checked by `checks` (history_checks.h), which the answer's rows went
// through as they were read.
RuntimeResult<CheckedHistory> checked_answer(std::expected<HistoricalData, MarketDataError> fetched,
                                             const std::string& topic, HistoryChecks& checks) {
    auto rows = rows_of(std::move(fetched), topic);
    if (!rows) return std::unexpected(std::move(rows.error()));
    return checks.result(topic, std::move(*rows));
}

// A topic's checked rows of the span, checked against the run's warm-up answer of the topic (`warm_up`), if any; what
// was left out is said at WARN.
std::expected<std::vector<utils::DataRow>, RuntimeError> span_rows(const std::string& topic, CheckedHistory checked,
                                                                   const std::vector<utils::DataRow>* warm_up) {
    if (warm_up) {
        if (auto compared = compare_with_warm_up(topic, checked.rows, *warm_up); !compared) {
            return std::unexpected(std::move(compared.error()));
        }
    }
    log_left_out(topic, checked, "the backtest's span", platform::log::Level::Warn);
    return std::move(checked.rows);
}

platform::text::UtcTime utc_time(std::uint64_t millis) {
    return platform::text::UtcTime(std::chrono::milliseconds(static_cast<std::int64_t>(millis)));
}

constexpr std::uint64_t kLargestTickPage = 1'000'000;

// The refusal of a tick topic whose request for its ticks up to `asked_to` (the backtest's end for the first) held one
// of `answered`, after it.
RuntimeError unpaged(const std::string& topic, std::uint64_t asked_to, std::uint64_t answered, bool first) {
    const std::string before = first ? "of the span" : "of the span before " + start_text(asked_to);
    return RuntimeError(fmt::format(
        "The history of {} cannot be read whole: asked for its ticks up to {}{}, the service answered one of {} (it "
        "does not page a tick topic by time), so the ticks {} cannot be asked for; a tick topic is replayed whole or "
        "not at all",
        shown_topic(topic), start_text(asked_to), first ? " (the backtest's end)" : "", start_text(answered), before));
}

// What failed in a request for a tick topic's page, and whether trying again may help: a refusal of the service's
// names its text; an answer that did not arrive, or a status of a service that could not answer then (408, 429, 5xx),
// may pass.
std::string page_failure(const MarketDataError& error) {
    namespace http = platform::net::http;
    if (error.find<datasource::DatasourceError>()) {
        return history_failure(error) + "; trying again will not help while the service refuses it";
    }
    if (const auto* status = error.find<datasource::HistoryStatusError>()) {
        const std::uint16_t code = status->status;
        const bool passing = code >= 500 || code == 429 || code == 408;
        return error.message() + (passing ? "; trying again may help: the service could not answer then"
                                          : "; trying again will not help: the service refuses the request");
    }
    if (const auto* transport = error.find<http::HttpError>()) {
        if (transport->kind() == http::HttpErrorKind::Builder) {
            return error.message() + "; trying again will not help: the request cannot be made";
        }
        return error.message() + "; trying again may help: the answer did not arrive whole";
    }
    return error.message() + "; trying again will not help: the service's answer cannot be read";
}

// The failure of request `request` for a tick topic's page: the `count` latest up to `up_to`, `have` ticks read before
// it, the oldest at `oldest`.
RuntimeError failed_page(const std::string& topic, std::size_t request, std::uint64_t count, std::uint64_t up_to,
                         std::uint64_t have, std::optional<std::uint64_t> oldest, const MarketDataError& error) {
    const std::string read = have == 0
                                 ? std::string("nothing read before it")
                                 : fmt::format("the requests before it read {} ticks, from {} to the backtest's end",
                                               have, start_text(oldest.value_or(up_to)));
    return RuntimeError(
        fmt::format("Failed to retrieve historical data: request {} for the ticks of {} failed (the {} "
                    "latest up to {}{}; {}): {}",
                    request, shown_topic(topic), count, start_text(up_to), request == 1 ? ", the backtest's end" : "",
                    read, page_failure(error)));
}

// Leaves out of `rows` (a page ending at and holding the millisecond `at`, oldest first) the ticks of that millisecond
// that the pages before held (`held`), one for each; false when some of those are not among them though the page
// holds that millisecond whole (`whole`), as a service answering its ticks otherwise from one request to the next.
bool leave_out_held(std::vector<utils::DataRow>& rows, const std::vector<utils::DataRow>& held, std::uint64_t at,
                    bool whole) {
    std::vector<bool> taken(held.size(), false);
    std::size_t left = held.size();
    auto row = rows.end();
    // The held ones are the newest of the millisecond, the page's last rows; of equal rows, one is held.
    while (row != rows.begin() && start_of(*std::prev(row)).value_or(0) == at) {
        --row;
        for (std::size_t i = held.size(); i-- > 0;) {
            if (!taken[i] && held[i] == *row) {
                taken[i] = true;
                --left;
                row = rows.erase(row);
                break;
            }
        }
    }
    return left == 0 || !whole;
}

// How many of the ticks of the millisecond `at` (those of `rows`, a page oldest first, and `held`, those the pages
// before held of it) are identical to an earlier one of them: a page that repeats a tick whole at its edge, or two
// equal trades of that millisecond, which cannot be told apart.
std::size_t identical_ticks(const std::vector<utils::DataRow>& rows, const std::vector<utils::DataRow>& held,
                            std::uint64_t at) {
    std::vector<const utils::DataRow*> seen;
    for (const auto& row : held) seen.push_back(&row);
    std::size_t identical = 0;
    for (const auto& row : rows) {
        if (start_of(row).value_or(0) != at) continue;
        if (std::ranges::any_of(seen, [&](const utils::DataRow* other) { return *other == row; })) ++identical;
        seen.push_back(&row);
    }
    return identical;
}

// A tick topic's span, read whole. The service answers the `count` latest ticks up to the time it is asked for (that
// millisecond included), which may be far fewer than the span holds: the span is asked for page by page, each page
// ending at the oldest tick of the ones before; the ticks of that millisecond those held are left out, one for each
// (several trades may share it), and a page holding only those is followed by one ending a millisecond before it (a
// service answering fewer ticks than asked, even one a request, is paged on), or, when the page was full, by a larger
// one. The span ends when a page reaches the start or no older tick comes. A page holding a tick after the time it
// ends at is of a service that does not page by time: the ticks before the first page cannot be asked for, and the
// topic is refused before anything is replayed, as a short replay of it would end as a success.
Awaitable<RuntimeResult<CheckedHistory>> tick_span(const DataLoopContext& context, const std::string& topic,
                                                   std::int64_t start_ms, std::int64_t end_ms) {
    CheckedHistory whole;
    std::vector<std::vector<utils::DataRow>> pages;  // newest first
    std::uint64_t have = 0;
    std::uint64_t before = static_cast<std::uint64_t>(std::max<std::int64_t>(end_ms, 0));
    std::optional<std::uint64_t> oldest;
    std::vector<utils::DataRow> boundary;  // the ticks held of the millisecond `oldest`
    const std::uint64_t span = static_cast<std::uint64_t>(std::max<std::int64_t>(end_ms - start_ms, 0));
    std::uint64_t count = std::clamp<std::uint64_t>((span + 59'999) / 60'000, 2, kLargestTickPage);
    const auto start = [](const utils::DataRow& row) { return start_of(row).value_or(0); };  // checked rows' read
    // A page that only repeated the millisecond it ended at, answering `repeated` ticks, and the next one asks before
    // it: when that one brings older ticks, the service answers fewer than it is asked for, and that millisecond may
    // hold more trades than it answered.
    std::optional<std::size_t> repeated;
    std::size_t capped_at = 0;
    std::size_t cut = 0;  // such milliseconds
    // By the milliseconds the pages begin and end at: how many of their ticks are identical to another of theirs.
    std::map<std::uint64_t, std::size_t> at_edges;
    for (std::size_t request = 1;; ++request) {
        std::vector<std::string> topics{topic};
        std::optional<platform::text::UtcTime> up_to = utc_time(before);
        const auto checks = std::make_shared<HistoryChecks>(context.price_ticks);
        auto fetching = context.market_data->fetch_historical_candles(std::move(topics), count, up_to, context.api_key,
                                                                      context.api_secret, checks);
        auto fetched = co_await std::move(fetching);
        if (!fetched) {
            co_return std::unexpected(failed_page(topic, request, count, before, have, oldest, fetched.error()));
        }
        auto page = checked_answer(std::move(fetched), topic, *checks);
        if (!page) co_return std::unexpected(std::move(page.error()));
        whole.open += page->open;
        auto& rows = page->rows;
        const std::size_t answered = rows.size();
        if (!rows.empty() && start(rows.back()) > before) {
            co_return std::unexpected(unpaged(topic, before, start(rows.back()), !oldest));
        }
        const bool repeats_boundary = oldest && before == *oldest;
        if (repeats_boundary) {
            // The page holds the millisecond whole when it holds older ticks too, or fewer than it asked for.
            const bool holds_it_whole = answered < count || (!rows.empty() && start(rows.front()) < *oldest);
            if (!leave_out_held(rows, boundary, *oldest, holds_it_whole)) {
                co_return std::unexpected(RuntimeError(fmt::format(
                    "The history of {} cannot be read whole: the service answered its ticks of {} otherwise from one "
                    "request to the next, so which of them the span holds cannot be told",
                    shown_topic(topic), start_text(*oldest))));
            }
            if (rows.empty() && !holds_it_whole) {
                // A full page of that millisecond's ticks: it may hold more than a page.
                if (count >= kLargestTickPage) {
                    co_return std::unexpected(RuntimeError(fmt::format(
                        "The history of {} cannot be read whole: its ticks of {} fill a page of {}, the largest asked "
                        "for, so the ticks before them cannot be asked for",
                        shown_topic(topic), start_text(*oldest), count)));
                }
                count = std::min(2 * count, kLargestTickPage);
                continue;
            }
        }
        if (rows.empty()) {
            // Nothing new up to the boundary: the ticks before its millisecond are asked for apart.
            if (repeats_boundary && *oldest > 0) {
                repeated = answered;
                before = *oldest - 1;
                continue;
            }
            break;  // the service holds no older tick
        }
        if (const auto answered_before = std::exchange(repeated, std::nullopt)) {
            capped_at = std::max(capped_at, *answered_before);
            ++cut;
        }
        const std::uint64_t first = start(rows.front());
        for (const std::uint64_t edge : {first, start(rows.back())}) {
            // The edge it shares with the page before holds that page's ticks of it too.
            static const std::vector<utils::DataRow> none;
            at_edges[edge] = identical_ticks(rows, repeats_boundary && edge == *oldest ? boundary : none, edge);
        }
        if (oldest && first == *oldest) {
            boundary.insert(boundary.begin(), rows.begin(), rows.end());
        } else {
            boundary.assign(rows.begin(), std::find_if(rows.begin(), rows.end(),
                                                       [&](const utils::DataRow& row) { return start(row) != first; }));
        }
        have += rows.size();
        pages.push_back(std::move(rows));
        oldest = first;
        before = first;
        if (start_ms >= 0 && first <= static_cast<std::uint64_t>(start_ms)) break;  // the span is covered
        count = next_tick_page(have, count, start_ms, static_cast<std::int64_t>(first), end_ms);
    }
    for (auto page = pages.rbegin(); page != pages.rend(); ++page) {
        whole.rows.insert(whole.rows.end(), std::make_move_iterator(page->begin()),
                          std::make_move_iterator(page->end()));
    }
    std::size_t identical = 0;
    std::size_t edges = 0;
    std::optional<std::pair<std::uint64_t, std::size_t>> first_edge;  // the earliest
    for (const auto& [at, count] : at_edges) {
        // Those before the span are its warm-up's concern: the replay has none of them.
        if (count == 0 || (start_ms >= 0 && at <= static_cast<std::uint64_t>(start_ms))) continue;
        identical += count;
        ++edges;
        if (!first_edge) first_edge = std::pair(at, count);
    }
    if (identical > 0) {
        KN_LOG_WARN(log_target,
                    "[Runtime] The history of {} repeats {} ticks whole at {} of its pages' edges (the earliest at "
                    "{}: {}): each is identical to another tick of its millisecond, as a tick a paging or merging "
                    "service sent twice is, or two equal trades of one millisecond; each is replayed as a trade of "
                    "its own",
                    shown_topic(topic), identical, edges, start_text(first_edge->first), first_edge->second);
    }
    if (cut > 0) {
        KN_LOG_WARN(log_target,
                    "[Runtime] The service answers the ticks of {} at most {} a request, fewer than asked for: {} of "
                    "the milliseconds its pages ended at may hold more trades than it answered, which cannot be asked "
                    "for by time, and the backtest replays only those it answered",
                    shown_topic(topic), capped_at, cut);
    }
    co_return whole;
}

// What the replay has of a candle topic: its rows in the span (oldest first, checked), of the candles the span
// [start_ms, end_ms) holds on their grid.
statistics::ReplayedCandles replayed_candles(const std::string& topic, Interval interval,
                                             const std::vector<utils::DataRow>& span, std::int64_t start_ms,
                                             std::int64_t end_ms) {
    statistics::ReplayedCandles replayed{shown_topic(topic), span.size(), std::nullopt, std::nullopt, std::nullopt};
    const auto covered = span_coverage(span, interval, start_ms, end_ms);
    if (!covered) return replayed;  // no row, or one the replay's order refuses
    replayed.in_span = covered->in_span;
    replayed.from = std::to_string(covered->first);
    replayed.to = std::to_string(candle_close(covered->last, interval));
    return replayed;
}

}  // namespace

std::uint64_t span_count(Interval interval, std::int64_t start_ms, std::int64_t end_ms) {
    if (end_ms <= start_ms) return 0;
    if (interval == Interval::OneMonth) {
        // Every month that closes after the start and by the end, the one the start falls in included.
        std::uint64_t count = 0;
        const auto end = static_cast<std::uint64_t>(end_ms);
        for (std::uint64_t at = zq_core::domain::candle_start(
                 static_cast<std::uint64_t>(std::max<std::int64_t>(start_ms, 0)), interval);
             candle_close(at, interval) <= end; at = candle_close(at, interval)) {
            ++count;
        }
        return count;
    }
    const auto span = static_cast<std::uint64_t>(end_ms - start_ms);
    const auto length =
        static_cast<std::uint64_t>(std::max<std::int64_t>(zq_core::domain::interval_length(interval).count(), 1));
    return span / length + (span % length > 0 ? 1 : 0);
}

std::uint64_t next_tick_page(std::uint64_t have, std::uint64_t asked, std::int64_t start_ms, std::int64_t oldest_ms,
                             std::int64_t end_ms) {
    const double covered = static_cast<double>(std::max<std::int64_t>(end_ms - oldest_ms, 0));
    const double left = static_cast<double>(std::max<std::int64_t>(oldest_ms - start_ms, 0));
    const double estimate =
        covered > 0 ? std::ceil(static_cast<double>(have) * left / covered) : 2.0 * static_cast<double>(asked);
    const double next = std::max(estimate + 2.0, static_cast<double>(asked));
    return static_cast<std::uint64_t>(std::clamp(next, 2.0, static_cast<double>(kLargestTickPage)));
}

Awaitable<std::expected<BacktestData, RuntimeError>> fetch_backtest_data(
    const DataLoopContext& context, const records::BacktestStrategyParams& params) {
    BacktestData data;
    const std::int64_t start_ms = epoch_millis(params.start_date);
    const std::int64_t end = epoch_millis(params.end_date);
    // A topic named twice in a list asks for the same rows twice: they are downloaded once (the replay order
    // gives each naming its own copy).
    std::set<std::string_view> fetched;
    for (const auto& topic : params.candle_topics) {
        if (!fetched.insert(topic).second) continue;
        auto interval = datasource::interval_from_topic(topic);
        if (!interval) co_return std::unexpected(RuntimeError(interval.error().message()));
        KN_LOG_INFO(log_target, "Retrieving for {}", debug_arg(topic));
        RuntimeResult<CheckedHistory> answer;
        if (*interval == Interval::Tick) {
            auto reading = tick_span(context, topic, start_ms, end);
            answer = co_await std::move(reading);
        } else {
            // Enough candles to cover the span: a series that misses some has fewer in it, and the answer then
            // reaches before the start.
            std::vector<std::string> topics{topic};
            std::optional<platform::text::UtcTime> up_to = params.end_date;
            const auto checks = std::make_shared<HistoryChecks>(context.price_ticks);
            auto fetching =
                context.market_data->fetch_historical_candles(std::move(topics), span_count(*interval, start_ms, end),
                                                              up_to, context.api_key, context.api_secret, checks);
            answer = checked_answer(co_await std::move(fetching), topic, *checks);
        }
        if (!answer) co_return std::unexpected(std::move(answer.error()));
        const auto& answers = context.topic_buffers->warm_up_answers;
        const auto warm_up = answers.find(topic);
        auto rows = span_rows(topic, std::move(*answer), warm_up == answers.end() ? nullptr : &warm_up->second);
        if (!rows) co_return std::unexpected(std::move(rows.error()));
        auto split = split_at_span(std::move(*rows), start_ms, end, topic);
        // A tick topic's last page reaches before the start by design.
        if (!split.before.empty() && *interval != Interval::Tick) {
            KN_LOG_INFO(log_target,
                        "[Runtime] Dropped {} candles of {} that start before the start of the backtest: the series "
                        "has fewer candles in the backtest's span than were asked for",
                        split.before.size(), debug_arg(topic));
        }
        // A closure, a wrong date or a symbol the service does not know: the run would end with an empty result. A
        // service that caps its answers, or misses a stretch, shortens it.
        if (split.span.empty()) {
            warn_empty_span(topic, params.start_date, params.end_date);
        } else {
            warn_short_span(topic, split.span, params.start_date, params.end_date);
        }
        data.candles.push_back(replayed_candles(topic, *interval, split.span, start_ms, end));
        data.span[topic] = std::move(split.span);
    }
    fetched.clear();
    for (const auto& topic : params.datasource_topics) {
        if (!fetched.insert(topic).second) continue;
        std::vector<std::string> topics{topic};
        const auto checks = std::make_shared<HistoryChecks>();
        auto fetching =
            context.market_data->fetch_historical_data(std::move(topics), context.api_key, context.api_secret, checks);
        auto answer = checked_answer(co_await std::move(fetching), topic, *checks);
        if (!answer) co_return std::unexpected(std::move(answer.error()));
        auto rows = span_rows(topic, std::move(*answer), nullptr);
        if (!rows) co_return std::unexpected(std::move(rows.error()));
        auto split = split_at_span(std::move(*rows), start_ms, end, topic);
        if (split.span.empty()) warn_empty_span(topic, params.start_date, params.end_date);
        data.span[topic] = std::move(split.span);
        data.warm_up[topic] = std::move(split.before);
    }
    KN_LOG_INFO(log_target, "[Runtime] Successfully retrieved backtest data");
    co_return data;
}

}  // namespace kestrelon::runtime
