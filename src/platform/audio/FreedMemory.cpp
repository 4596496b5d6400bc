#include "platform/audio/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace gira {

void returnLargeBlocksPromptly() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace gira
