// The clipboard's "HTML Format": a page with a header that says where it and its fragment lie.

#include "clipboardformats.h"

#include <cstddef>
#include <cstdio>

namespace chromasift::plugin {
namespace {

// Ten digits, as every offset is written: the header's length does not depend on the values.
constexpr std::size_t OffsetDigits = 10;

void putOffset(std::string& data, std::string_view name, std::size_t value) {
    const std::size_t field = data.find(name);
    char digits[OffsetDigits + 1];
    std::snprintf(digits, sizeof digits, "%010zu", value);
    data.replace(field + name.size(), OffsetDigits, digits, OffsetDigits);
}

}  // namespace

std::string htmlClipboardData(std::string_view fragment) {
    const std::string zeros(OffsetDigits, '0');
    std::string data = "Version:0.9\r\nStartHTML:" + zeros + "\r\nEndHTML:" + zeros +
                       "\r\nStartFragment:" + zeros + "\r\nEndFragment:" + zeros + "\r\n";
    const std::size_t startHtml = data.size();
    // The charset is named although the format is always UTF-8: some readers go by the page.
    data +=
        "<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n</head>\r\n<body>\r\n"
        "<!--StartFragment-->";
    const std::size_t startFragment = data.size();
    data += fragment;
    const std::size_t endFragment = data.size();
    data += "<!--EndFragment-->\r\n</body>\r\n</html>";
    putOffset(data, "StartHTML:", startHtml);
    putOffset(data, "EndHTML:", data.size());
    putOffset(data, "StartFragment:", startFragment);
    putOffset(data, "EndFragment:", endFragment);
    return data;
}

}  // namespace chromasift::plugin
