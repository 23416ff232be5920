/*
 * Asks glibc's allocator to release free memory; elsewhere it does nothing.
 */
#include "core/foundation/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qm {

void returnFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace qm
