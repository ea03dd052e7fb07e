#include "outputfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace chromasift::cli {
namespace fs = std::filesystem;

namespace {

// An interrupted conversion must not leave its file beside the target. A signal handler reaches
// only static storage, so the name waits here while the file is open.
char pendingName[4096];
volatile std::sig_atomic_t namePending = 0;

constexpr int interruptSignals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

void removePendingAndStop(int signalNumber) {
    if (namePending != 0) {
        ::unlink(pendingName);
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void removeOnInterrupt(const fs::path& name) {
    const std::string text = name.string();
    if (text.size() >= sizeof pendingName) {
        return;
    }
    std::memcpy(pendingName, text.c_str(), text.size() + 1);
    namePending = 1;
    for (const int signalNumber : interruptSignals) {
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (std::signal(signalNumber, SIG_IGN) != SIG_IGN) {
            std::signal(signalNumber, removePendingAndStop);
        }
    }
}

}  // namespace

OutputFile::OutputFile(std::string outputPath) : path(std::move(outputPath)) {}

OutputFile::~OutputFile() {
    namePending = 0;
    if (!temporary.empty()) {
        file.close();
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
}

bool OutputFile::open() {
    std::error_code error;
    target = path;
    // Replace the file a link points to, not the link.
    if (fs::is_symlink(fs::symlink_status(target, error))) {
        target = fs::weakly_canonical(target, error);
        if (error) {
            reason = error.message();
            return false;
        }
    }
    const fs::file_status status = fs::status(target, error);
    if (fs::is_directory(status)) {
        reason = std::strerror(EISDIR);
        return false;
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A device or a pipe cannot be renamed over, and holds nothing a failure could spoil.
        errno = 0;
        file.open(target, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!file) {
            reason = std::strerror(errno != 0 ? errno : EIO);
            return false;
        }
        return true;
    }
    if (!createBeside(target)) {
        return false;
    }
    if (fs::exists(status)) {
        fs::permissions(temporary, status.permissions(), error);
    }
    return true;
}

bool OutputFile::createBeside(const fs::path& finalPath) {
    std::random_device seed;
    std::mt19937 random(seed());
    const fs::path directory = finalPath.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = directory / ("." + finalPath.filename().string() + "." +
                                                std::to_string(random() % 1000000000) + ".tmp");
        // Exclusive creation: the name may not belong to anybody else. Mode 0666 less the
        // umask is what a file created in place would get.
        const int descriptor =
            ::open(candidate.string().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST) {
                continue;
            }
            reason = std::strerror(errno);
            return false;
        }
        ::close(descriptor);
        temporary = candidate;
        removeOnInterrupt(temporary);
        file.open(temporary, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!file) {
            reason = std::strerror(errno != 0 ? errno : EIO);
            return false;
        }
        return true;
    }
    reason = std::strerror(EEXIST);
    return false;
}

bool OutputFile::commit() {
    errno = 0;
    file.close();
    if (file.fail()) {
        reason = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    if (temporary.empty()) {
        return true;
    }
    std::error_code error;
    namePending = 0;
    fs::rename(temporary, target, error);
    if (error) {
        reason = error.message();
        return false;
    }
    temporary.clear();
    return true;
}

}  // namespace chromasift::cli
