// Large pages for memory the tool holds a lot of: where the system gives them only when asked.
#ifndef CHROMASIFT_CLI_LARGEPAGES_H
#define CHROMASIFT_CLI_LARGEPAGES_H

#include <cstddef>

namespace chromasift::cli {

// Asks the system to back `bytes` at `memory` (aligned to a large page, a whole number of them)
// with large pages. Only advice: where the system declines or has none, nothing changes.
void askForLargePages(char* memory, std::size_t bytes);

}  // namespace chromasift::cli

#endif
