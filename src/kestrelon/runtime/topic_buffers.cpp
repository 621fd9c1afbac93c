#include "kestrelon/runtime/topic_buffers.h"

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
        for (const auto& topic : *topics) shared->buffers.try_emplace(buffer_key(topic), capacity);
    }
    return shared;
}

std::optional<History> history_of(const utils::RingBuffers& buffers, const std::string& key) {
    const auto found = buffers.find(key);
    if (found == buffers.end()) return std::nullopt;
    History history;
    history.emplace(key, std::vector<utils::DataRow>(found->second.begin(), found->second.end()));
    return history;
}

}  // namespace kestrelon::runtime
