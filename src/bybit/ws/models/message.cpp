#include "bybit/ws/models/message.h"

#include "platform/json/debug.h"
#include "platform/json/read.h"
#include "platform/json/value.h"

namespace bybit::ws::models {

namespace json = platform::json;

namespace {

std::size_t count_key(json::ValueRef object, std::string_view key) {
    std::size_t count = 0;
    for (json::ValueRef member : object) count += member.key() == key ? 1 : 0;
    return count;
}

// The document as T when it carries T's tag exactly once and reads as T.
template <class T>
bool read_tagged(json::ValueRef root, std::string_view tag, Message& out) {
    if (count_key(root, tag) != 1) return false;
    auto read = json::from_value<T>(root);
    if (!read) return false;
    out = std::move(*read);
    return true;
}

}  // namespace

std::string_view as_str(Topic topic) {
    switch (topic) {
        case Topic::Order: return "order";
        case Topic::OrderSpot: return "order.spot";
        case Topic::OrderLinear: return "order.linear";
        case Topic::OrderInverse: return "order.inverse";
        case Topic::OrderOption: return "order.option";
        case Topic::Execution: return "execution";
        case Topic::ExecutionSpot: return "execution.spot";
        case Topic::ExecutionLinear: return "execution.linear";
        case Topic::ExecutionInverse: return "execution.inverse";
        case Topic::ExecutionOption: return "execution.option";
    }
    return "order";
}

std::expected<Message, json::Error> parse_message(std::string_view payload) {
    auto document = json::parse(payload);
    if (!document) return std::unexpected(std::move(document.error()));
    const json::ValueRef root = document->root();
    Message message;
    if (root.is_object() &&
        (read_tagged<Operation>(root, "op", message) || read_tagged<Response>(root, "topic", message))) {
        return message;
    }
    return std::unexpected(json::Error::untagged_no_match("Message"));
}

// Why a document that carries a tag is no Operation or Response: the record reader's own text (member and
// value), for diagnosing a value the exchange has started to send.
std::string rejection_reason(std::string_view payload) {
    auto document = json::parse(payload);
    if (!document) return document.error().display();
    const json::ValueRef root = document->root();
    if (!root.is_object()) return "not a JSON object";
    if (count_key(root, "op") == 1) {
        auto read = json::from_document<Operation>(*document);
        if (!read) return read.error().display();
    }
    if (count_key(root, "topic") == 1) {
        auto read = json::from_document<Response>(*document);
        if (!read) return read.error().display();
    }
    return "neither one \"op\" nor one \"topic\" key";
}

std::string operation_text(const Operation& operation) { return platform::text::debug(operation); }

}  // namespace bybit::ws::models
