// How many cores the tool may use for the default number of threads.
#ifndef CHROMASIFT_CLI_CORES_H
#define CHROMASIFT_CLI_CORES_H

namespace chromasift::cli {

// The cores this process may run on: its CPU affinity where the system tells it (a taskset, a
// container's cpuset), else every core the system has; 0 when unknown.
unsigned usableCores();

}  // namespace chromasift::cli

#endif
