/*
 * Defines the constant entries through which the shared private-stream code serves spot, linear,
 * inverse and option. Client::create takes an entry's API type for the address, its symbol loader
 * and its message builder target; the order stream takes the exchange from the same entry. What
 * differs in behaviour sits behind function pointers, the rest is log targets, topics and event
 * texts. Supporting a further market this way means adding an entry, not a branch.
 */
#include "ri_vevizidav/bybit/ws/private/market.h"

#include "ri_vevizidav/bybit/inverse/rest/client.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "ri_vevizidav/bybit/option/rest/client.h"
#include "ri_vevizidav/bybit/spot/rest/client.h"
#include "zq_core/client/rest/account_client.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace ri_vevizidav::bybit::ws::private_ {

namespace {

using zq_core::client::rest::symbols_with_key;

// Free functions rather than the Position members themselves, because keeps_position is a plain
// function pointer and a pointer to a member function does not convert to it.
bool linear_position(const models::Position& position) { return position.is_linear(); }
bool inverse_position(const models::Position& position) { return position.is_inverse(); }
bool option_position(const models::Position& position) { return position.is_option(); }

// Opens with the bracket that closes the client id put before it, so a changed text has to keep
// that "]". The view refers to a string literal, which lives as long as the program, so the
// entries can copy it freely.
constexpr std::string_view unified_position_ended =
    "]: Failed to receive unified position response from websocket stream";

}  // namespace

// Spot has no positions and says so with a null keeps_position: code that reads the entry has to
// test the pointer before calling it, since a call through null is undefined. The wallet texts
// here speak of a position, unlike those of linear and option.
const PrivateMarket spot_private{
    .exchange = zq_core::domain::exchanges::BybitSpot,
    .api_type = ApiType::SpotV5,
    .load_symbols = &symbols_with_key<spot::rest::Client>,
    .keeps_position = nullptr,
    .message_builder_target = "ri_vevizidav::bybit::spot::ws::message_builder",
    .position_listener_target = "ri_vevizidav::bybit::spot::ws::private::position_listener",
    .wallet_listener_target = "ri_vevizidav::bybit::spot::ws::private::wallet_listener",
    .unified_position_target = "ri_vevizidav::bybit::spot::ws::private::unified_position_listener",
    .unified_wallet_target = "ri_vevizidav::bybit::spot::ws::private::unified_wallet_listener",
    .order_topic = "order.spot",
    .execution_topic = "execution.spot",
    .order_listener_target = "ri_vevizidav::bybit::spot::ws::private::order_listener",
    .position_stream_ended = unified_position_ended,
    .wallet_forward_noun = "position",
    .wallet_stream_ended = unified_position_ended,
};

// load_symbols points at the symbols_with_key instance for the linear REST client, which has to
// match SymbolLoader exactly. That signature takes the key and secret by value, so the loading
// coroutine owns its copies while it waits. The topics already name the market after a dot, and
// topic_text sends such a topic unchanged, with no pair behind it.
const PrivateMarket linear_private{
    .exchange = zq_core::domain::exchanges::BybitLinear,
    .api_type = ApiType::LinearV5,
    .load_symbols = &symbols_with_key<linear::rest::Client>,
    .keeps_position = &linear_position,
    .message_builder_target = "ri_vevizidav::bybit::linear::ws::message_builder",
    .position_listener_target = "ri_vevizidav::bybit::linear::ws::private::position_listener",
    .wallet_listener_target = "ri_vevizidav::bybit::linear::ws::private::wallet_listener",
    .unified_position_target = "ri_vevizidav::bybit::linear::ws::private::unified_position_listener",
    .unified_wallet_target = "ri_vevizidav::bybit::linear::ws::private::unified_wallet_listener",
    .order_topic = "order.linear",
    .execution_topic = "execution.linear",
    .order_listener_target = "ri_vevizidav::bybit::linear::ws::private::order_listener",
    .position_stream_ended = unified_position_ended,
    .wallet_forward_noun = "wallet",
    .wallet_stream_ended = "]: Failed to receive wallet position response from websocket stream",
};

// keeps_position lets through inverse positions alone, which matters because the "position" topic
// names no market. The wallet texts are those of spot: the noun "position" and the shared unified
// position ending.
const PrivateMarket inverse_private{
    .exchange = zq_core::domain::exchanges::BybitInverse,
    .api_type = ApiType::InverseV5,
    .load_symbols = &symbols_with_key<inverse::rest::Client>,
    .keeps_position = &inverse_position,
    .message_builder_target = "ri_vevizidav::bybit::inverse::ws::message_builder",
    .position_listener_target = "ri_vevizidav::bybit::inverse::ws::private::position_listener",
    .wallet_listener_target = "ri_vevizidav::bybit::inverse::ws::private::wallet_listener",
    .unified_position_target = "ri_vevizidav::bybit::inverse::ws::private::unified_position_listener",
    .unified_wallet_target = "ri_vevizidav::bybit::inverse::ws::private::unified_wallet_listener",
    .order_topic = "order.inverse",
    .execution_topic = "execution.inverse",
    .order_listener_target = "ri_vevizidav::bybit::inverse::ws::private::order_listener",
    .position_stream_ended = "]: Failed to receive unified posititon response from websocket stream",
    .wallet_forward_noun = "position",
    .wallet_stream_ended = unified_position_ended,
};

// Built like the linear entry, with the option test and the option REST client; its wallet events
// have the same noun and ending as linear's.
const PrivateMarket option_private{
    .exchange = zq_core::domain::exchanges::BybitOption,
    .api_type = ApiType::OptionV5,
    .load_symbols = &symbols_with_key<option::rest::Client>,
    .keeps_position = &option_position,
    .message_builder_target = "ri_vevizidav::bybit::option::ws::message_builder",
    .position_listener_target = "ri_vevizidav::bybit::option::ws::private::position_listener",
    .wallet_listener_target = "ri_vevizidav::bybit::option::ws::private::wallet_listener",
    .unified_position_target = "ri_vevizidav::bybit::option::ws::private::unified_position_listener",
    .unified_wallet_target = "ri_vevizidav::bybit::option::ws::private::unified_wallet_listener",
    .order_topic = "order.option",
    .execution_topic = "execution.option",
    .order_listener_target = "ri_vevizidav::bybit::option::ws::private::order_listener",
    .position_stream_ended = unified_position_ended,
    .wallet_forward_noun = "wallet",
    .wallet_stream_ended = "]: Failed to receive wallet position response from websocket stream",
};

}  // namespace ri_vevizidav::bybit::ws::private_
