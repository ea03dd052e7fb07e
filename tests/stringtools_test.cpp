/*
 * Checks the string helpers against tables of inputs and expected results, and two of them also
 * against a slower reference. Number reading is compared with stream extraction, and the backward
 * search with a loop that tries the starts one by one. The tables hold the edge cases that callers
 * can rely on, such as empty fields, unreadable numbers and bytes outside ASCII. The random texts
 * come from a fixed seed, so a failure can be repeated.
 */
#include "stringtools.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace chromasift {
namespace {

using StringTools::str2num;

TEST(StringTools, CaseMappingTouchesOnlyAsciiLetters) {
    // The length is passed because the text contains a NUL; without it the string would end after
    // "A". The byte c4 is a letter in Latin-1 and part of a longer character in UTF-8, so changing
    // its case could damage the text.
    const std::string withNul("A\0b\xc4Z", 5);
    EXPECT_EQ(StringTools::lowerCase("MiXeD 1;A"), "mixed 1;a");
    EXPECT_EQ(StringTools::upperCase("MiXeD 1;a"), "MIXED 1;A");
    EXPECT_EQ(StringTools::lowerCase(withNul), std::string("a\0b\xc4z", 5));
    EXPECT_EQ(StringTools::upperCase(withNul), std::string("A\0B\xc4Z", 5));
}

TEST(StringTools, TrimRightRemovesBlanksTabsAndCarriageReturnsOnly) {
    // A line feed is not trimmed, and it also protects what stands before it. Blanks at the left
    // stay.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abc \t\r", "abc"}, {"abc\n", "abc\n"}, {" \t", ""}, {"", ""}, {" a b ", " a b"}};
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(StringTools::trimRight(input), expected) << input;
    }
}

TEST(StringTools, ParenthesisedValue) {
    // With nested parentheses the outer pair counts, so "f(a(b)c)" gives "a(b)c". When either
    // parenthesis is absent the result is empty, the same as for "()".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a(bc)d", "bc"}, {"f(a(b)c)", "a(b)c"}, {"abc", ""}, {"(abc", ""}, {"abc)", ""},
        {"()", ""},       {")x(yz", "yz"}};
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(StringTools::getParantheseVal(input), expected) << input;
    }
}

// Only a separator at the very end yields an empty field: ";;" has several empty places but gives
// a single "". Empty input gives no field at all, so callers must not assume a first element.
TEST(StringTools, SplitDropsEmptyFieldsButKeepsATrailingOne) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"abc", {"abc"}},
        {"1;2", {"1", "2"}},
        {"1;;2", {"1", "2"}},
        {";1", {"1"}},
        {"1;", {"1", ""}},
        {";", {""}},
        {";;", {""}},
        {"31;1;", {"31", "1", ""}},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(StringTools::splitString(input, ';'), expected) << input;
    }
}

struct NumberCase {
    std::string text;
    bool hexadecimal;
    bool ok;
    int value;  // expected value; on failure the target keeps 42
};

// Reading stops at the first character that does not fit the base, so "12abc" is 12 and
// hexadecimal "1z" is 1. A value beyond int is a failure, not a wrapped number: "ffffffff" is
// refused although it has only eight digits.
TEST(StringTools, Str2numReadsAsStreamExtractionDoes) {
    const std::vector<NumberCase> cases = {
        {"12abc", false, true, 12},
        {" 7", false, true, 7},
        {"-3", false, true, -3},
        {"+5", false, true, 5},
        {"007", false, true, 7},
        {"ff", true, true, 255},
        {"FF", true, true, 255},
        {"1z", true, true, 1},
        {"ffffff", true, true, 0xffffff},
        {"2147483647", false, true, INT_MAX},
        {"-2147483648", false, true, INT_MIN},
        {"abc", false, false, 42},
        {"", false, false, 42},
        {"   ", false, false, 42},
        {"-", false, false, 42},
        {"2147483648", false, false, 42},
        {"99999999999999999999999999999999999999", false, false, 42},
        {"ffffffff", true, false, 42},
        {"zz", true, false, 42},
    };
    for (const NumberCase& c : cases) {
        // No successful case expects 42, so finding it afterwards proves that a failed call left
        // the target untouched.
        int target = 42;
        const bool ok = str2num(target, c.text, c.hexadecimal ? std::hex : std::dec);
        EXPECT_EQ(ok, c.ok) << "'" << c.text << "'";
        EXPECT_EQ(target, c.value) << "'" << c.text << "'";
    }
}

TEST(StringTools, Str2numFastPathAgreesWithTheStream) {
    // Every short digit string takes the direct path; it must give what extraction gives.
    for (const bool hexadecimal : {false, true}) {
        for (const std::string text : {"0", "9", "10", "255", "999999999", "1234567", "fffffff",
                                       "ABCDEF0", "00000000", "0000000000"}) {
            // The texts hold no negative number, so a -1 left here would reveal a result that was
            // never stored.
            int fast = -1;
            const bool fastOk = str2num(fast, text, hexadecimal ? std::hex : std::dec);
            std::istringstream stream(text);
            // The wider type keeps values that an int cannot hold: "999999999" read as hexadecimal
            // is 41231686041.
            long long expected = -1;
            stream >> (hexadecimal ? std::hex : std::dec) >> expected;
            // Texts that the stream refuses, such as "fffffff" in decimal, and values above
            // INT_MAX are passed over here; the table above covers failures.
            if (!stream.fail() && expected <= INT_MAX) {
                EXPECT_TRUE(fastOk) << text;
                EXPECT_EQ(fast, expected) << text;
            }
        }
    }
}

// The sixteen-at-a-time search against the plain one, the last start before `before` found by
// trying every start from there down: random texts from the needles' own bytes, so that pairs
// and partial matches are dense, with matches at the ends of the text and of the blocks.
TEST(StringTools, FindLastAgreesWithAPlainSearch) {
    const auto plainLast = [](std::string_view text, std::string_view needle, std::size_t before) {
        // The test happens before the decrement, so the first start tried is one below the limit
        // and `before` itself is excluded. The cap at size() + 1 keeps `at` within size(), beyond
        // which substr would throw.
        for (std::size_t at = std::min(before, text.size() + 1); at-- > 0;) {
            if (text.substr(at).substr(0, needle.size()) == needle) {
                return at;
            }
        }
        return std::string_view::npos;
    };
    std::mt19937 random(7);
    const std::string alphabet = "\x1b]8;[a";
    // ";;;" can overlap itself: in ";;;;" it starts at 0 and at 1, and the answer has to be 1.
    for (const std::string_view needle : {"\x1b]8;", "\x1b[", "a", ";;;"}) {
        for (int round = 0; round < 3000; ++round) {
            // Lengths run from 0 to 89, so there are empty texts, texts shorter than one block of
            // sixteen and texts with several blocks and a remainder.
            std::string text(random() % 90, 'a');
            for (char& c : text) {
                c = alphabet[random() % alphabet.size()];
            }
            // One round in ten searches without a limit. The others draw from 0, where no start is
            // allowed, up to size() + 1, just past the end.
            const std::size_t before =
                round % 10 == 0 ? std::string_view::npos : random() % (text.size() + 2);
            EXPECT_EQ(StringTools::findLast(text, needle, before), plainLast(text, needle, before))
                << "needle " << needle.size() << " bytes, before " << before << ", text "
                << text.size() << " bytes";
        }
    }
}

}  // namespace
}  // namespace chromasift
