// The server's session over TLS, compiled once.
#include "support/ws_session_members.h"

namespace support::ws_server_detail {

template class Session<platform::net::ws::detail::TlsStream>;

}  // namespace support::ws_server_detail
