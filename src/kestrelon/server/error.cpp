/*
 * Writes the JSON object by hand, with quoting and escaping of the message left to
 * write_escaped_string.
 */
#include "kestrelon/server/error.h"

#include "platform/json/write.h"

namespace kestrelon::server {

std::string ErrorResponse::to_json() const {
    std::string out = "{\"message\":";
    platform::json::write_escaped_string(out, message);
    out += "}";
    return out;
}

}  // namespace kestrelon::server
