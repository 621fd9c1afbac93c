#pragma once

// What the live stream hands its reader, one at a time.

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "kestrelon/utils/data_row.h"

namespace kestrelon::datasource {

// A row of a topic, as the stream sent it.
using StreamRow = std::pair<std::string, utils::DataRow>;

// A message that holds no row of a topic (read by the history's rules, history_rows.h): the topic it names (empty
// when it names none), the "start" its row gave before the fault (empty when none), what is wrong, and the message
// itself, cut short when long.
struct UnreadMessage {
    std::string topic;
    std::string start;
    std::string fault;
    std::string message;

    friend bool operator==(const UnreadMessage&, const UnreadMessage&) = default;
};

// The stream is subscribed again after its connection ended: what the service sent meanwhile never came.
struct Resubscribed {
    friend bool operator==(const Resubscribed&, const Resubscribed&) = default;
};

using StreamEvent = std::variant<StreamRow, UnreadMessage, Resubscribed>;

// Nothing (skip it: a ping, a pong) or an event.
using StreamItem = std::optional<StreamEvent>;

}  // namespace kestrelon::datasource
