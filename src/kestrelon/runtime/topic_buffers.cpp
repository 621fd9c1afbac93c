/*
 * Creates the row buffers a run shares and moves rows in and out of them, with `buffer_key`
 * mapping each topic to its buffer. `fill_warm_up` and `history_of` only look a key up: without a
 * buffer the first does nothing and the second gives none.
 */
#include "kestrelon/runtime/topic_buffers.h"

#include <algorithm>

#include "kestrelon/runtime/history_checks.h"
#include "kestrelon/runtime/replay_order.h"

namespace kestrelon::runtime {

std::string buffer_key(std::string_view topic) {
    const auto last = topic.rfind('|');
    if (last == std::string_view::npos) return {};
    return std::string(topic.substr(0, last));
}

bool is_candle_topic(std::string_view topic) { return topic.substr(0, topic.find('-')) == "candles"; }

SharedTopicBuffers make_topic_buffers(const std::vector<std::string>& candle_topics,
                                      const std::vector<std::string>& datasource_topics, std::size_t capacity) {
    auto shared = std::make_shared<TopicBuffers>();
    for (const auto* topics : {&candle_topics, &datasource_topics}) {
        // Topics that differ only in their last piece share one buffer: `try_emplace` keeps the
        // one already there.
        for (const auto& topic : *topics) shared->buffers.try_emplace(buffer_key(topic), capacity);
    }
    return shared;
}

void fill_warm_up(utils::RingBuffers& buffers, const std::string& topic, std::vector<utils::DataRow> rows,
                  std::size_t count) {
    const auto window = buffers.find(buffer_key(topic));
    if (window == buffers.end()) return;
    // A row without a start counts as 0, so it sorts to the front and is among the first skipped.
    std::ranges::stable_sort(rows, {}, [](const utils::DataRow& row) { return start_of(row).value_or(0); });
    // With 5 rows and a `count` of 3, rows 2 to 4 are pushed; with 2 rows the test avoids an
    // unsigned wrap.
    const std::size_t skipped = rows.size() > count ? rows.size() - count : 0;
    for (std::size_t i = skipped; i < rows.size(); ++i) window->second.push(std::move(rows[i]));
    warn_short_warm_up(topic, window->second, count);
}

std::optional<History> history_of(const utils::RingBuffers& buffers, const std::string& key) {
    const auto found = buffers.find(key);
    if (found == buffers.end()) return std::nullopt;
    History history;
    history.emplace(key, std::vector<utils::DataRow>(found->second.begin(), found->second.end()));
    return history;
}

}  // namespace kestrelon::runtime
