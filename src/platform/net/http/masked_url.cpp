#include "platform/net/http/masked_url.h"

namespace platform::net::http {

namespace {

// Replaces the value of every query parameter `name` (the text before "=") by "***". Binance names its signature
// "signature", Zoomex "sign".
void mask_parameter(std::string& out, std::string_view name) {
    const std::string key = std::string(name) + "=";
    for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
        if (at == 0 || (out[at - 1] != '?' && out[at - 1] != '&')) continue;
        const std::size_t value = at + key.size();
        const std::size_t end = out.find('&', value);
        out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
    }
}

}  // namespace

std::string masked_signature(std::string_view url) {
    std::string out(url);
    mask_parameter(out, "signature");
    mask_parameter(out, "sign");
    return out;
}

}  // namespace platform::net::http
