#include "ri_vevizidav/bybit/models/stream_message.h"

#include "platform/json/debug.h"
#include "platform/json/read.h"
#include "platform/json/value.h"

namespace ri_vevizidav::bybit::models {

namespace json = platform::json;

namespace {

std::size_t count_key(json::ValueRef object, std::string_view key) {
    std::size_t count = 0;
    for (json::ValueRef member : object) count += member.key() == key ? 1 : 0;
    return count;
}

// The document as T when it carries T's tag exactly once and reads as T.
template <class T>
bool read_tagged(json::ValueRef root, std::string_view tag, StreamMessage& out) {
    if (count_key(root, tag) != 1) return false;
    auto read = json::from_value<T>(root);
    if (!read) return false;
    out = std::move(*read);
    return true;
}

}  // namespace

std::expected<StreamMessage, json::Error> parse_stream_message(std::string_view payload) {
    auto document = json::parse(payload);
    if (!document) return std::unexpected(std::move(document.error()));
    const json::ValueRef root = document->root();
    StreamMessage message;
    if (root.is_object() &&
        (read_tagged<Operation>(root, "op", message) || read_tagged<StreamPush>(root, "topic", message))) {
        return message;
    }
    return std::unexpected(json::Error::untagged_no_match("Message"));
}

// Why a document that carries a tag is no Operation or push: the record reader's own text (member and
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
        auto read = json::from_document<StreamPush>(*document);
        if (!read) return read.error().display();
    }
    return "neither one \"op\" nor one \"topic\" key";
}

std::string operation_text(const Operation& operation) { return platform::text::debug(operation); }

}  // namespace ri_vevizidav::bybit::models
