#pragma once

// The message builder of the tests, speaking the protocol of the exchange stand-in (support/ws_exchange_stand_in.h):
// login "auth:<key>:<secret>", "sub:<topic>", "unsub:<topic>", ping "ping". It counts `build_url` calls, can fail
// them, and confirms "ok:<topic>" / "unok:<topic>", takes "no:<topic>:<reason>" as a refusal and skips the rest.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "zq_core/client/ws/message_builder.h"

namespace zq_core::client::ws::testing {

inline constexpr const char* planted_secret = "PLANTED-SECRET-5f2a";

class TestBuilder final : public WsMessageBuilder {
public:
    explicit TestBuilder(std::string url) : url_(std::move(url)) {}

    platform::async::Awaitable<std::expected<std::string, std::string>> build_url() const override {
        ++url_calls;
        if (fail_urls.load() > 0) {
            --fail_urls;
            co_return std::unexpected(std::string("listen key request failed"));
        }
        co_return url_;
    }
    platform::net::ws::Message build_auth_message() const override {
        return platform::net::ws::Message::text(std::string("auth:key:") + planted_secret);
    }
    platform::net::ws::Message build_subscribe_message(domain::SubscriptionMessage entry) const override {
        return platform::net::ws::Message::text("sub:" + entry.topic);
    }
    platform::net::ws::Message build_unsubscribe_message(domain::SubscriptionMessage entry) const override {
        return platform::net::ws::Message::text("unsub:" + entry.topic);
    }
    platform::net::ws::Message build_ping_message() const override { return platform::net::ws::Message::text("ping"); }

    Confirmation confirms_subscription(const domain::SubscriptionMessage& entry,
                                       const platform::net::ws::Message& message) const override {
        return answer("ok:", entry, message);
    }
    Confirmation confirms_unsubscription(const domain::SubscriptionMessage& entry,
                                         const platform::net::ws::Message& message) const override {
        return answer("unok:", entry, message);
    }

    // With `awaits_login`: "login:ok" confirms the login, "login:no:<reason>" refuses it.
    bool awaits_login_answer() const override { return awaits_login.load(); }
    Confirmation confirms_login(const platform::net::ws::Message& message) const override {
        if (message.payload == "login:ok") return Confirmation::confirmed();
        if (message.payload.rfind("login:no:", 0) == 0) return Confirmation::refused(message.payload.substr(9));
        return Confirmation::skipped();
    }

    // With `awaits_subscriptions`: an opening holds the connection until each re-subscription is answered.
    bool awaits_subscription_answers() const override { return awaits_subscriptions.load(); }

    // The keep-alive the venue asks, as a token answer would name it.
    std::optional<KeepAlive> asked_keep_alive() const override {
        std::lock_guard lock(mutex_);
        return keep_alive_;
    }
    void ask_keep_alive(std::optional<KeepAlive> keep_alive) {
        std::lock_guard lock(mutex_);
        keep_alive_ = keep_alive;
    }

    std::atomic<bool> awaits_login{false};
    std::atomic<bool> awaits_subscriptions{false};
    mutable std::atomic<int> url_calls{0};
    mutable std::atomic<int> fail_urls{0};  // the next n `build_url` calls fail

private:
    static Confirmation answer(const std::string& ok, const domain::SubscriptionMessage& entry,
                               const platform::net::ws::Message& message) {
        if (message.payload == ok + entry.topic) return Confirmation::confirmed();
        const auto refused = "no:" + entry.topic + ":";
        if (message.payload.rfind(refused, 0) == 0)
            return Confirmation::refused(message.payload.substr(refused.size()));
        return Confirmation::skipped();
    }

    std::string url_;
    mutable std::mutex mutex_;
    std::optional<KeepAlive> keep_alive_;
};

}  // namespace zq_core::client::ws::testing
