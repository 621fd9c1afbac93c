#pragma once

// What log lines and error texts show of a request address: a signed address (a "signature" query parameter,
// as Binance's) can be replayed for as long as the exchange accepts its timestamp, so its signature never shows.

#include <string>
#include <string_view>

namespace platform::net::http {

// The address with the value of every "signature" query parameter replaced by "***".
std::string masked_signature(std::string_view url);

}  // namespace platform::net::http
