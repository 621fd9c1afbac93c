#include "bybit/ws/client/private_client.h"

#include <cstdio>

#include "bybit/ws/client/url.h"
#include "platform/async/time.h"
#include "platform/log/log.h"

namespace bybit::ws::client {

namespace {

constexpr std::string_view log_target = "bybit::ws::client::private";

namespace async = platform::async;

// "1", "60", or "0.05" for waits shorter than a whole number of seconds.
std::string seconds_text(std::chrono::nanoseconds wait) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
    if (millis % 1000 == 0) return std::to_string(millis / 1000);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(millis) / 1000.0);
    return buffer;
}

}  // namespace

ReconnectingStream::ReconnectingStream(std::string url, std::shared_ptr<const Login> login,
                                       std::vector<std::string> topics, ClientOptions settings, Connection connection)
    : url_(std::move(url)),
      login_(std::move(login)),
      topics_(std::move(topics)),
      settings_(std::move(settings)),
      stream_(std::move(connection.stream)),
      sender_(std::move(connection.sender)),
      backoff_(settings_.first_retry_wait, settings_.max_retry_wait) {}

ReconnectingStream::~ReconnectingStream() = default;

async::Awaitable<Connection> ReconnectingStream::reconnect() {
    for (;;) {
        auto attempt = connect_authenticated(url_, login_, topics_, settings_);
        auto connected = co_await std::move(attempt);
        if (connected) {
            backoff_.reset();
            co_return std::move(*connected);
        }
        const auto wait = backoff_.next_wait();
        KN_LOG_ERROR(log_target, "Failed to reconnect: {}", connected.error().display());
        KN_LOG_WARN(log_target, "Try again in {} second", seconds_text(wait));
        co_await async::sleep(wait);
    }
}

async::Awaitable<Item> ReconnectingStream::next() {
    if (stream_) {
        auto pulling = stream_->next();
        auto item = co_await std::move(pulling);
        if (item) co_return std::move(*item);
        // The connection is over: its socket and task go now, not at the reconnection's end.
        stream_.reset();
        sender_.reset();
    }
    KN_LOG_WARN(log_target, "Reconnecting to {}...", url_);
    auto reconnecting = reconnect();
    Connection connection = co_await std::move(reconnecting);
    stream_ = std::move(connection.stream);
    sender_.emplace(std::move(connection.sender));
    ++connections_;
    KN_LOG_WARN(log_target, "Reconnected to {}...", url_);
    co_return Item{};
}

async::Awaitable<std::expected<std::unique_ptr<ReconnectingStream>, ClientError>> PrivateClient::connect(
    std::vector<models::Topic> topics, bool testnet, ClientOptions options) const {
    auto url = build_url(options.max_alive_time, testnet);
    if (!url) co_return std::unexpected(std::move(url.error()));
    auto connecting = connect_to(std::move(*url), std::move(topics), std::move(options));
    co_return co_await std::move(connecting);
}

async::Awaitable<std::expected<std::unique_ptr<ReconnectingStream>, ClientError>> PrivateClient::connect_to(
    std::string url, std::vector<models::Topic> topics, ClientOptions options) const {
    std::vector<std::string> texts;
    texts.reserve(topics.size());
    for (models::Topic topic : topics) texts.emplace_back(models::as_str(topic));
    // The secret becomes the login's signing key and is not kept anywhere else.
    auto login = std::make_shared<const Login>(options.api_key, std::move(options.api_secret));
    options.api_secret.clear();
    auto attempt = connect_authenticated(url, login, texts, options);
    auto connected = co_await std::move(attempt);
    if (!connected) co_return std::unexpected(std::move(connected.error()));
    std::unique_ptr<ReconnectingStream> stream(new ReconnectingStream(
        std::move(url), std::move(login), std::move(texts), std::move(options), std::move(*connected)));
    co_return stream;
}

}  // namespace bybit::ws::client
