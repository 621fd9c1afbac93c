#pragma once

// The mark of a placement that failed but may have placed its order (MaybeSent: no answer said what became of
// it), with the client order id the order went out with. Whoever learns of the failure finds the order by that id
// (the open orders, the order updates), or cancels it, instead of taking it as refused.

#include <string>
#include <utility>

#include "zq_core/domain/general_error.h"

namespace zq_core::domain {

struct MaybeSentOrder {
    std::string client_order_id;
};

// The failure, reading `text`, of the placement of the order `client_order_id`, which may have been sent.
inline GeneralError maybe_sent_order(std::string client_order_id, std::string text) {
    return GeneralError::wrap(MaybeSentOrder{std::move(client_order_id)}, std::move(text));
}

// The order the failed placement `error` may have placed, when it is so marked.
inline const MaybeSentOrder* maybe_sent_order_of(const GeneralError& error) { return error.find<MaybeSentOrder>(); }

}  // namespace zq_core::domain
