// The configuration reader on arbitrary files, against a model of the format read straight off
// the rules: lines at line feeds, comments, "$name=value" lines, continuation lines, and values
// that add up after one blank.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "configurationreader.h"
#include "fuzzcheck.h"

namespace {

// Each input is parsed twice, once by ConfigurationReader from a scratch file and once by the
// small parser here from the same bytes in memory, and any difference aborts the run. modelOf cuts
// the content into lines and hands readLine the same name variable each time, which is how a
// continuation line finds the parameter it extends. The names keep every definition in order,
// repeats included, while the values hold one joined text per name.
struct Model {
    std::map<std::string, std::string> values;
    std::vector<std::string> names;
};

// Only trailing blanks go, so "$ Size =4" is stored under " size".
std::string lowerTrimmed(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r')) {
        name.pop_back();
    }
    return name;
}

void readLine(Model& model, const std::string& line, std::string& name, std::string& value) {
    std::size_t significant = 0;
    while (significant < line.size() && (line[significant] == ' ' || line[significant] == '\t')) {
        ++significant;
    }
    // The length counts blanks and a carriage return too: "ab" is dropped even as a continuation,
    // while "$a=" just passes and defines an empty value.
    if (line.size() < 3 || significant == line.size() || line[significant] == '#') {
        return;
    }
    if (line[significant] == '$') {
        std::size_t assignment = significant + 1;
        while (assignment < line.size() && line[assignment] != '=') {
            ++assignment;
        }
        if (assignment == line.size()) {
            return;  // "$" without "=" defines nothing
        }
        name = lowerTrimmed(line.substr(significant + 1, assignment - significant - 1));
        model.names.push_back(name);
        value = line.substr(assignment + 1);
    } else {
        // A continuation keeps its indentation; before any definition it lands under the empty
        // name, which is never listed in names.
        value = line;
    }
    std::string& stored = model.values[name];
    // "$a=one" followed by "$A=two" gives "one two"; an empty second value still adds the blank.
    stored = stored.empty() ? value : stored + " " + value;
}

Model modelOf(const std::string& content) {
    Model model;
    std::string name;
    std::string value;
    std::string line;
    for (const char c : content) {
        if (c == '\n') {
            readLine(model, line, name, value);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) {
        readLine(model, line, name, value);
    }
    return model;
}

const std::string& scratchFile() {
    // The process id keeps fuzzers running in parallel off each other's file.
    static const std::string path =
        "/tmp/chromasift-fuzz-config-" + std::to_string(static_cast<long>(getpid()));
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content = chromasift::fuzz::bytes(data, size);
    {
        std::ofstream file(scratchFile(), std::ios::binary | std::ios::trunc);
        file << content;
        FUZZ_CHECK(file.good());
    }
    ConfigurationReader reader(scratchFile());
    // Removed before the comparisons, since one that aborts would leave the file behind.
    std::remove(scratchFile().c_str());
    const Model model = modelOf(content);

    FUZZ_CHECK(reader.found());
    FUZZ_CHECK(reader.getParameterNames() == model.names);
    for (const auto& [name, value] : model.values) {
        FUZZ_CHECK(reader.getParameter(name) == value);
        // A C string ends at the first zero byte, so the value is cut there; without one, npos
        // keeps it whole.
        FUZZ_CHECK(std::string(reader.getCParameter(name)) == value.substr(0, value.find('\0')));
    }
    // Stored names are lower case, so this one was never defined: asking gives an empty value
    // and adds no name.
    FUZZ_CHECK(reader.getParameter("Undefined").empty());
    FUZZ_CHECK(reader.getParameterNames() == model.names);
    return 0;
}
