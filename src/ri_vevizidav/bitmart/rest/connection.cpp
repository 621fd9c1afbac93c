#include "ri_vevizidav/bitmart/rest/connection.h"

template ri_vevizidav::binance::Result<ri_vevizidav::binance::OpenedConnection>
ri_vevizidav::binance::open_connection<ri_vevizidav::bitmart::ApiType>(
    const BasicMarketRow<ri_vevizidav::bitmart::ApiType>& market, std::string api_key, std::string api_secret,
    zq_core::domain::Environment environment, std::optional<std::string> client_id,
    std::optional<std::uint64_t> recv_window, const zq_core::domain::SharedCache& cache, ClientSettings settings);
