// coresForThreads() over Linux's sched_getaffinity(); elsewhere the cores the system reports.
#include "cores.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace chromasift::cli {

unsigned coresForThreads() {
#if defined(_WIN32)
    // Measured under wine, several threads took longer than one for every format (each wait and
    // wake-up of a thread is a call to the wine server): one by default, until Windows itself
    // says otherwise; -j still takes more.
    return 1;
#else
#if defined(__linux__)
    // Threads beyond the cores the process may run on only take turns on them.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
#endif
    return std::thread::hardware_concurrency();
#endif
}

}  // namespace chromasift::cli
