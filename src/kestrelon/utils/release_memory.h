#pragma once

// Hands memory that a finished run freed back to the operating system. The C library keeps freed memory in
// per-thread pools for reuse; a backtest frees tens of megabytes of rows and trader state on whichever pool
// threads it ran, and runs one after another in the same process would otherwise keep each pool's share (the
// resident size grew by about 7 MB per 100,000-candle run while nothing of the earlier runs was alive).
// A no-op where the C library offers no such call.

namespace kestrelon::utils {

void release_freed_memory();

}  // namespace kestrelon::utils
