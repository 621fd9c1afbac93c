#pragma once

// What cancelling reads on every KuCoin market:
//
// - a cancel by exchange id answers {"cancelledOrderIds": [...]}: at least one id and no empty one, else a
//   ParsingError "Unable to parse cancel order: the list of cancelled order ids is empty" (or "... holds an empty
//   id"), never a cancelled order without an id;
// - every order of a pair: one DELETE of `path` with `params` ("symbol", and the market's "tradeType" where it names
//   one), answered with KuCoin's envelope over what was cancelled (the ids, or "success"); an answer that is not
//   that envelope is a ParsingError "Unable to parse cancel all orders: ...", never a success, while an empty list
//   of cancelled orders is one.

#include <string>
#include <string_view>
#include <vector>

#include "ri_vevizidav/kucoin/rest/connection.h"

namespace ri_vevizidav::kucoin {

Result<std::vector<std::string>> cancelled_ids(const RestResponse& reply);

Task<void> cancel_every_order(const SignedConnection& connection, std::string_view path, const QueryParams& params);

}  // namespace ri_vevizidav::kucoin
