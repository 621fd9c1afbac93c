/*
 * Opens the live stream and keeps it going from one connection to the next. connect_stream()
 * builds the subscription text, makes the first connection and moves address, subscription, topics
 * and options into a DataStream, which needs them again for each reconnection. A received payload
 * goes through one of the decode functions to the connection, and from there to
 * DataStream::next(), which puts the run's topic names back. A null connection_ is the whole
 * reconnection state: while it is null, next() tries to open a connection instead of reading.
 */
#include "kestrelon/datasource/client.h"

#include <algorithm>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "kestrelon/datasource/connection.h"
#include "kestrelon/datasource/log_target.h"
#include "platform/async/cancellation.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/duration.h"
#include "platform/text/excerpt.h"
#include "platform/text/utf8.h"

namespace kestrelon::datasource {

namespace {

// A message that holds no row keeps the message's head (`decoded`: the message as a text, or, for a binary one, its
// bytes read as UTF-8).
StreamItem unread(UnreadMessage message, std::string_view decoded) {
    // Sets the message text alone; a topic the reader found stays in place, and DataStream::next()
    // renames it later.
    message.message = platform::text::excerpt(decoded);
    return message;
}

}  // namespace

// write_escaped_string supplies the quotes as well as the escapes, so the literals here have none
// around the values, and a quote inside a key cannot end its string early. topics_json returns a
// finished array, which is appended as it is.
std::string build_datasource_subscription(const std::vector<std::string>& topics, std::string_view api_key,
                                          std::string_view api_secret) {
    std::string out = R"({"api_key":)";
    platform::json::write_escaped_string(out, api_key);
    out.append(R"(,"api_secret":)");
    platform::json::write_escaped_string(out, api_secret);
    out.append(R"(,"topics":)");
    out.append(topics_json(topics));
    out.push_back('}');
    return out;
}

// The order of the readings matters: the error body is tried only after the text failed as a
// stream message, so whatever reads as a row stays a row. The text {"_error":"bad key"}, once
// refused as a row, becomes topic "invalid_topic" with the row _error = "bad key".
StreamItem decode_text_message(std::string_view text) {
    auto message = read_stream_message(text);
    if (message) return std::move(*message);
    KN_LOG_DEBUG(log_target, "Failed to deserialize msg: {}", message.error().fault);
    if (auto error = read_datasource_error(text)) {
        return StreamRow(std::string(invalid_topic), DataRow{{std::string(error_member), std::move(error->error)}});
    }
    return unread(std::move(message.error()), text);
}

// Has no error-body step, so a refusal sent as a binary message that does not read as a row comes
// out unread. The parser gets the raw bytes; the UTF-8 replacement serves the excerpt alone.
StreamItem decode_binary_message(std::string_view bytes) {
    auto message = read_stream_message(bytes);
    if (message) return std::move(*message);
    KN_LOG_DEBUG(log_target, "Failed to deserialize bin: {}", message.error().fault);
    return unread(std::move(message.error()), platform::text::lossy_utf8(bytes));
}

// backoff_ reads the member options_, since the parameter of nearly the same name has been moved
// from by then. This relies on options_ being declared before backoff_ in the class.
DataStream::DataStream(std::string address, std::string subscription, ServiceTopics topics, DataSourceOptions options,
                       std::unique_ptr<detail::Connection> connection)
    : address_(std::move(address)),
      subscription_(std::move(subscription)),
      topics_(std::move(topics)),
      options_(std::move(options)),
      connection_(std::move(connection)),
      backoff_(options_.first_backoff, options_.max_backoff) {}

// Defaulted here and not in the header, where Connection is only declared: destroying or replacing
// the unique_ptr needs the complete type.
DataStream::DataStream(DataStream&&) noexcept = default;
DataStream& DataStream::operator=(DataStream&&) noexcept = default;
DataStream::~DataStream() = default;

platform::async::Awaitable<StreamItem> DataStream::next() {
    if (connection_) {
        // Two layers of emptiness: an empty outer optional means the connection is over, while a
        // present but empty StreamItem (a ping or pong) goes to the caller as an item to skip.
        auto item = co_await connection_->next();
        if (item) {
            // Rows, and messages that name a topic, under the topic as the run wrote it.
            if (*item && topics_.renames()) {
                if (auto* row = std::get_if<StreamRow>(&**item)) {
                    row->first = std::string(topics_.run_name(row->first));
                } else if (auto* unread = std::get_if<UnreadMessage>(&**item); unread && !unread->topic.empty()) {
                    unread->topic = std::string(topics_.run_name(unread->topic));
                }
            }
            co_return std::move(*item);
        }
        // The connection is over: let its socket close now rather than at the reconnection.
        connection_.reset();
    }
    KN_LOG_DEBUG(log_target, "[DataSourceClient] Disconnected, attempting reconnection.");
    for (;;) {
        // The first attempt follows at once; a wait comes only after a failure. The arguments are
        // copied, so the members stay intact for further attempts.
        auto attempt = detail::open_connection(address_, subscription_, options_);
        auto opened = co_await std::move(attempt);
        if (opened) {
            connection_ = std::move(*opened);
            // The next outage starts again from options_.first_backoff, not from the wait this one
            // had reached.
            backoff_.reset();
            KN_LOG_DEBUG(log_target, "[DataSourceClient] Successfully reconnected.");
            // Returned before anything is read from the new connection, so the consumer learns of
            // the gap ahead of the first row after it.
            co_return Resubscribed{};
        }
        if (co_await platform::async::cancellation_requested()) {
            // The run stopped reading the stream: the attempt was cut short as asked, and none follows.
            KN_LOG_INFO(log_target, "[DataSourceClient] Reconnection cancelled: the stream is no longer read");
            throw boost::system::system_error(boost::asio::error::operation_aborted);
        }
        const auto wait = backoff_.next_wait();
        KN_LOG_WARN(log_target, "[DataSourceClient] Reconnection failed: {}; next attempt in {}",
                    opened.error().display(), platform::text::duration_debug(wait));
        co_await platform::async::sleep(wait);
    }
}

platform::async::Awaitable<ConnectResult> DataSourceClient::connect_stream(std::string api_key, std::string api_secret,
                                                                           std::vector<std::string> topics) const {
    std::string address = ws_address();
    ServiceTopics asked(topics);
    std::string subscription = build_datasource_subscription(asked.asked(), api_key, api_secret);
    DataSourceOptions options = options_;
    // Works on copies, because the originals move into the DataStream once the connection stands.
    // A failure here goes back to the caller without a retry.
    auto attempt = detail::open_connection(address, subscription, options);
    auto opened = co_await std::move(attempt);
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    co_return DataStream(std::move(address), std::move(subscription), std::move(asked), std::move(options),
                         std::move(*opened));
}

}  // namespace kestrelon::datasource
