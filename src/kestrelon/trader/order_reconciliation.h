#pragma once

// What the exchange trader does when its account's order stream is subscribed again after it was down: it asks
// REST what became of the orders it knew as unfinished, since their pushes of that time are lost for good.
//
// For every symbol with an unfinished order, or with an order being sent, the open orders are asked. An order of
// the trader's own that the stream never reported and that is open is returned as Created, to be delivered (the push
// that announced it was lost), also one whose answer has not come yet, found by its client order id (its answer,
// whenever it comes, adds nothing). An order no longer open ended while the stream was down: where the market's
// client can ask one order (`UnifiedRestClient::looks_up_orders`), it is asked by its id, and what the exchange tells
// (its status and what it filled) is returned, to be delivered late and booked as the pushes would have been (an
// INFO line names it). Where the exchange cannot tell (the market's client cannot ask, or the exchange no longer
// knows the order), a WARN says so, naming it with the account's position in its symbol, and so does one whose lookup
// failed (with the failure); the ledger then forgets it, so a later report of it is delivered. An order being sent
// and not listed is asked by its client order id too: one that filled meanwhile is returned as the exchange tells
// it; one the exchange does not know may not be placed yet, and its answer says what became of it, unless its
// answer will never come (MaybeSent): then it is forgotten. A symbol whose open orders cannot be read gets a WARN
// naming its orders.
//
// The same open-order query is what the trader learns its account from as its order stream first opens: what each
// open order of its symbols has filled already is not the run's (learn_open_orders).
// Log target "kestrelon::trader::exchange_trader".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/trader/order_ledger.h"
#include "platform/async/executor.h"
#include "ri_vevizidav/client/unified_rest_client.h"

namespace kestrelon::trader {

// The updates to deliver (each one still subject to the ledger's test for news). `account` begins each line (empty
// for a run's own account; a copy-trading follower's names its user id).
platform::async::Awaitable<std::vector<zq_core::domain::UnifiedOrderUpdate>> reconcile_orders(
    std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient> rest, std::shared_ptr<OrderLedger> ledger,
    std::string account = {});

// For each of `symbols`, what each open order of the account has filled so far (quantity and value), kept in
// `booked` as filled before the trader watched the account: a later update of such an order counts only what it
// fills beyond that. An order that has filled something is named at INFO. A symbol whose open orders cannot be read
// gives the failure text ("Failed to read the open orders of BTC/USDT as the order stream opened: ...").
platform::async::Awaitable<std::optional<std::string>> learn_open_orders(
    std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient> rest, BookedFills& booked,
    std::vector<zq_core::domain::CurrencyPair> symbols, std::string account = {});

}  // namespace kestrelon::trader
