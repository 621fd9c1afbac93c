// The connection core over plain TCP, compiled once.
#include "platform/net/ws/detail/basic_core_read.h"
#include "platform/net/ws/detail/basic_core_write.h"

namespace platform::net::ws::detail {

template class BasicCore<PlainStream>;

}  // namespace platform::net::ws::detail
