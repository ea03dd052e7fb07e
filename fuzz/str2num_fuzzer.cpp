// str2num against formatted stream extraction, the rule it promises to follow, in both bases the
// core uses; on failure the target must keep its old value.
#include <cstddef>
#include <cstdint>
#include <ios>
#include <sstream>
#include <string>

#include "fuzzcheck.h"
#include "stringtools.h"

namespace {

using Base = std::ios_base& (*)(std::ios_base&);

void checkBase(const std::string& text, Base base) {
    constexpr int untouched = -123456789;
    int value = untouched;
    const bool read = chromasift::StringTools::str2num(value, text, base);

    std::istringstream stream(text);
    int expected = 0;
    const bool expectedRead = static_cast<bool>(stream >> base >> expected);

    FUZZ_CHECK(read == expectedRead);
    FUZZ_CHECK(value == (expectedRead ? expected : untouched));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = chromasift::fuzz::bytes(data, size);
    checkBase(text, std::dec);
    checkBase(text, std::hex);
    return 0;
}
