// The clipboard's HTML Format: its offsets must point exactly at the page and the fragment.

#include "clipboardformats.h"

#include <gtest/gtest.h>

#include <string>

namespace chromasift::plugin {
namespace {

// The value of the header field `name`, or -1 when the header lacks it.
long long field(const std::string& data, const std::string& name) {
    const std::size_t at = data.find("\r\n" + name + ":");
    if (at == std::string::npos) {
        return -1;
    }
    return std::stoll(data.substr(at + name.size() + 3));
}

struct WrapperCase {
    const char* name;
    std::string fragment;
};

void PrintTo(const WrapperCase& c, std::ostream* out) {
    *out << c.name;
}

class HtmlClipboardTest : public ::testing::TestWithParam<WrapperCase> {};

TEST_P(HtmlClipboardTest, OffsetsPointAtThePageAndTheFragment) {
    const std::string& fragment = GetParam().fragment;
    const std::string data = htmlClipboardData(fragment);
    ASSERT_EQ(data.rfind("Version:0.9\r\n", 0), 0u) << data;
    const long long startHtml = field(data, "StartHTML");
    const long long endHtml = field(data, "EndHTML");
    const long long startFragment = field(data, "StartFragment");
    const long long endFragment = field(data, "EndFragment");
    ASSERT_GT(startHtml, 0) << data;
    ASSERT_LE(startHtml, startFragment);
    ASSERT_LE(startFragment, endFragment);
    ASSERT_LE(endFragment, endHtml);
    // Byte offsets: a multi-byte character counts as its bytes.
    EXPECT_EQ(static_cast<std::size_t>(endHtml), data.size());
    EXPECT_EQ(data.substr(static_cast<std::size_t>(startHtml), 6), "<html>");
    EXPECT_EQ(data.substr(static_cast<std::size_t>(endHtml) - 7), "</html>");
    EXPECT_EQ(data.substr(static_cast<std::size_t>(startFragment) - 20, 20),
              "<!--StartFragment-->");
    EXPECT_EQ(data.substr(static_cast<std::size_t>(endFragment), 18), "<!--EndFragment-->");
    EXPECT_EQ(data.substr(static_cast<std::size_t>(startFragment),
                          static_cast<std::size_t>(endFragment - startFragment)),
              fragment);
    // The header ends where the page starts.
    EXPECT_EQ(data.substr(static_cast<std::size_t>(startHtml) - 2, 2), "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Fragments, HtmlClipboardTest,
    ::testing::Values(
        WrapperCase{"Empty", ""},
        WrapperCase{"Ascii", "<pre><span style=\"color:#800000;\">red</span></pre>"},
        WrapperCase{
            "MultiByteUtf8",
            "<pre>na\xc3\xafve \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80</pre>"},
        // Large enough that an offset needs more digits than a short page's.
        WrapperCase{"LongerThanAMegabyte", std::string(1'500'000, 'x')}),
    [](const ::testing::TestParamInfo<WrapperCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace chromasift::plugin
