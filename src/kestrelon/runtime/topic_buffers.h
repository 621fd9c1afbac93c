#pragma once

// The per-topic row buffers of a run, shared between the warm-up of `start` and the data loop that feeds the
// strategy's data handlers. A topic's buffer is found by its buffer key: the topic without its last
// "|"-separated piece ("candles-1m-BTC/USDT-bybit_linear|Normalized" -> "candles-1m-BTC/USDT-bybit_linear").

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrelon/runtime/runtime_handler.h"
#include "kestrelon/utils/ring_buffer.h"
#include "platform/async/mutex.h"

namespace kestrelon::runtime {

// The topic split at every "|", the last piece dropped, the rest joined with "|" again; "" without any "|".
std::string buffer_key(std::string_view topic);

// Whether the topic's first "-"-separated piece is exactly "candles".
bool is_candle_topic(std::string_view topic);

struct TopicBuffers {
    platform::async::AsyncMutex mutex;  // guards `buffers`
    utils::RingBuffers buffers;         // buffer key -> the latest rows, oldest first
    // A backtest's candle topics: the warm-up answer's candles, checked, oldest first (those that close after the
    // start too), which the span's answer is compared with.
    std::map<std::string, std::vector<utils::DataRow>, std::less<>> warm_up_answers;
    // A live run's candle topics: the start of the warm-up answer's last candle, where its stream joins the history
    // (with `data_count` 0 the window holds none of it).
    std::map<std::string, std::uint64_t, std::less<>> warm_up_last;
};

using SharedTopicBuffers = std::shared_ptr<TopicBuffers>;

// One empty buffer of `capacity` rows per buffer key of the candle topics followed by the data topics.
SharedTopicBuffers make_topic_buffers(const std::vector<std::string>& candle_topics,
                                      const std::vector<std::string>& datasource_topics, std::size_t capacity);

// A topic's history before its first row is delivered, its warm-up: the latest `count` of `rows` (oldest first by
// start, those of one start as they came) fill its buffer without a handler call; a warm-up shorter than `count` is
// said at WARN.
void fill_warm_up(utils::RingBuffers& buffers, const std::string& topic, std::vector<utils::DataRow> rows,
                  std::size_t count);

// The history handed to a data handler: the key with a copy of its buffer's rows; none without a buffer.
std::optional<History> history_of(const utils::RingBuffers& buffers, const std::string& key);

}  // namespace kestrelon::runtime
