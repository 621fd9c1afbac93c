#include "ri_vevizidav/client/order_fate.h"

#include <string>
#include <utility>

#include "platform/text/debug.h"
#include "zq_core/domain/exchange_error.h"

namespace ri_vevizidav::client {

using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;
using zq_core::domain::GeneralError;

GeneralError name_unknown_orders(GeneralError error,
                                 std::span<const std::optional<zq_core::domain::ClientOrderId>> ids) {
    const ExchangeError* failure = error.get_if<ExchangeError>();
    if (failure == nullptr) return error;
    std::string_view fate;
    if (failure->kind() == ExchangeErrorKind::ParsingError) {
        fate = ids.size() == 1 ? "the order may have been sent: " : "the orders may have been sent: ";
    } else if (failure->kind() != ExchangeErrorKind::MaybeSent) {
        return error;
    }
    std::string message = ids.size() == 1 ? "Order with client order id " : "Orders with client order ids ";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) message.append(", ");
        if (ids[i]) {
            platform::text::write_str_debug(message, ids[i]->value);
        } else {
            message.append("none");
        }
    }
    message.append(": ");
    message.append(fate);
    message.append(failure->message);
    return zq_core::domain::to_general_error(ExchangeError::maybe_sent(std::move(message)));
}

}  // namespace ri_vevizidav::client
