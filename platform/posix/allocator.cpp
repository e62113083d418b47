#include "platform/posix/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace gd {

void KeepLargeBlocksReturnable() {
#if defined(__GLIBC__)
  constexpr int kLargeBlockBytes = 128 * 1024;  // glibc's own starting threshold
  mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}

}  // namespace gd
