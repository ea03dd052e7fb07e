// How many cores the default threads of a conversion may take.
#ifndef CHROMASIFT_CLI_CORES_H
#define CHROMASIFT_CLI_CORES_H

namespace chromasift::cli {

// The cores this process may run on: its CPU affinity where the system tells it (a taskset, a
// container's cpuset), else every core the system has; 0 when unknown. One on Windows.
unsigned coresForThreads();

}  // namespace chromasift::cli

#endif
