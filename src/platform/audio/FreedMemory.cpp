#include "platform/audio/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace gira {

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace gira
