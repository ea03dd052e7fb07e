// The hyperlinks of OSC 8 that documents link to: which URIs the formats follow.
#ifndef CHROMASIFT_HYPERLINK_H
#define CHROMASIFT_HYPERLINK_H

#include <cstddef>
#include <string>
#include <string_view>

namespace chromasift {

// True for the URI schemes a document links to (RFC 3986 3.1: the scheme ends at the first ':',
// case-insensitive); anything else, javascript: or a relative reference, keeps its text unlinked.
inline bool isLinkable(std::string_view uri) {
    static constexpr std::string_view Schemes[] = {"http", "https", "ftp", "mailto", "file"};
    const std::size_t colon = uri.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    for (const std::string_view scheme : Schemes) {
        if (colon == scheme.size()) {
            bool same = true;
            for (std::size_t k = 0; k < colon; ++k) {
                same = same && (uri[k] | 0x20) == scheme[k];
            }
            if (same) {
                return true;
            }
        }
    }
    return false;
}

// Appends byte `c` of an address as "%XX" (RFC 3986 2.1), for the bytes a format cannot write as
// they are.
inline void appendPercentEncoded(std::string& out, unsigned char c) {
    constexpr char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 0x0f];
}

}  // namespace chromasift

#endif
