/*
 * Checks how a ConfigurationReader turns the text of a file into a list of names and their values.
 * The table-driven test writes each case's content into a fresh folder, builds a reader on the
 * path it gets back, then compares the whole name list but only the values a case lists. The tests
 * after the table cover a missing file and what callers can change through the references the
 * reader returns.
 */
#include "configurationreader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "testfiles.h"

namespace {

// Files of the test in a folder of their own.
class ConfigDir : public testfiles::TempDir {
public:
    std::string missing() const { return (*this / "missing.conf").string(); }
};

struct ConfigCase {
    std::string name;
    std::string content;
    // Compared as a whole, so order and repeats count: a parameter defined twice stands here
    // twice.
    std::vector<std::string> names;
    // Only these names are looked up. A name that must have no value is listed with an empty
    // string, since the lookup of an unknown name yields one.
    std::vector<std::pair<std::string, std::string>> values;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ConfigCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const ConfigCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigFile : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFile, GivesNamesInFileOrderAndTheirValues) {
    const ConfigCase& c = GetParam();
    ConfigDir dir;
    ConfigurationReader reader(dir.write("test.conf", c.content));
    ASSERT_TRUE(reader.found());
    EXPECT_EQ(reader.getParameterNames(), c.names);
    for (const auto& [name, value] : c.values) {
        EXPECT_EQ(reader.getParameter(name), value) << "parameter \"" << name << "\"";
    }
}

// Long enough to show a line is not cut: the case using it expects 2000 + 1 + 2000 = 4001
// characters after the join.
const std::string longValue(2000, 'x');

// Two joins worth tracing: "a", then "  b c", then "def" gives "a   b c def", one blank from the
// join plus the two of the indent. "$x=1" and later "$X=2" both become "x", so the value is "1 2".
// An empty value takes its continuation without a blank. The lambda at the end makes each case
// name part of the test name, so the names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigFile,
    ::testing::Values(
        ConfigCase{"NamesLowerCaseValuesVerbatim",
                   "$Font=Courier\n$fontsize = 12\n",
                   {"font", "fontsize"},
                   {{"font", "Courier"}, {"fontsize", " 12"}}},
        ConfigCase{"IndentedParameterLine",
                   "  $Name=x\n\t$Other=y\n",
                   {"name", "other"},
                   {{"name", "x"}, {"other", "y"}}},
        ConfigCase{"TrailingBlanksOfNameGoLeadingOnesStay",
                   "$ name \t=1\n$tabbed\t=2\n",
                   {" name", "tabbed"},
                   {{" name", "1"}, {"tabbed", "2"}}},
        ConfigCase{"FurtherEqualsSignsBelongToTheValue", "$a=b=c\n", {"a"}, {{"a", "b=c"}}},
        ConfigCase{"LastLineWithoutLineFeed", "$a=1\n$b=2", {"a", "b"}, {{"a", "1"}, {"b", "2"}}},
        ConfigCase{"ContinuationJoinsWithOneBlankAndKeepsIndent",
                   "$list=a\n  b c\ndef\n",
                   {"list"},
                   {{"list", "a   b c def"}}},
        ConfigCase{"RedefinitionAppends",
                   "$x=1\n$y=a\n$X=2\n",
                   {"x", "y", "x"},
                   {{"x", "1 2"}, {"y", "a"}}},
        ConfigCase{"EmptyValueThenContinuation", "$x=\nabc\n", {"x"}, {{"x", "abc"}}},
        ConfigCase{"ShortAndBlankLinesAreSkipped",
                   "$a=1\nab\n   \n\t\t\t\n\n$b=\n",
                   {"a", "b"},
                   {{"a", "1"}, {"b", ""}}},
        ConfigCase{"CommentLinesOnlyAtTheSignificantPosition",
                   "  # note\n#$b=2\n$a=1 # note\n",
                   {"a"},
                   {{"a", "1 # note"}, {"b", ""}}},
        ConfigCase{"EmptyName", "$=v\n", {""}, {{"", "v"}}},
        ConfigCase{"ContinuationBeforeFirstParameterLine",
                   "hello\n$a=1\n",
                   {"a"},
                   {{"", "hello"}, {"a", "1"}}},
        // A "$" line without "=" defines nothing and must not store the previous value again.
        ConfigCase{"DollarLineWithoutEqualsIsSkipped",
                   "$a=1\n$oops\n  $more\nnext\n",
                   {"a"},
                   {{"a", "1 next"}, {"oops", ""}}},
        ConfigCase{"DollarLineWithoutEqualsFirst", "$oops\n", {}, {{"", ""}}},
        ConfigCase{"LongLinesAreReadWhole",
                   "$long=" + longValue + "\n" + longValue + "\n",
                   {"long"},
                   {{"long", longValue + " " + longValue}}},
        // Names lose the carriage return; values keep every byte of the line.
        ConfigCase{"CarriageReturnLineFeed",
                   "$Font=Courier\r\n$fontsize = 12\r\n  b\r\n\r\n",
                   {"font", "fontsize"},
                   {{"font", "Courier\r"}, {"fontsize", " 12\r   b\r"}}},
        ConfigCase{"EmptyFile", "", {}, {{"", ""}}}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return info.param.name; });

TEST(ConfigurationReader, MissingFileGivesNothing) {
    ConfigDir dir;
    ConfigurationReader reader(dir.missing());
    EXPECT_FALSE(reader.found());
    EXPECT_TRUE(reader.getParameterNames().empty());
    EXPECT_EQ(reader.getParameter("a"), "");
}

TEST(ConfigurationReader, LookupsAreCaseSensitiveAndInsertEmptyEntries) {
    ConfigDir dir;
    ConfigurationReader reader(dir.write("test.conf", "$Font=x\n"));
    const std::vector<std::string> names = {"font"};

    // This lookup misses, because the stored name is lower case and the argument is not folded. It
    // leaves an empty entry that the next line fills, separate from "font".
    EXPECT_EQ(reader.getParameter("Font"), "");
    reader.getParameter("Font") = "set by caller";
    EXPECT_EQ(reader.getParameter("Font"), "set by caller");
    EXPECT_EQ(reader.getParameter("font"), "x");

    EXPECT_STREQ(reader.getCParameter("font"), "x");
    // An unknown name gives an empty C string, not a null pointer.
    EXPECT_STREQ(reader.getCParameter("missing"), "");
    reader.getParameter("missing") += "now";
    EXPECT_STREQ(reader.getCParameter("missing"), "now");

    // Entries made by lookups do not join the name list, which still holds just the name from the
    // file.
    EXPECT_EQ(reader.getParameterNames(), names);
}

TEST(ConfigurationReader, ReferencesReachTheStoredValues) {
    ConfigDir dir;
    ConfigurationReader reader(dir.write("test.conf", "$a=1\n"));
    reader.getParameter("a") += "2";
    EXPECT_STREQ(reader.getCParameter("a"), "12");
    // The name list is handed out by reference as well, so a caller can add a name that has no
    // value.
    reader.getParameterNames().push_back("b");
    EXPECT_EQ(reader.getParameterNames(), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
