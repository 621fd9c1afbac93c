#pragma once

// The order stream of a Newex account, on the kit's (zq_core/client/ws/order_stream.h). The exchange's own: its
// rows `order_stream` (the private client, which awaits the login's and the subscription's answers; the address;
// how a frame reads: an answer by its "op", an "orders" push by its records; the failure texts), and the market
// row's order topic "orders". The kit does the opening, the listener, the lines and the `resumed` mark.
//
//     auto client = co_await open_order_stream<order_stream>(linear_private, std::move(settings), key, secret,
//                                                            std::nullopt, Environment::Mainnet, cache, context);
//     auto updates = co_await start_order_update_stream<order_stream>(*client);  // QueueReceiver of updates

#include <chrono>
#include <string>

#include "ri_vevizidav/newex/ws/private/client.h"
#include "zq_core/client/ws/order_stream.h"

namespace ri_vevizidav::newex::ws::private_ {

extern const zq_core::client::ws::OrderStreamRows<Client> order_stream;

// Why the order stream could not be opened or subscribed: "Subscription refused by Newex: <code> <msg>", "No
// answer to the login and subscription within <limit>", else the error's own text.
std::string order_stream_error(const WsError& error, std::chrono::nanoseconds limit);

}  // namespace ri_vevizidav::newex::ws::private_
