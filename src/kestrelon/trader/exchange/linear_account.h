#pragma once

// The two calls of a Bybit linear account that tell its position mode and whether it is a unified account: the
// seam of the position-mode check (position_mode.h), made by `ExchangeAccess::linear_account`.

#include <vector>

#include "kestrelon/trader/exchange/exchange_access.h"
#include "platform/async/executor.h"
#include "ri_vevizidav/bybit/models/account.h"
#include "ri_vevizidav/bybit/models/position.h"
#include "zq_core/domain/order_request.h"

namespace kestrelon::trader {

class LinearAccount {
public:
    virtual ~LinearAccount() = default;
    virtual platform::async::Awaitable<AccessResult<ri_vevizidav::bybit::models::AccountInfoResult>> get_account_info()
        const = 0;
    // `params` holds "symbol".
    virtual platform::async::Awaitable<AccessResult<std::vector<ri_vevizidav::bybit::models::PositionInfo>>>
    get_position_info(zq_core::domain::ExtraParams params) const = 0;
    // Closes the account's connections (their thread joined); later calls fail.
    virtual platform::async::Awaitable<void> close() const = 0;
};

}  // namespace kestrelon::trader
