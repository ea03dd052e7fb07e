// The test hosts' reporting: one line per case ("ok NAME" or "FAIL NAME: ..."), a count of the
// failed cases for the exit status, and a crash reported as the failure of the case it ended.
#ifndef CHROMASIFT_PLUGIN_TESTHOST_HOSTCHECK_H
#define CHROMASIFT_PLUGIN_TESTHOST_HOSTCHECK_H

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

namespace hostcheck {

inline int failureCount = 0;
inline std::string currentCase;
inline bool currentCaseFailed = false;

// Bytes as a C string literal, so that control bytes and escapes show in a failure.
inline std::string printable(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

inline void check(bool passed, const std::string& what) {
    if (!passed) {
        std::printf("FAIL %s: %s\n", currentCase.c_str(), what.c_str());
        currentCaseFailed = true;
    }
}

inline void checkEqual(const std::string& actual, const std::string& expected,
                       const std::string& what) {
    if (actual == expected) {
        return;
    }
    // Whole documents are long: show where they part.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    const std::size_t from = at < 20 ? 0 : at - 20;
    check(false, what + " differs at byte " + std::to_string(at) + ": " +
                     printable(actual.substr(from, 60)) + ", expected " +
                     printable(expected.substr(from, 60)));
}

inline void runCase(const std::string& name, const std::function<void()>& body) {
    currentCase = name;
    currentCaseFailed = false;
    body();
    if (currentCaseFailed) {
        ++failureCount;
    } else {
        std::printf("ok %s\n", name.c_str());
    }
}

inline LONG WINAPI reportCrash(EXCEPTION_POINTERS* info) {
    std::printf("FAIL %s: crashed with exception 0x%08lx\n", currentCase.c_str(),
                static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    std::fflush(stdout);
    ExitProcess(70);
}

// The closing line and the exit status of a host.
inline int finish() {
    std::printf("%d failed\n", failureCount);
    return failureCount == 0 ? 0 : 1;
}

// The hosts' clock for their benchmarks, in seconds.
inline double seconds() {
    LARGE_INTEGER frequency{};
    LARGE_INTEGER now{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <typename Function>
Function exported(HMODULE module, const char* name) {
    // Through a generic function pointer: a direct cast from FARPROC warns under
    // -Wcast-function-type.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace hostcheck

#endif
