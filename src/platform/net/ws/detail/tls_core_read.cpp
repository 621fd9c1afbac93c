// The connection core over TLS, compiled once: the class with its reading side here, the writing side in
// tls_core_write.cpp (the two halves take about as long to compile).
#include "platform/net/ws/detail/basic_core_read.h"

namespace platform::net::ws::detail {

template class BasicCore<TlsStream>;

}  // namespace platform::net::ws::detail
