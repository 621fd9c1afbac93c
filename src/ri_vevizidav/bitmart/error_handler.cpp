#include "ri_vevizidav/bitmart/error_handler.h"

namespace ri_vevizidav::bitmart {

std::optional<zq_core::domain::ExchangeError> error_from_response(std::uint16_t status, std::string_view content) {
    return binance::error_from_response(status, content);
}

}  // namespace ri_vevizidav::bitmart
