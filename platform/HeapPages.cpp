#include "platform/HeapPages.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#endif

void PrepareHeapForLargeLists()
{
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = 2u << 20;
    constexpr int kReserve = 96 << 20; // room for a list of about 100,000 tasks and its rows
    // Blocks up to 32 MB come from the heap, and the heap keeps what is freed.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // The next growth of the heap reserves the whole room at once: one region to advise.
    mallopt(M_TOP_PAD, kReserve);
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // More than the heap has free, so it grows; kept in a volatile so the pair is not elided.
    void *volatile probe = std::malloc(8 << 20);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(probe);
    mallopt(M_TOP_PAD, 1 << 20); // later growth in ordinary steps
    const std::uintptr_t start = (before + kLargePage - 1) & ~(kLargePage - 1);
    if (after > start + kLargePage)
        madvise(reinterpret_cast<void *>(start), (after - start) & ~(kLargePage - 1),
                MADV_HUGEPAGE);
#endif
}
