// The file entry points on faults that need the system's help to stage: an input the process may
// not read, and a standard output whose reader has gone away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "codegenerator.h"
#include "plaintextgenerator.h"
#include "testfiles.h"

namespace chromasift {
namespace {

namespace fs = std::filesystem;

using testfiles::readFile;
using testfiles::TempDir;

TEST(EntryPointFaults, UnreadableInputFailsAndLeavesTheOutputAlone) {
    TempDir dir;
    const fs::path input = dir / "secret.txt";
    const fs::path output = dir / "out.txt";
    std::ofstream(input) << "\x1b[1mtext\n";
    std::ofstream(output) << "keep";
    ASSERT_EQ(chmod(input.c_str(), 0), 0);

    // Root reads any file, so the conversion runs in a child that gives up root first; the
    // temporary folder is root's alone, which the unprivileged child cannot enter either.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(100);
        }
        PlaintextGenerator generator;
        const ConversionResult result = generator.generateFile(input.string(), output.string());
        const bool emptyString = generator.generateStringFromFile(input.string()).empty();
        _exit(static_cast<int>(result) + (emptyString ? 0 : 10));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(INPUT_FAILED))
        << "result + 10 if generateStringFromFile returned text; 100: could not drop root";
    EXPECT_EQ(readFile(output), "keep");
}

// Points standard output at a pipe whose read end is closed, as in `tool | head -c 10` once head
// has exited, and puts everything back afterwards.
class ClosedPipeOnStdout {
public:
    ClosedPipeOnStdout() {
        std::cout.flush();
        std::fflush(stdout);
        previousHandler = std::signal(SIGPIPE, SIG_IGN);
        int ends[2];
        if (pipe(ends) == 0) {
            close(ends[0]);
            savedStdout = dup(STDOUT_FILENO);
            dup2(ends[1], STDOUT_FILENO);
            close(ends[1]);
        }
    }
    ~ClosedPipeOnStdout() {
        __fpurge(stdout);  // drop what the failed writes left in the buffer
        clearerr(stdout);
        std::cout.clear();
        if (savedStdout != -1) {
            dup2(savedStdout, STDOUT_FILENO);
            close(savedStdout);
        }
        std::signal(SIGPIPE, previousHandler);
    }
    bool ready() const { return savedStdout != -1; }

private:
    int savedStdout = -1;
    void (*previousHandler)(int) = SIG_DFL;
};

TEST(EntryPointFaults, ClosedPipeOnStandardOutputIsAnOutputFailure) {
    TempDir dir;
    const fs::path input = dir / "in.txt";
    std::ofstream(input) << "\x1b[31mred\x1b[0m\n";
    PlaintextGenerator generator;
    generator.setPlainOutput(true);

    ConversionResult fromFile = CONVERSION_OK;
    ConversionResult fromString = CONVERSION_OK;
    {
        ClosedPipeOnStdout closed;
        ASSERT_TRUE(closed.ready());
        fromFile = generator.generateFile(input.string(), "");
        std::cout.clear();
        fromString = generator.generateFileFromString(std::string(100000, 'x'), "");
    }
    EXPECT_EQ(fromFile, OUTPUT_FAILED);
    EXPECT_EQ(fromString, OUTPUT_FAILED);
}

}  // namespace
}  // namespace chromasift
