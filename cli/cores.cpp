// usableCores() over Linux's sched_getaffinity(); elsewhere the cores the system reports.
#include "cores.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace chromasift::cli {

unsigned usableCores() {
#if defined(__linux__)
    // Threads beyond the cores the process may run on only take turns on them.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
#endif
    return std::thread::hardware_concurrency();
}

}  // namespace chromasift::cli
