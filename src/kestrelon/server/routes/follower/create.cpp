#include "kestrelon/server/routes/follower/create.h"

#include <cmath>

#include "kestrelon/datasource/topic.h"
#include "platform/async/time.h"
#include "platform/text/display.h"
#include "platform/text/utf8.h"
#include "zq_core/domain/environment.h"

namespace kestrelon::server {

namespace {

using Outcome = std::expected<std::string, FollowerFailure>;

FollowerFailure bad_request(std::string message) { return {400, std::move(message)}; }

std::optional<FollowerFailure> invalid_number(std::string_view field, double value) {
    if (std::isfinite(value) && value > 0) return std::nullopt;
    return bad_request("Invalid parameters: " + std::string(field) + " must be a finite number greater than 0");
}

// The stop loss is a share of the follower's equity: a drawdown of 1 is all of it.
std::optional<FollowerFailure> invalid_stop_loss(double value) {
    if (value > 0 && value <= 1) return std::nullopt;  // false for NaN too
    return bad_request("Invalid parameters: copyStopLoss must be greater than 0 and at most 1");
}

// C0 controls, DEL and C1 controls.
bool has_control_character(std::string_view text) {
    while (!text.empty()) {
        const auto decoded = platform::text::decode_utf8(text);
        const char32_t c = decoded.code_point;
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;
        text.remove_prefix(decoded.length);
    }
    return false;
}

// The symbol reaches the follower's trader, its requests and its log lines.
std::optional<FollowerFailure> invalid_symbol(const CurrencyPair& symbol) {
    if (!has_control_character(symbol.base) && !has_control_character(symbol.quote)) return std::nullopt;
    return bad_request("Invalid parameters: symbol must not hold control characters");
}

// The copy trade's id is kept with the follower, carried by its events and written in its log lines.
std::optional<FollowerFailure> invalid_copy_trade_id(std::string_view id) {
    if (has_control_character(id)) return bad_request("Invalid copyTradeId: it must not hold control characters");
    std::size_t characters = 0;
    for (std::string_view rest = id; !rest.empty(); ++characters) {
        rest.remove_prefix(platform::text::decode_utf8(rest).length);
    }
    if (characters <= kLongestCopyTradeId) return std::nullopt;
    return bad_request("Invalid copyTradeId: it must be at most " + std::to_string(kLongestCopyTradeId) +
                       " characters long");
}

// The follower's strategy takes the interval as a run's `active_order_interval` does.
std::optional<FollowerFailure> invalid_active_order_interval(std::uint64_t minutes) {
    if (minutes >= 1 && minutes <= records::kLongestActiveOrderInterval) return std::nullopt;
    return bad_request("Invalid parameters: activeOrderInterval must be " + records::active_order_interval_range());
}

// A follower receives the leader's orders, on the leader's symbols: one for a symbol the leader's run does not
// trade would trade the leader's symbols instead.
std::optional<FollowerFailure> untraded_symbol(const CurrencyPair& symbol, const records::LiveStrategyParams& leader) {
    std::string traded;
    for (const std::string& topic : leader.candle_topics) {
        auto pair = datasource::currency_pair_from_topic(topic);
        if (!pair) continue;
        if (pair->base == symbol.base && pair->quote == symbol.quote) return std::nullopt;
        traded += (traded.empty() ? "" : ", ") + platform::text::display(*pair);
    }
    return bad_request("Invalid parameters: this run does not trade " + symbol.base + "/" + symbol.quote +
                       (traded.empty() ? std::string() : ", only " + traded));
}

// A user who already follows, or an account followed already (the leader's own included), is a bad request; a full or
// stopped server, or a creation of the same user or on the same account still under way, may take the follower later.
FollowerFailure refused_by_hub(HubRefusal refusal) {
    using Reason = HubRefusal::Reason;
    const bool later = refusal.reason != Reason::Duplicate && refusal.reason != Reason::AccountFollowed &&
                       refusal.reason != Reason::LeaderAccount;
    return {later ? kServerFull : std::uint16_t{400}, std::move(refusal.text)};
}

// A follower's three event channels.
struct FollowerChannels {
    trader::EventReceiver<records::Trade> trades;
    trader::EventReceiver<trader::MarketUpdate> market_updates;
    trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate> order_updates;
};

// The channels, or the failure of the first that cannot be subscribed.
Awaitable<std::expected<FollowerChannels, FollowerFailure>> subscribe_channels(Follower& follower) {
    auto trades = co_await follower.subscribe_trades();
    if (!trades)
        co_return std::unexpected(FollowerFailure{500, "Unable to subscribe to trade channel: " + trades.error()});
    auto market_updates = co_await follower.subscribe_market_updates();
    if (!market_updates) {
        co_return std::unexpected(
            FollowerFailure{500, "Unable to subscribe to market update channel: " + market_updates.error()});
    }
    auto order_updates = co_await follower.subscribe_order_updates();
    if (!order_updates) {
        co_return std::unexpected(
            FollowerFailure{500, "Unable to subscribe to order update channel: " + order_updates.error()});
    }
    co_return FollowerChannels{std::move(*trades), std::move(*market_updates), std::move(*order_updates)};
}

// A secret of another exchange than the follower's parameters and the run name: refused before anything is built.
std::optional<FollowerFailure> wrong_exchange(const std::string& secret_id, zq_core::domain::Exchange secret_exchange,
                                              const Params& parameters, const records::LiveStrategyParams& leader) {
    const zq_core::domain::Exchange exchange = to_core(parameters.exchange);
    if (secret_exchange != exchange) {
        return bad_request("Secret with id " + secret_id + " is not an API secret for " +
                           std::string(exchange_text(parameters.exchange)));
    }
    // A follower copies a strategy written for the leader's exchange: it trades there, or not at all.
    if (secret_exchange != leader.exchange) {
        return bad_request("Secret with id " + secret_id + " holds keys for " +
                           platform::text::display(secret_exchange) + " while the run trades " +
                           platform::text::display(leader.exchange));
    }
    return std::nullopt;
}

Awaitable<Outcome> build_and_register(std::shared_ptr<Hub> hub, const FollowerServices& services,
                                      const records::LiveStrategyParams& leader, User user,
                                      CreateFollowerRequest request, Hub::Reservation reservation) {
    const std::string& secret_id = request.secret_id;
    auto credentials = co_await services.credentials(user, secret_id);
    if (!credentials) {
        const auto& named = credentials.error().secret_exchange;
        if (named) {
            if (auto wrong = wrong_exchange(secret_id, *named, request.parameters, leader))
                co_return std::unexpected(std::move(*wrong));
        }
        co_return std::unexpected(std::move(credentials.error()));
    }
    if (credentials->environment() != zq_core::domain::Environment::Mainnet) {
        co_return std::unexpected(bad_request("Secret with id " + secret_id + " is not a mainnet API secret"));
    }
    if (auto wrong = wrong_exchange(secret_id, credentials->exchange(), request.parameters, leader))
        co_return std::unexpected(std::move(*wrong));
    std::string account = zq_core::domain::account_of(*credentials);
    auto claimed = co_await hub->claim_account(reservation, std::move(account));
    if (!claimed) co_return std::unexpected(refused_by_hub(std::move(claimed.error())));
    records::LiveStrategyParams params = follower_params(leader, request.parameters);
    params.follower_user_id = user.id;
    auto follower = co_await services.build(std::move(*credentials), std::move(params), request.parameters);
    if (!follower) co_return std::unexpected(std::move(follower.error()));

    auto channels = co_await subscribe_channels(**follower);
    if (!channels) {
        co_await (*follower)->close();  // a follower that does not join keeps nothing open
        co_return std::unexpected(std::move(channels.error()));
    }
    NewFollower joining{user,
                        std::move(*follower),
                        request.parameters,
                        request.copy_trade_id,
                        std::move(channels->trades),
                        std::move(channels->market_updates),
                        std::move(channels->order_updates)};
    auto added = co_await hub->add(std::move(reservation), std::move(joining));
    if (!added) co_return std::unexpected(refused_by_hub(std::move(added.error())));
    co_return "Follower with user id " + user.id + " and email " + user.email + " was successfully created.";
}

}  // namespace

records::LiveStrategyParams follower_params(const records::LiveStrategyParams& leader, const Params& params) {
    records::LiveStrategyParams follower;
    follower.exchange = to_core(params.exchange);
    follower.hedge_mode = leader.hedge_mode;
    follower.datasource_topics = leader.datasource_topics;
    follower.candle_topics = leader.candle_topics;
    follower.data_count = leader.data_count;
    follower.active_order_interval = params.active_order_interval;
    follower.api_key = "none";
    follower.api_secret = "none";
    return follower;
}

Awaitable<Outcome> create_follower(std::shared_ptr<Hub> hub, FollowerServices services,
                                   records::LiveStrategyParams leader, User user, CreateFollowerRequest request) {
    const Params& parameters = request.parameters;
    for (auto invalid : {invalid_copy_trade_id(request.copy_trade_id), invalid_symbol(parameters.symbol),
                         untraded_symbol(parameters.symbol, leader), invalid_stop_loss(parameters.copy_stop_loss),
                         invalid_number("initialCapital", parameters.initial_capital),
                         invalid_active_order_interval(parameters.active_order_interval)}) {
        if (invalid) co_return std::unexpected(std::move(*invalid));
    }
    auto reservation = co_await hub->reserve(user);
    if (!reservation) co_return std::unexpected(refused_by_hub(std::move(reservation.error())));
    auto creating =
        build_and_register(hub, services, leader, std::move(user), std::move(request), std::move(*reservation));
    auto created = co_await platform::async::timeout(services.limit, std::move(creating));
    if (!created) co_return std::unexpected(FollowerFailure{500, "Timed out creating the follower"});
    co_return std::move(*created);
}

}  // namespace kestrelon::server
