#include "kestrelon/datasource/settings.h"

#include <cstdlib>

#include "platform/text/utf8.h"

namespace kestrelon::datasource {

namespace {

// The variable's value; none when unset or not valid UTF-8.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !platform::text::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

}  // namespace

std::string restful_address(std::string_view path) {
    std::string base = environment("DATASOURCE_RESTFUL_HOST").value_or(std::string(default_restful_host));
    // An address given with a trailing slash ("https://data.example/") names the same service: the path's own
    // slash would make its request path begin with two.
    while (base.ends_with('/') && path.starts_with('/')) base.pop_back();
    base.append(path);
    return base;
}

std::string ws_address() { return environment("DATASOURCE_WS_URL").value_or(std::string(default_ws_url)); }

}  // namespace kestrelon::datasource
