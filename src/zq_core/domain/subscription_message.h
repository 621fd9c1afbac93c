#pragma once

// A topic of an exchange WebSocket stream, and the chaining of on-connect actions of a reconnecting stream.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "zq_core/domain/currency_pair.h"

namespace zq_core::domain {

struct SubscriptionMessage {
    std::string topic;                          // in the exchange's vocabulary
    CurrencyPair currency_pair;                 // written in the exchange's symbol form by the message builders
    std::map<std::string, std::string> params;  // "depth", "interval", ...

    friend auto operator<=>(const SubscriptionMessage&, const SubscriptionMessage&) = default;
    friend bool operator==(const SubscriptionMessage&, const SubscriptionMessage&) = default;
};

// Makes `options` run `callback` on every (re)connection first, then the on-connect action it had before.
// `Options` is the reconnecting stream's options record, with an `on_connected` callable taking no arguments
// (a std::function, which may be empty, or a callable that always holds one).
template <class Options, class Callback>
Options chain_on_connect(Options options, Callback callback) {
    using Stored = decltype(options.on_connected);
    Stored previous = std::move(options.on_connected);
    options.on_connected = Stored([first = std::move(callback), second = std::move(previous)]() {
        first();
        if constexpr (std::is_constructible_v<bool, const Stored&>) {
            if (second) second();
        } else {
            second();
        }
    });
    return options;
}

}  // namespace zq_core::domain

template <>
struct platform::text::Debug<zq_core::domain::SubscriptionMessage> {
    static void write(std::string& out, const zq_core::domain::SubscriptionMessage& m) {
        DebugStruct(out, "SubscriptionMessage")
            .field("topic", m.topic)
            .field("currency_pair", m.currency_pair)
            .field("params", m.params)
            .finish();
    }
};

// Equal messages hash alike, so messages can be kept in unordered sets (the subscriptions a client restores).
template <>
struct std::hash<zq_core::domain::SubscriptionMessage> {
    std::size_t operator()(const zq_core::domain::SubscriptionMessage& m) const noexcept {
        std::size_t h = std::hash<std::string>{}(m.topic);
        const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<zq_core::domain::CurrencyPair>{}(m.currency_pair));
        for (const auto& [key, value] : m.params) {
            mix(std::hash<std::string>{}(key));
            mix(std::hash<std::string>{}(value));
        }
        mix(m.params.size());
        return h;
    }
};
