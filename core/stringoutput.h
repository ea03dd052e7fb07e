// A conversion's output appended to a string, which the caller then owns: no copy of the whole at
// the end, as std::ostringstream::str() makes.
#ifndef CHROMASIFT_STRINGOUTPUT_H
#define CHROMASIFT_STRINGOUTPUT_H

#include <cstddef>
#include <streambuf>
#include <string>

namespace chromasift {

class StringOutput : public std::streambuf {
public:
    explicit StringOutput(std::string& target) : text(target) {}

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        text.append(bytes, static_cast<std::size_t>(count));
        return count;
    }
    int_type overflow(int_type byte) override {
        if (!traits_type::eq_int_type(byte, traits_type::eof())) {
            text.push_back(traits_type::to_char_type(byte));
        }
        return traits_type::not_eof(byte);
    }

private:
    std::string& text;
};

}  // namespace chromasift

#endif
