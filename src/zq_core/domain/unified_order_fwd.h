#pragma once

// The name of the adapters' order record (unified_order.h), for the declarations that only name it: a market
// client's operations, its conversions' signatures, its batch outcomes. A unit that builds, reads, copies or awaits
// one includes unified_order.h, so that an edit of the record rebuilds those units and no other.

namespace zq_core::domain {

template <class Orig>
struct UnifiedOrder;

}  // namespace zq_core::domain
