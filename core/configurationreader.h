// A reader of "$name=value" settings files, read once into memory and asked by name.
// Standard C++ only, like the rest of the core.
#ifndef CHROMASIFT_CONFIGURATIONREADER_H
#define CHROMASIFT_CONFIGURATIONREADER_H

#include <map>
#include <string>
#include <vector>

// Reads a file of "$name=value" lines, comment lines ("#") and continuation lines once, when
// constructed, and answers lookups from memory. Names are stored in lower case; a name defined
// again, and every continuation line, adds to the value after one blank instead of replacing it.
class ConfigurationReader {
public:
    explicit ConfigurationReader(const std::string& configFileName);
    ~ConfigurationReader();

    bool found();

    // Looks up exactly `paramName` (callers ask in lower case); a missing name gets an empty entry.
    std::string& getParameter(const std::string& paramName);
    // The same lookup; the pointer stays valid while the entry is unchanged.
    const char* getCParameter(const std::string& paramName);

    // One element per defining line, in file order.
    std::vector<std::string>& getParameterNames();

private:
    std::map<std::string, std::string> parameters;
    bool fileFound;
    std::vector<std::string> parameterNames;
};

#endif
