#include "outputfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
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
// only static storage, so the name waits here from its creation until the rename.
char pendingName[4096];
volatile std::sig_atomic_t namePending = 0;

// The one place that knows how each system delivers an interrupt.
#ifdef _WIN32
constexpr int interruptSignals[] = {SIGINT, SIGTERM, SIGBREAK};

void removePendingAndStop(int signalNumber) {
    // Windows runs the handler with the default action already back in place. It cannot remove
    // a file that is still open: what it can do is try.
    if (namePending != 0) {
        ::_unlink(pendingName);
    }
    std::raise(signalNumber);
}

// A Windows process starts with every signal at its default: there is no disposition to keep.
void catchInterrupts() {
    for (const int signalNumber : interruptSignals) {
        std::signal(signalNumber, removePendingAndStop);
    }
}

// Windows has no signal mask; its handlers do not interrupt the main thread either. The
// constructor of its own only keeps the guards below from counting as unused.
class InterruptsHeld {
public:
    InterruptsHeld() {}
};

std::string ownDescriptorFolder() {
    return {};
}

const char* const standardInputName = "";
#else
// SIGXFSZ: a file-size limit ends the process while it writes the file beside the target.
constexpr int interruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ};

sigset_t interruptSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : interruptSignals) {
        sigaddset(&set, signalNumber);
    }
    return set;
}

extern "C" void removePendingAndStop(int signalNumber) {
    if (namePending != 0) {
        ::unlink(pendingName);
    }
    // SA_RESETHAND has put the default action back. The signal stays blocked until this handler
    // returns; then the raised copy ends the process as the first one would have.
    ::raise(signalNumber);
}

void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = removePendingAndStop;
    action.sa_mask = interruptSet();
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (const int signalNumber : interruptSignals) {
        // A signal the caller ignores (nohup, a background job) stays ignored; it is never
        // passed through SIG_IGN on the way, which would lose one that arrives meanwhile.
        struct sigaction old {};
        if (::sigaction(signalNumber, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            ::sigaction(signalNumber, &action, nullptr);
        }
    }
}

// Holds back the interrupts while a file beside the target and the name the handler removes
// disagree: while it is created and named, and while it is renamed or removed.
class InterruptsHeld {
public:
    InterruptsHeld() {
        const sigset_t set = interruptSet();
        ::sigprocmask(SIG_BLOCK, &set, &previous);
    }
    ~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t previous{};
};

// Set by the first thread that faults on the mapped input; the ones after it wait for its exit.
std::atomic_flag faultReported = ATOMIC_FLAG_INIT;

extern "C" void removePendingAndFailOnFault(int) {
    if (faultReported.test_and_set()) {
        for (;;) {
            ::pause();
        }
    }
    if (namePending != 0) {
        ::unlink(pendingName);
    }
    static const char message[] =
        "chromasift: cannot read the input: the file was cut short while it was read\n";
    const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    static_cast<void>(written);
    ::_exit(1);
}

// The name under which standard input is found as a file.
const char* const standardInputName = "/dev/stdin";

// The folder through which /proc shows this process's open descriptors.
std::string ownDescriptorFolder() {
    return "/proc/" + std::to_string(::getpid()) + "/";
}
#endif

void catchInterruptsOnce() {
    static const bool caught = [] {
        catchInterrupts();
        return true;
    }();
    static_cast<void>(caught);
}

std::string named(const fs::path& name) {
    return "'" + name.string() + "'";
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

#ifdef _WIN32
// Whether `file` names one of the devices Windows keeps in every folder (NUL, CON, PRN, AUX,
// COM1 to COM9, LPT1 to LPT9), whatever its case or extension: "NUL" and "nul.txt" are the null
// device. Such a name has no file to rename over and the file system does not show it, so it is
// written where it is, as `-o NUL` is meant.
bool isWindowsDevice(const fs::path& file) {
    std::string stem = file.filename().string();
    stem = stem.substr(0, stem.find('.'));
    stem.erase(stem.find_last_not_of(' ') + 1);
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (stem == "NUL" || stem == "CON" || stem == "PRN" || stem == "AUX") {
        return true;
    }
    return stem.size() == 4 && (startsWith(stem, "COM") || startsWith(stem, "LPT")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

#endif

// Where the links from the given name end, and whether one of them passed through /proc: such
// a name stands for an open file (a pipe, a socket, a descriptor of ours), not for a directory
// entry that could be renamed over.
struct Destination {
    fs::path path;
    bool throughProc = false;
    int ownDescriptor = -1;
};

Destination follow(const fs::path& given, std::error_code& error) {
    Destination destination{given};
    // As many links as the kernel follows before ELOOP.
    for (int link = 0; link < 40; ++link) {
        const fs::path& current = destination.path;
        std::error_code ignored;
        const fs::path folder =
            fs::canonical(current.has_parent_path() ? current.parent_path() : ".", ignored);
        const std::string folderText = folder.string();
        if (!ignored && (folderText == "/proc" || startsWith(folderText, "/proc/"))) {
            destination.throughProc = true;
            const std::string own = ownDescriptorFolder();
            const std::string number = current.filename().string();
            // /proc/self/fd/N and /proc/thread-self/fd/N both lead to our descriptor N.
            if (!own.empty() && startsWith(folderText, own) && folder.filename() == "fd" &&
                !number.empty() && number.size() < 10 &&
                number.find_first_not_of("0123456789") == std::string::npos) {
                destination.ownDescriptor = std::stoi(number);
            }
            return destination;
        }
        if (!fs::is_symlink(fs::symlink_status(current, ignored))) {
            return destination;
        }
        const fs::path next = fs::read_symlink(current, error);
        if (error) {
            return destination;
        }
        destination.path = next.is_absolute() ? next : current.parent_path() / next;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return destination;
}

}  // namespace

void failWhenMappedInputShrinks() {
#ifndef _WIN32
    struct sigaction action {};
    action.sa_handler = removePendingAndFailOnFault;
    action.sa_mask = interruptSet();
    ::sigaction(SIGBUS, &action, nullptr);
#endif
}

bool DescriptorBuffer::writeAll(const char* text, std::size_t count) {
    while (count > 0) {
        // In pieces a 32-bit count can hold, which is what Windows' write() takes.
        const auto piece = static_cast<unsigned>(std::min<std::size_t>(count, 1U << 30));
        const auto written = ::write(descriptor, text, piece);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool DescriptorBuffer::flush() {
    const std::size_t waiting = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer.data(), buffer.data() + buffer.size());
    return writeAll(buffer.data(), waiting);
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type character) {
    if (!flush()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(character, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(character);
        pbump(1);
    }
    return traits_type::not_eof(character);
}

std::streamsize DescriptorBuffer::xsputn(const char* text, std::streamsize count) {
    const auto size = static_cast<std::size_t>(count);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), text, size);
        pbump(static_cast<int>(count));
        return count;
    }
    // Too big for what is left: one write for what waits, one for the rest.
    return flush() && writeAll(text, size) ? count : 0;
}

int DescriptorBuffer::sync() {
    return flush() ? 0 : -1;
}

OutputFile::OutputFile(std::string outputPath) : path(std::move(outputPath)) {}

OutputFile::~OutputFile() {
    close();
    if (!temporary.empty()) {
        const InterruptsHeld held;
        ::unlink(temporary.string().c_str());
        namePending = 0;
    }
}

void OutputFile::close() {
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

bool OutputFile::fail(const char* what, int error) {
    reason = std::string(what) + " " + named(path) + ": " + std::strerror(error);
    return false;
}

bool OutputFile::open() {
    catchInterruptsOnce();
    std::error_code failure;
    const Destination destination = follow(path, failure);
    if (failure) {
        reason = "cannot create " + named(path) + ": " + failure.message();
        return false;
    }
    target = destination.path;
    if (destination.ownDescriptor >= 0) {
        // Our own descriptor, as /dev/stdout: write it with the offset and the append mode the
        // shell gave it, so that what others write before or after stays.
        descriptor = ::dup(destination.ownDescriptor);
        if (descriptor < 0) {
            return fail("cannot write", errno);
        }
        buffer.attach(descriptor);
        return true;
    }
#ifdef _WIN32
    if (isWindowsDevice(target)) {
        return openInPlace();
    }
#endif
    const fs::file_status status = fs::status(target, failure);
    if (fs::is_directory(status)) {
        return fail("cannot create", EISDIR);
    }
    if (destination.throughProc || (fs::exists(status) && !fs::is_regular_file(status))) {
        // A device, a pipe or what /proc shows cannot be renamed over: it is written where it is.
        return openInPlace();
    }
    const bool exists = fs::exists(status);
    if (exists) {
        // The rename would replace a file the user may not write: ask the file itself.
        const int probe = ::open(target.string().c_str(), O_WRONLY | O_BINARY);
        if (probe < 0) {
            return fail("cannot write", errno);
        }
        ::close(probe);
    }
    const int created = createBeside(target);
    if (created == 0) {
        if (exists) {
            fs::permissions(temporary, status.permissions(), failure);
        }
        buffer.attach(descriptor);
        return true;
    }
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    const bool folderLocked = created == EACCES || created == EPERM;
    if (folderLocked && exists) {
        if (isTheInput(target)) {
            reason = "cannot write " + named(path) + " in place (the folder " + named(folder) +
                     " is not writable): it is the input, which would be emptied before it is read";
            return false;
        }
        note = "the folder " + named(folder) + " is not writable: " + std::strerror(created) +
               "; writing " + named(path) + " in place, not atomically";
        return openInPlace();
    }
    if (folderLocked) {
        reason = "cannot create " + named(path) + ": the folder " + named(folder) +
                 " is not writable: " + std::strerror(created);
        return false;
    }
    return fail("cannot create", created);
}

bool OutputFile::isTheInput(const fs::path& file) const {
    std::error_code failure;
    const fs::path inputFile = input.empty() ? fs::path(standardInputName) : fs::path(input);
    return !inputFile.empty() && fs::equivalent(inputFile, file, failure) && !failure;
}

bool OutputFile::openInPlace() {
    descriptor = ::open(target.string().c_str(), O_WRONLY | O_TRUNC | O_BINARY);
    if (descriptor < 0) {
        return fail("cannot write", errno);
    }
    buffer.attach(descriptor);
    return true;
}

// Returns 0, or the errno value that kept the file from being created.
int OutputFile::createBeside(const fs::path& finalPath) {
    std::random_device seed;
    std::mt19937 random(seed());
    const fs::path folder = finalPath.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = (folder / ("." + finalPath.filename().string() + "." +
                                                 std::to_string(random() % 1000000000) + ".tmp"))
                                          .string();
        if (candidate.size() >= sizeof pendingName) {
            return ENAMETOOLONG;
        }
        // No interrupt between the file's creation and the handler's knowing its name.
        const InterruptsHeld held;
        // Exclusive creation: the name may not belong to anybody else. Mode 0666 less the
        // umask is what a file created in place would get.
        descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return errno;
        }
        std::memcpy(pendingName, candidate.c_str(), candidate.size() + 1);
        namePending = 1;
        temporary = candidate;
        return 0;
    }
    return EEXIST;
}

bool OutputFile::commit() {
    if (!buffer.flush()) {
        return fail("cannot write", errno);
    }
    const int closing = descriptor;
    descriptor = -1;
    if (::close(closing) != 0) {
        return fail("cannot write", errno);
    }
    if (temporary.empty()) {
        return true;
    }
    std::error_code failure;
    {
        // The name is forgotten only once the file has it no more.
        const InterruptsHeld held;
        fs::rename(temporary, target, failure);
        if (!failure) {
            namePending = 0;
            temporary.clear();
        }
    }
    if (failure) {
        reason = "cannot write " + named(path) + ": " + failure.message();
        return false;
    }
    return true;
}

}  // namespace chromasift::cli
