#pragma once

// A follower joined to a hub as follower creation joins it: its user's place reserved (and `account` claimed),
// `meanwhile` run before it joins, its three channels subscribed. The refusal's text otherwise.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kestrelon/server/hub.h"

namespace test_hub {

inline platform::async::Awaitable<std::expected<void, std::string>> join_hub(
    std::shared_ptr<kestrelon::server::Hub> hub, kestrelon::server::User user,
    std::shared_ptr<kestrelon::server::Follower> follower, kestrelon::server::Params params, std::string copy_trade_id,
    std::function<platform::async::Awaitable<void>()> meanwhile = nullptr,
    std::optional<std::string> account = std::nullopt) {
    auto reservation = co_await hub->reserve(user);
    if (!reservation) co_return std::unexpected(reservation.error().text);
    if (account) {
        auto claimed = co_await hub->claim_account(*reservation, *account);
        if (!claimed) co_return std::unexpected(claimed.error().text);
    }
    if (meanwhile) co_await meanwhile();
    // Awaited one by one: GCC 12 mishandles co_await inside a braced initializer.
    auto trades = co_await follower->subscribe_trades();
    auto market_updates = co_await follower->subscribe_market_updates();
    auto order_updates = co_await follower->subscribe_order_updates();
    if (!trades || !market_updates || !order_updates) co_return std::unexpected(std::string("a subscription failed"));
    kestrelon::server::NewFollower joining{std::move(user),          std::move(follower), std::move(params),
                                           std::move(copy_trade_id), std::move(*trades),  std::move(*market_updates),
                                           std::move(*order_updates)};
    auto added = co_await hub->add(std::move(*reservation), std::move(joining));
    if (!added) co_return std::unexpected(added.error().text);
    co_return std::expected<void, std::string>{};
}

}  // namespace test_hub
