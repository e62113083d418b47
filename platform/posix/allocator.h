// How the C library's allocator gives memory back to the system.
#pragma once

namespace gd {

// The GL driver frees and takes again blocks of hundreds of KiB as molecules and looks
// change. glibc raises its threshold for mapping a block of its own after the first such
// block is freed, so later ones come from the heap, whose freed middle stays resident: over
// hours the process would keep the peak of every mix. A fixed threshold hands large blocks
// back to the system when they are freed. Call once, before the first window.
void KeepLargeBlocksReturnable();

}  // namespace gd
