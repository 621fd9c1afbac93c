#include "zq_core/client/ws/ws_error.h"

namespace zq_core::client::ws {

std::string WsError::to_string() const { return "Unknown: " + unknown_.message(); }

std::string WsError::debug() const {
    std::string out = "Unknown(";
    platform::text::write_debug(out, unknown_);
    out.push_back(')');
    return out;
}

}  // namespace zq_core::client::ws
