#pragma once

// The order stream of a Newex account, on the kit's (zq_core/client/ws/order_stream.h). The exchange's own: its
// rows `order_stream` (the model's API: rewrite) (the private client, which awaits the login's and the subscription's
// answers; the address; how a frame reads: an answer by its "op", an "orders" push by its records; its name in the
// kit's failure texts, "Subscription refused by Newex: <code> <msg>"), and the market row's order topic "orders". The
// kit does the opening, the listener, the lines, the failure texts and the `resumed` mark.
//
//     auto client = co_await open_order_stream<order_stream>(linear_private, std::move(settings), key, secret,
//                                                            std::nullopt, Environment::Mainnet, cache, context);
//     auto updates = co_await start_order_update_stream<order_stream>(*client);  // QueueReceiver of updates

#include "ri_vevizidav/newex/ws/private/client.h"
#include "zq_core/client/ws/order_stream.h"

namespace ri_vevizidav::newex::ws::private_ {

extern const zq_core::client::ws::OrderStreamRows<Client> order_stream;

}  // namespace ri_vevizidav::newex::ws::private_
