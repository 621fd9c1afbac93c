// The server's session over plain TCP, compiled once.
#include "support/ws_session_members.h"

namespace support::ws_server_detail {

template class Session<platform::net::ws::detail::PlainStream>;

}  // namespace support::ws_server_detail
