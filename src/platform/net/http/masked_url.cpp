#include "platform/net/http/masked_url.h"

namespace platform::net::http {

std::string masked_signature(std::string_view url) {
    std::string out(url);
    for (std::size_t at = out.find("signature="); at != std::string::npos; at = out.find("signature=", at + 1)) {
        if (at > 0 && out[at - 1] != '?' && out[at - 1] != '&') continue;
        const std::size_t value = at + 10;
        const std::size_t end = out.find('&', value);
        out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
    }
    return out;
}

}  // namespace platform::net::http
