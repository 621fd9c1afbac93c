#include "kestrelon/utils/release_memory.h"

#include <cstdlib>  // defines __GLIBC__ with the GNU C library

// Under a sanitizer the allocator is the sanitizer's, not glibc's: trimming glibc's arenas would touch memory
// glibc never handed out.
#if defined(__GLIBC__) && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define KN_TRIM_GLIBC_HEAP 1
#include <malloc.h>
#endif

namespace kestrelon::utils {

void release_freed_memory() {
#if defined(KN_TRIM_GLIBC_HEAP)
    (void)::malloc_trim(0);
#endif
}

}  // namespace kestrelon::utils
