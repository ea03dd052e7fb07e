// ConfigurationReader: parses the settings file once, lines, comments and continuations, into
// a map of lower-case names.
#include "configurationreader.h"

#include <fstream>

#include "stringtools.h"

namespace {

// Ordinary lines fit without the buffer regrowing; longer ones are still read whole.
constexpr std::size_t ReservedLineLength = 500;
constexpr std::size_t ShortestLine = 3;

}  // namespace

ConfigurationReader::ConfigurationReader(const std::string& configFileName) : fileFound(false) {
    std::ifstream configFile(configFileName);
    fileFound = configFile.is_open();
    if (!fileFound) {
        return;
    }

    std::string line;
    line.reserve(ReservedLineLength);
    std::string name;
    std::string value;
    // A read error ends the loop like the end of the file; what was read stays.
    while (std::getline(configFile, line)) {
        if (line.size() < ShortestLine) {
            continue;
        }
        const std::size_t significant = line.find_first_not_of(" \t");
        if (significant == std::string::npos || line[significant] == '#') {
            continue;
        }
        if (line[significant] == '$') {
            const std::size_t assignment = line.find('=', significant + 1);
            // Without "=" the line defines nothing; storing anyway would repeat the previous value.
            if (assignment == std::string::npos) {
                continue;
            }
            name = chromasift::StringTools::trimRight(chromasift::StringTools::lowerCase(
                line.substr(significant + 1, assignment - significant - 1)));
            parameterNames.push_back(name);
            value = line.substr(assignment + 1);
        } else {
            value = line;
        }

        std::string& stored = parameters[name];
        if (stored.empty()) {
            stored = value;
        } else {
            stored += ' ';
            stored += value;
        }
    }
}

ConfigurationReader::~ConfigurationReader() = default;

bool ConfigurationReader::found() {
    return fileFound;
}

std::string& ConfigurationReader::getParameter(const std::string& paramName) {
    return parameters[paramName];
}

const char* ConfigurationReader::getCParameter(const std::string& paramName) {
    return parameters[paramName].c_str();
}

std::vector<std::string>& ConfigurationReader::getParameterNames() {
    return parameterNames;
}
