// askForLargePages() over Linux's madvise(MADV_HUGEPAGE); elsewhere the system decides alone.
#include "largepages.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace chromasift::cli {

#if defined(__linux__) && defined(MADV_HUGEPAGE)

void askForLargePages(char* memory, std::size_t bytes) {
    // With transparent huge pages set to "madvise" (a common default) memory gets them only when
    // asked; with "always" this changes nothing, with "never" the call fails, which is harmless.
    madvise(memory, bytes, MADV_HUGEPAGE);
}

#else

void askForLargePages(char*, std::size_t) {}

#endif

}  // namespace chromasift::cli
