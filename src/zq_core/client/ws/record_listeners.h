#pragma once

// The listeners of a private client's topic whose pushes carry records, for every exchange: the exchange gives what
// differs (its topic's entries, how the head of a message tells the topic's pushes, where their records are, how one
// converts, the targets and texts of its market's row); the matching, the reading and the listening are these.
//
//     // topic_listener.cpp: the market's "positions" pushes, told by their head (the exchange's JSON record)
//     const auto matches = [&market](const PushHead& head) { return head.arg.topic == "positions"; };
//     return listen_records<PushHead>(client, {market.position_listener_target, "position", {entry}, matches},
//                                     &PositionPush::data, "instId", channel_capacity);
//     // unified_listener.cpp: each position converted against the table that lists its instrument
//     const auto convert = [&market](const Position& p, const SymbolInfoMap& symbols) { ... };
//     return unify_records<UnifiedPosition>(client, subscribe_positions(client),
//                                           {market.unified_position_target, "position", market.stream_ended,
//                                            Level::Error},
//                                           &PositionPush::data, &Position::inst_id, convert, channel_capacity);
//
// The raw listener is listen_topic's (topic_listener.h) on the client's connection under its id. A message whose head
// does not read as `Head`, or whose head `matches` refuses, is none of the topic's and is skipped without a line; a
// push of the topic is read by read_records (listen_records) or whole by read_push (listen_pushes), push_records.h,
// and `keeps` passes over the records (or the pushes) the exchange leaves out. The unified listener is unify's over
// the raw listener, each push's records converted by convert_records with the table that lists the record's
// instrument: the client's, or for an instrument listed since the stream opened, that of the market's list asked
// again (PrivateClient::symbols_listing), so that a record of a new instrument is read, or fails naming it.

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/async/executor.h"
#include "platform/json/partial_list.h"
#include "platform/json/read.h"
#include "platform/log/level.h"
#include "platform/net/ws/message.h"
#include "zq_core/client/rest/symbols_listing.h"
#include "zq_core/client/ws/push_records.h"
#include "zq_core/client/ws/told_order.h"
#include "zq_core/client/ws/topic_listener.h"
#include "zq_core/client/ws/ws_error.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/subscription_message.h"

namespace zq_core::client::ws {

// A topic of a private client's stream, and how its pushes are told from the rest by their head `Head` (the
// exchange's JSON record of what names a message's channel).
template <class Head>
struct TopicPushes {
    std::string_view log_target;
    std::string_view noun;  // what the lines call a record: "position"
    std::vector<domain::SubscriptionMessage> entries;
    // Whether a message whose head reads is one of the topic's pushes.
    std::function<bool(const Head&)> matches;
};

template <class Item>
using TopicListening = platform::async::Awaitable<std::expected<TopicReceiver<Item>, WsError>>;

// Whether `message` is one of the topic's pushes: its head reads and `matches` takes it.
template <class Head>
bool is_topic_push(const std::function<bool(const Head&)>& matches, const platform::net::ws::Message& message) {
    auto head = platform::json::from_str<Head>(message.payload);
    return head && matches(*head);
}

// The raw listener of the topic's pushes that keep at least one record of their list `records` (each record that
// `keeps` takes, all when it is empty), or that tell the whole list (`whole`: a snapshot, given even when it keeps
// none); a record that does not read is logged, named by its `name_key` member.
template <class Head, class Client, class Push, class Record>
TopicListening<Push> listen_records(const Client& client, TopicPushes<Head> topic,
                                    platform::json::PartialList<Record> Push::*records, std::string_view name_key,
                                    std::size_t capacity,
                                    std::type_identity_t<std::function<bool(const Record&)>> keeps = {},
                                    std::type_identity_t<std::function<bool(const Push&)>> whole = {}) {
    auto read = [matches = std::move(topic.matches), target = topic.log_target, noun = topic.noun, records, name_key,
                 keeps = std::move(keeps), whole = std::move(whole),
                 id = client.client_id()](const platform::net::ws::Message& message) -> std::optional<Push> {
        if (!is_topic_push(matches, message)) return std::nullopt;
        const PushLines lines{target, id, noun};
        if (!keeps) return read_records<Push>(lines, message, records, name_key, nullptr, whole);
        return read_records<Push>(lines, message, records, name_key, keeps, whole);
    };
    return listen_topic<Push>(
        client.ws_client(),
        {client.client_id(), topic.log_target, topic.noun, std::move(topic.entries), std::move(read)}, capacity);
}

// The raw listener of the topic's pushes read whole, those `keeps` takes (all when it is empty).
template <class Head, class Push, class Client>
TopicListening<Push> listen_pushes(const Client& client, TopicPushes<Head> topic, std::size_t capacity,
                                   std::function<bool(const Push&)> keeps = {}) {
    auto read = [matches = std::move(topic.matches), target = topic.log_target, noun = topic.noun,
                 keeps = std::move(keeps),
                 id = client.client_id()](const platform::net::ws::Message& message) -> std::optional<Push> {
        if (!is_topic_push(matches, message)) return std::nullopt;
        auto push = read_push<Push>({target, id, noun}, message);
        if (!push || (keeps && !keeps(*push))) return std::nullopt;
        return push;
    };
    return listen_topic<Push>(
        client.ws_client(),
        {client.client_id(), topic.log_target, topic.noun, std::move(topic.entries), std::move(read)}, capacity);
}

// The texts of a unified listener that converts its raw listener's records one by one, and what a record that does
// not convert costs.
struct UnifiedRecords {
    std::string_view log_target;
    std::string_view noun;          // "position": the lines of a record that does not convert and of a failed forward
    std::string_view stream_ended;  // the text after "[<client id>" when the raw listener has ended
    platform::log::Level level;     // of the line of a record that does not convert
    UnconvertedRecord unconverted = UnconvertedRecord::LeftOut;
};

// The unified listener over `raw` (the client's raw listener): each push's records (`records`: a member pointer or a
// function of the push) converted by `convert(record, symbols)` with the table that lists the record's instrument
// (`name_of`: a member pointer or a function of the record). Where the venue stamps its records (`stamps(record)`: a
// RecordStamp), a record older than what the stream told of the same thing, or that one pushed again, is left out
// (told_order.h).
template <class T, class Client, class Push, class Records, class NameOf, class Convert, class Stamps = std::nullptr_t>
platform::async::Awaitable<std::expected<TopicReceiver<std::vector<T>>, domain::GeneralError>> unify_records(
    const Client& client, TopicListening<Push> raw, UnifiedRecords texts, Records records, NameOf name_of,
    Convert convert, std::size_t capacity, Stamps stamps = nullptr) {
    auto conversion = [texts, records = std::move(records), name_of = std::move(name_of), convert = std::move(convert),
                       stamps = std::move(stamps), told = std::make_shared<ToldOrder<T>>(), id = client.client_id(),
                       listing = client.symbols_listing()](const Push& push) -> UnifiedConversion<T> {
        const auto& list = std::invoke(records, push);
        const auto tables = co_await rest::ListedTables::of(list, name_of, listing);
        const ConversionLines lines{texts.log_target, id, texts.noun, texts.level, texts.unconverted};
        const auto converting = [&](const auto& record) {
            return std::invoke(convert, record, tables(std::invoke(name_of, record)));
        };
        if constexpr (std::is_null_pointer_v<Stamps>) {
            co_return convert_records<T>(lines, list, converting);
        } else {
            co_return convert_records<T>(lines, list, converting, [&](const auto& record, const T& unified) {
                return told->news({texts.log_target, id, texts.noun}, std::invoke(stamps, record), unified);
            });
        }
    };
    return unify<Push, T>(std::move(raw),
                          {client.client_id(), texts.log_target, texts.noun, texts.stream_ended, std::move(conversion)},
                          capacity);
}

}  // namespace zq_core::client::ws
