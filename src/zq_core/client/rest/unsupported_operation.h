#pragma once

// What a market client answers, at once and sending nothing, for an operation its market does not offer yet:
// "<Exchange debug name> has yet to implement <operation>" ("GmexSpot has yet to implement get_funding_rate").

#include <string_view>

#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::client::rest {

domain::GeneralError not_implemented(domain::Exchange exchange, std::string_view operation);

}  // namespace zq_core::client::rest
