#pragma once

// The live stream of the market-data service over a WebSocket.
//
//     DataSourceClient client;                                    // DataSourceOptions for shorter durations
//     auto stream = co_await client.connect_stream(key, secret, topics);   // ConnectFailed / ConnectRejected
//     for (;;) {
//         StreamItem item = co_await stream->next();              // never ends
//         if (!item) continue;                                    // empty: skip
//         if (auto* row = std::get_if<StreamRow>(&*item)) ...     // "invalid_topic": the service's error message
//     }
//
// connect_stream subscribes with {"api_key":..,"api_secret":..,"topics":[..]}, each topic in a text the service reads
// (ServiceTopics, topic.h), and hands each row on under the topic as the caller named it. When a connection ends (close
// frame, drop, read error, or nothing received for DataSourceOptions::stream_stall_timeout, logged at WARN) the
// next call of `next()` reconnects to the same address with the same subscription, waiting 1, 2, 4 ... s (at
// most 60 s) between failed attempts, each failure logged at WARN; after a successful reconnection it yields
// `Resubscribed`: the rows sent while it was down never come. Pings are answered by the WebSocket client (one pong
// echoing the payload); this client pings only after half the stall limit of silence. Only the first connection can
// fail towards the caller.
//
// Everything runs in the caller's task, inside `next()`; dropping the stream closes its connection.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestrelon/datasource/errors.h"
#include "kestrelon/datasource/history.h"
#include "kestrelon/datasource/settings.h"
#include "kestrelon/datasource/stream_item.h"
#include "kestrelon/datasource/topic.h"
#include "kestrelon/utils/data_row.h"
#include "platform/async/backoff.h"
#include "platform/async/executor.h"

namespace kestrelon::datasource {

// The topic of the item that stands for an error message of the service, whose row holds the message under
// `error_member`.
inline constexpr std::string_view invalid_topic = "invalid_topic";
inline constexpr std::string_view error_member = "_error";

namespace detail {
class Connection;  // one WebSocket connection and its silence limit
}

class DataStream {
public:
    DataStream(DataStream&&) noexcept;
    DataStream& operator=(DataStream&&) noexcept;
    DataStream(const DataStream&) = delete;
    DataStream& operator=(const DataStream&) = delete;
    // Closes the current connection; a reconnection in progress is abandoned.
    ~DataStream();

    // The next item; reconnects when the connection has ended. Never signals an end. Not to be called
    // concurrently with itself.
    platform::async::Awaitable<StreamItem> next();

    // The address this stream connects (and reconnects) to.
    const std::string& address() const { return address_; }

private:
    friend class DataSourceClient;
    DataStream(std::string address, std::string subscription, ServiceTopics topics, DataSourceOptions options,
               std::unique_ptr<detail::Connection> connection);

    std::string address_;
    std::string subscription_;
    ServiceTopics topics_;  // the rows' topics handed on under the run's names
    DataSourceOptions options_;
    std::unique_ptr<detail::Connection> connection_;
    platform::async::Backoff backoff_;
};

using ConnectResult = std::expected<DataStream, DataSourceClientError>;

class DataSourceClient {
public:
    explicit DataSourceClient(DataSourceOptions options = {}) : options_(std::move(options)) {}

    // Connects to DATASOURCE_WS_URL (or the built-in default) and subscribes to the topics.
    platform::async::Awaitable<ConnectResult> connect_stream(std::string api_key, std::string api_secret,
                                                             std::vector<std::string> topics) const;

    const DataSourceOptions& options() const { return options_; }

private:
    DataSourceOptions options_;
};

// The subscription message: {"api_key":"..","api_secret":"..","topics":["..",".."]}, compact.
std::string build_datasource_subscription(const std::vector<std::string>& topics, std::string_view api_key,
                                          std::string_view api_secret);

// What a received text or binary message stands for: a row of a topic, read by the history's rules
// (read_stream_message); for a text message that is the service's error body, the topic "invalid_topic" with a row
// of its message ("_error"); otherwise the message unread, with what is wrong (logged at DEBUG too).
StreamItem decode_text_message(std::string_view text);
StreamItem decode_binary_message(std::string_view bytes);

}  // namespace kestrelon::datasource
