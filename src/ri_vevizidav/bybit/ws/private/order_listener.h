#pragma once

// The order stream of a Bybit account, on the kit's (zq_core/client/ws/order_stream.h): its rows, `order_stream`,
// are a private client with the order stream's rules (message_builder.h: its answers awaited, its heartbeat, its
// log lines, order_stream_lines.h), its frames read into the kit's reading, and its texts; each market's row names
// its order topic ("order.linear").
//
//     auto client = co_await open_order_stream<order_stream>(linear_private, std::move(settings), key, secret,
//                                                            std::nullopt, Environment::Mainnet, cache, context);
//     auto updates = co_await start_order_update_stream<order_stream>(*client);  // QueueReceiver of updates
//
// - A connection counts once Bybit has answered its login and its subscription with success: a refusal, or no
//   answer within the limit, fails the first connection (with the kit's texts in Bybit's name, order_stream_error:
//   "Login refused by Bybit: <ret_msg>", "Subscription refused by Bybit: <ret_msg>", "No answer to the login and
//   subscription within <limit>", "Connection rejected: <body>", "Failed to connect: <error>") and is a failed
//   attempt of a reconnection, tried again after the reconnection's wait. The topic stays subscribed until the
//   connection closes (no unsubscription goes out).
// - Every order push gives the updates of its records (to_order_update against the market's symbol list and the
//   consumer's own symbols, zq_core/domain/order_stream_context.h), a record that does not read or convert, or is
//   of another market than the stream's, skipped with its WARN line ("Order update of order <id> skipped: <why>"),
//   replies logged at DEBUG under the context's target, the `resumed` mark after every later confirmation of the
//   subscription.
// - Under "bybit::ws::client": a refused request read on the stream at ERROR ("Login refused by Bybit: <ret_msg>",
//   "Request refused by Bybit: <ret_msg>"); a frame that does not read at WARN ("Failed to deserialize message
//   (skipped <n>): <error>", then "Message not read: <reason>"; n counts the connection's). Under
//   "bybit::ws::client::private": WARN "Reconnecting to <address>..." when the connection drops, one ERROR line
//   per failed attempt ("Failed to reconnect (attempt <n>): <why>; trying again in <wait>"), WARN "Reconnected to
//   <address>..." once subscribed again.

#include "ri_vevizidav/bybit/ws/private/client.h"
#include "zq_core/client/ws/order_stream.h"

namespace ri_vevizidav::bybit::ws::private_ {

// The rows of Bybit's order stream on the kit.
extern const zq_core::client::ws::OrderStreamRows<Client> order_stream;

}  // namespace ri_vevizidav::bybit::ws::private_
