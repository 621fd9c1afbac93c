#pragma once

// Follower creation: the caller becomes a follower of the running strategy, trading on its own exchange account
// with a secret it keeps in the management service. Every step that can refuse without an outside call comes
// first (a `symbol` the leader's run does not trade among them); every wait is bounded, the whole creation by `limit`;
// a failure at any step leaves the followers table as it was. No answer and no log line carries the caller's token or
// the follower's secret.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kestrelon/records/strategy_params.h"
#include "kestrelon/server/auth.h"
#include "kestrelon/server/follower.h"
#include "kestrelon/server/hub.h"
#include "kestrelon/server/routes/follower/request.h"
#include "zq_core/domain/credentials.h"

namespace kestrelon::server {

// The longest `copyTradeId` taken, in characters.
inline constexpr std::size_t kLongestCopyTradeId = 256;

// The statuses of a follower its exchange would not serve: refused (its key, its account, the symbol), or not
// reached (unreachable, busy, an answer that does not read).
inline constexpr std::uint16_t kExchangeRefused = 422;
inline constexpr std::uint16_t kExchangeUnreachable = 502;
// A server that has no room for another follower (or has stopped).
inline constexpr std::uint16_t kServerFull = 503;

// A refusal: the answer's status (400, 422, 500, 502 or 503) and its message.
struct FollowerFailure {
    std::uint16_t status = 500;
    std::string message;
    // A secret whose credentials do not read: the exchange its data names, when that reads (a secret of another
    // exchange is refused as such, whatever else it lacks).
    std::optional<zq_core::domain::Exchange> secret_exchange = std::nullopt;
};

// What creation needs of the outside world.
struct FollowerServices {
    // The credentials of the caller's secret `secret_id`, looked up with the caller's token; or the answer.
    std::function<Awaitable<std::expected<zq_core::domain::ExchangeCredentials, FollowerFailure>>(const User&,
                                                                                                  std::string)>
        credentials;
    // The follower's trader and strategy from its credentials, its strategy parameters and its settings; or the
    // answer ("Failed to create a trader: ...", "Failed to create a strategy: ...", kExchangeRefused or
    // kExchangeUnreachable).
    std::function<Awaitable<std::expected<std::shared_ptr<Follower>, FollowerFailure>>(
        zq_core::domain::ExchangeCredentials, records::LiveStrategyParams, Params)>
        build;
    std::chrono::steady_clock::duration limit = std::chrono::seconds(60);
};

// "Follower with user id <id> and email <email> was successfully created." or the refusal.
Awaitable<std::expected<std::string, FollowerFailure>> create_follower(std::shared_ptr<Hub> hub,
                                                                       FollowerServices services,
                                                                       records::LiveStrategyParams leader, User user,
                                                                       CreateFollowerRequest request);

// The follower's strategy parameters: its market and order interval, the leader's mode, topics and history.
records::LiveStrategyParams follower_params(const records::LiveStrategyParams& leader, const Params& params);

}  // namespace kestrelon::server
