// The plug-in's exports and commands against a recording stand-in for the editor.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NppChromasiftPlugin.h"
#include "codegenerator.h"
#ifdef CHROMASIFT_UNICODE
#include "colourcommands.h"
#endif
#include "recordinghost.h"
#include "version.h"

namespace chromasift::plugin {
namespace {

using namespace std::string_literals;
using Log = std::vector<std::string>;

#ifdef CHROMASIFT_UNICODE
// The wide interface passes the buffers' capacity; an export asks for the document's folder
// before the dialog and for its encoding after.
const Log DialogRequests{"main NPPM_GETFILENAME capacity 260",
                         "main NPPM_GETCURRENTDIRECTORY capacity 260"};
// The wide build's export sends this one request to the view after the document has been read, so
// the tests append it at the end of the expected log. A case that exports from the second view
// could not reuse it, because the view's name is part of the entry.
const Log EncodingRequest{"mainView SCI_GETCODEPAGE"};
#else
const Log DialogRequests{"main NPPM_GETFILENAME"};
// Empty in the single-byte build, which asks for no encoding. Appending it changes nothing, so one
// test body can serve both builds.
const Log EncodingRequest{};
#endif

// The log of an export up to its dialog, and then `rest`.
Log exportLog(const Log& rest) {
    // Starts from a copy of DialogRequests, because that constant is shared by the tests. The
    // order matters, as the whole log is compared: the name requests, the dialog, then what
    // follows. An empty `rest` therefore describes an export that stops at the dialog.
    Log log = DialogRequests;
    log.push_back("main save dialog");
    log.insert(log.end(), rest.begin(), rest.end());
    return log;
}

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recording host is one object shared by the tests, so what an earlier test left in it
        // must go before the plug-in is used. setInfo() then hands over the three window handles
        // that later checks compare with a box's, dialog's or shell call's owner.
        host().reset();
        setInfo({RecordingHost::MainWindow, RecordingHost::MainView, RecordingHost::SecondView});
    }

    static RecordingHost& host() { return recordingHost(); }

    // Gives the plug-in's own table and drops the count. Tests pick commands from it by position,
    // such as 4 for Help, 5 for the website and 7 for About, so moving a menu entry means changing
    // those indexes as well as ExpectedMenu.
    static FuncItem* items() {
        int count = 0;
        return getFuncsArray(&count);
    }
};

// ---- exports and menu
// ----------------------------------------------------------------------------

struct MenuEntry {
    const char* name;
    // Null for a separator in the Unicode build, so a caller that takes a function from the table
    // by index has to check it first.
    PluginCommand function;
};

#ifdef CHROMASIFT_UNICODE
// Today's editors draw an entry without a function as a separator; the new commands come last.
const std::vector<MenuEntry> ExpectedMenu{
    {"Strip ANSI sequences from buffer", pfStripANSI},
    {"Export to HTML", pfExportHTML},
    {"Export to RTF", pfExportRTF},
    {"----", nullptr},
    {"Help", pfhelp},
    {"Chromasift website", pfhGlowpaintweb},
    {"-----", nullptr},
    {"About Chromasift", pfabout},
    {"Show colours", pfShowColours},
    {"Colour documents automatically", pfColourAutomatically},
    {"Copy with colours", pfCopyWithColours},
    {"Strip to final screen", pfStripToFinalScreen},
};
#else
// Older editors show every entry as an item: the dividers are items that do nothing.
const std::vector<MenuEntry> ExpectedMenu{
    {"Strip ANSI sequences from buffer", pfStripANSI},
    {"Export to HTML", pfExportHTML},
    {"Export to RTF", pfExportRTF},
    {"----", pfdummy},
    {"Help", pfhelp},
    {"Chromasift website", pfhGlowpaintweb},
    {"-----", pfdummy},
    {"About Chromasift", pfabout},
};
#endif

TEST_F(PluginTest, MenuHasItsEntriesInOrderWithoutIdsChecksOrShortcuts) {
    int count = 0;
    FuncItem* table = getFuncsArray(&count);
    // This has to stop the test on a mismatch: the loop below runs to the plug-in's count but also
    // indexes ExpectedMenu, and a longer table would read past that vector's end.
    ASSERT_EQ(count, static_cast<int>(ExpectedMenu.size()));
    for (int index = 0; index < count; ++index) {
        SCOPED_TRACE("entry " + std::to_string(index));
        EXPECT_EQ(bytesOf(table[index].itemName), ExpectedMenu[index].name);
        EXPECT_EQ(table[index].function, ExpectedMenu[index].function);
        EXPECT_EQ(table[index].commandId, 0);
        EXPECT_FALSE(table[index].initiallyChecked);
        EXPECT_EQ(table[index].shortcut, nullptr);
    }
    // A second call must give the same table and count. items() calls getFuncsArray() afresh for
    // each use, and it could otherwise look at a different array from the one checked above.
    int again = 0;
    EXPECT_EQ(getFuncsArray(&again), table);
    EXPECT_EQ(again, count);
}

TEST_F(PluginTest, NameIsChromasift) {
    EXPECT_EQ(bytesOf(getName()), "Chromasift");
}

TEST_F(PluginTest, NotificationsMessagesAndDividersDoNothing) {
    // The document holds a sequence so that an unwanted strip would show: a handler that cleaned
    // the buffer would turn it into plain text with a line end, and the last check would fail.
    host().documents[RecordingHost::MainView] = "\x1b[31mred";
    SCNotification notification{RecordingHost::MainView, 0, 2001};
    // A null notification must be tolerated as well as a filled one.
    beNotified(nullptr);
    beNotified(&notification);
    // The numbers include both ends of the unsigned range, 0 and 0xffffffff, and each must be
    // answered with 0.
    for (unsigned int message : {0u, 2028u, 4027u, 0xffffffffu}) {
        EXPECT_EQ(messageProc(message, 1, -1), 0) << message;
    }
    // Entries 3 and 6 are the two dividers in both menus. The Unicode build gives them no function
    // and the other one gives them pfdummy, hence the check before the call.
    for (int divider : {3, 6}) {
        if (items()[divider].function) {
            items()[divider].function();
        }
    }
    // An empty log shows more than an unchanged document does: none of these calls sent the editor
    // a message that the host records, not even a request to read.
    EXPECT_EQ(host().log, Log{});
    EXPECT_EQ(host().documents[RecordingHost::MainView], "\x1b[31mred");
}

// ---- boxes and home page
// -----------------------------------------------------------------------------

TEST_F(PluginTest, HelpBoxShowsItsTextAndTitleAsInformation) {
    items()[4].function();
    ASSERT_EQ(host().messageBoxes.size(), 1u);
    const RecordingHost::ShownMessage& box = host().messageBoxes[0];
    EXPECT_EQ(box.owner, RecordingHost::MainWindow);
    EXPECT_EQ(bytesOf(box.text),
              "This plugin removes ANSI escape sequences from the current text buffer or exports "
              "them to coloured HTML or RTF files.\r\n"
              "Please refer to "s +
                  DocumentationAddress +
                  " for documentation.\r\n"
                  "\r\n"
                  "Have fun!\r\n");
    EXPECT_EQ(bytesOf(box.title), "Chromasift Plugin Help");
    EXPECT_EQ(box.style, 0x40u);
    // The box is the whole log, so showing the help neither asks which view is active nor reads a
    // document.
    EXPECT_EQ(host().log, Log{"main message box"});
}

TEST_F(PluginTest, AboutBoxHasSixLinesAndNoFinalLineEnd) {
    items()[7].function();
    ASSERT_EQ(host().messageBoxes.size(), 1u);
    const RecordingHost::ShownMessage& box = host().messageBoxes[0];
    EXPECT_EQ(box.owner, RecordingHost::MainWindow);
    EXPECT_EQ(bytesOf(box.text),
              "Chromasift N++ Plugin version 0.1 (Chromasift core: "s + CoreVersion +
                  ")\r\n"
                  "\r\n"
                  "Please do not post Chromasift bugs in the Notepad++ bug tracker unless you "
                  "believe\r\n"
                  "the cause is Notepad++ and not Chromasift.\r\n"
                  "\r\n"
                  "Visit " +
                  HomePageHost + " to get the full-featured open source Chromasift program!");
    EXPECT_EQ(bytesOf(box.title), "About Chromasift Plugin");
    EXPECT_EQ(box.style, 0x40u);
}

TEST_F(PluginTest, WebsiteOpensTheHomePageShownNormally) {
    items()[5].function();
    // Stops here unless there was exactly one call, since the checks below read element 0.
    ASSERT_EQ(host().shellCalls.size(), 1u);
    const RecordingHost::ShellCall& call = host().shellCalls[0];
    EXPECT_EQ(call.owner, RecordingHost::MainWindow);
    EXPECT_EQ(bytesOf(call.operation), "open");
    EXPECT_EQ(bytesOf(call.file), HomePageAddress);
    EXPECT_FALSE(call.hasParameters);
    EXPECT_EQ(bytesOf(call.directory), ".");
    // SW_SHOWNORMAL: a hidden start would show the user nothing.
    EXPECT_EQ(call.showCommand, 1);
}

// ---- strip
// ----------------------------------------------------------------------------------------------

struct StripCase {
    const char* name;
    // 0 makes the main view active, and the test takes other values as the second view. The same
    // number is given to the host as its answer to NPPM_GETCURRENTSCINTILLA.
    int activeView;
    std::string document;
    std::string expected;
    // What cleanBuffer() must return: true when the text was written back, even if stripping
    // changed nothing, and false for the empty document.
    bool written;
    Log viewLog;  // the messages after reading the document
    // Whether the host answers SCI_GETCHARACTERPOINTER with its text. When false, the plug-in has
    // to fall back to SCI_GETTEXT. The default lets most cases leave it out.
    bool lendsText = true;
};

// GoogleTest finds this function through the namespace of its argument and uses it to print a
// parameter. Without it a failure would show the struct as raw bytes. It must stay in the same
// namespace as StripCase.
void PrintTo(const StripCase& c, std::ostream* out) {
    *out << c.name;
}

// Takes only the parameter interface from GoogleTest, because PluginTest already derives from
// ::testing::Test. TestWithParam would bring in that base a second time. SetUp still runs for each
// case, so cases do not see each other's documents or logs.
class StripTest : public PluginTest, public ::testing::WithParamInterface<StripCase> {};

TEST_P(StripTest, StripsTheActiveViewOnly) {
    const StripCase& c = GetParam();
    HostWindow* const active =
        c.activeView == 0 ? RecordingHost::MainView : RecordingHost::SecondView;
    HostWindow* const other =
        c.activeView == 0 ? RecordingHost::SecondView : RecordingHost::MainView;
    const std::string viewName = c.activeView == 0 ? "mainView " : "secondView ";
    host().activeView = c.activeView;
    host().documents[active] = c.document;
    // The view that is not active holds a sequence too. If the plug-in stripped the wrong view or
    // both, this text would lose its ESC[32m and the check after the call would fail.
    host().documents[other] = "\x1b[32mother";
    host().lendsText = c.lendsText;

    EXPECT_EQ(cleanBuffer(), c.written);

    EXPECT_EQ(host().documents[active], c.expected);
    EXPECT_EQ(host().documents[other], "\x1b[32mother");
    // The full expected conversation is built up in the order it must happen: which view, how
    // long, the text, then the writes. For an empty document it ends after the length, as there is
    // nothing to read or write.
    Log expectedLog{"main NPPM_GETCURRENTSCINTILLA", viewName + "SCI_GETLENGTH"};
    if (!c.document.empty()) {
        // Read in place; copied out only where the editor does not lend its text.
        expectedLog.push_back(viewName + "SCI_GETCHARACTERPOINTER");
        if (!c.lendsText) {
            // The request's size counts one more than the text, for the terminating NUL. The
            // document "\x1b[31mred\0\x1b[0mnul" has 5 + 3 + 1 + 4 + 3 = 16 bytes, so the entry
            // expected is SCI_GETTEXT 17.
            expectedLog.push_back(viewName + "SCI_GETTEXT " +
                                  std::to_string(c.document.size() + 1));
        }
    }
    for (const std::string& entry : c.viewLog) {
        expectedLog.push_back(viewName + entry);
    }
    EXPECT_EQ(host().log, expectedLog);
}

// The lambda turns the case's name into the test's name. GoogleTest wants such names unique and
// made of letters, digits and underscores, so a new case needs a name without spaces. In the data,
// a text that does not end in a line feed gains one: "abc" becomes "abc\n", and a lone ESC[31m
// becomes "\n".
INSTANTIATE_TEST_SUITE_P(
    Documents, StripTest,
    ::testing::Values(
        StripCase{"NoFinalLineEnd", 0, "abc", "abc\n", true, {R"(SCI_SETTEXT "abc\n")"}},
        StripCase{"CleanTextIsWrittenBackUnchanged",
                  0,
                  "abc\n",
                  "abc\n",
                  true,
                  {R"(SCI_SETTEXT "abc\n")"}},
        StripCase{"SequencesGoAndCrLfStays",
                  0,
                  "\x1b[1;31mred\x1b[0m text\r\nnext\r\n",
                  "red text\r\nnext\r\n",
                  true,
                  {R"(SCI_SETTEXT "red text\r\nnext\r\n")"}},
        StripCase{"LoneSequenceLeavesALineEnd", 0, "\x1b[31m", "\n", true, {R"(SCI_SETTEXT "\n")"}},
        StripCase{"SecondView", 1, "\x1b[4mabc", "abc\n", true, {R"(SCI_SETTEXT "abc\n")"}},
        StripCase{"EmptyDocumentIsLeftAlone", 0, "", "", false, {}},
        // SCI_SETTEXT would end the text at the NUL: rebuilt by length, as one undo step.
        StripCase{"TextAfterNulIsKept",
                  1,
                  "a\x1b[31m\0b\x1b[0m\nc"s,
                  "a\0b\nc\n"s,
                  true,
                  {"SCI_BEGINUNDOACTION", "SCI_CLEARALL", R"(SCI_ADDTEXT 6 "a\0b\nc\n")",
                   "SCI_ENDUNDOACTION"}},
        StripCase{"EditorThatLendsNoTextIsCopiedFrom",
                  0,
                  "\x1b[31mred\0\x1b[0mnul"s,
                  "red\0nul\n"s,
                  true,
                  {"SCI_BEGINUNDOACTION", "SCI_CLEARALL", R"(SCI_ADDTEXT 8 "red\0nul\n")",
                   "SCI_ENDUNDOACTION"},
                  false}),
    [](const ::testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

// The write-back looks for a NUL sixteen bytes at a time: a NUL at any place of a block, or in
// the bytes after the last whole block, must lead to the rebuild by length, as find() says.
TEST_F(PluginTest, WriteBackFindsANulAtEveryPlace) {
    // Lengths up to 40 give texts shorter than one block of sixteen, exact multiples such as 16
    // and 32, and two whole blocks followed by 8 bytes.
    for (std::size_t length = 1; length <= 40; ++length) {
        // The last round, with `nul` equal to `length`, puts no NUL in the text. Each length is
        // thus also tried on the path that must not rebuild.
        for (std::size_t nul = 0; nul <= length; ++nul) {
            std::string document(length, 'x');
            if (nul < length) {
                document[nul] = '\0';
            }
            // The host is reset in each round and not just once per test, since the log's last
            // entry is what tells this round's way of writing. The document is set after the
            // reset.
            host().reset();
            host().documents[RecordingHost::MainView] = document;
            ASSERT_TRUE(cleanBuffer());
            // A rebuild ends with SCI_ENDUNDOACTION, while the plain write ends with SCI_SETTEXT,
            // so the last message tells the two apart.
            const bool rebuilt = host().log.back() == "mainView SCI_ENDUNDOACTION";
            EXPECT_EQ(rebuilt, document.find('\0') != std::string::npos)
                << "length " << length << ", NUL at " << nul;
            // Both ways must leave the same kind of text: nothing to strip, and one line feed
            // added at the end. A text cut at its NUL would be shorter and fail here even if the
            // right messages were sent.
            EXPECT_EQ(host().documents[RecordingHost::MainView], document + "\n");
        }
    }
}

// ---- export
// -----------------------------------------------------------------------------------------------

class ExportTest : public PluginTest {
protected:
    void SetUp() override {
        // The base part must run first, because it resets the host. Run after the lines below, it
        // would wipe the file name and document they set.
        PluginTest::SetUp();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The single-byte and the Unicode test programs have the same test names and run at the
        // same time under ctest -j: the process id keeps their folders apart.
        directory =
            std::filesystem::temp_directory_path() /
            ("chromasift-plugin-" + std::string(test->name()) + "-" + std::to_string(getpid()));
        // A run that was killed leaves its folder behind, and a later process can get the same id.
        // Clearing the folder first keeps an old out.html from passing for a new one.
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        host().fileName = hostString("notes.txt");
        host().documents[RecordingHost::MainView] = "\x1b[1;31mError\x1b[0m done\n";
    }

    void TearDown() override { std::filesystem::remove_all(directory); }

    // Makes the user choose `name` in the test's folder.
    std::filesystem::path choose(const std::string& name) {
        std::filesystem::path path = directory / name;
        // Sets the dialog's answer before the export runs. A test that does not call choose() gets
        // a cancelled dialog, which the tests of cancelling and of proposed names rely on. The
        // path is returned so that the test can read back the file.
        host().dialogAnswer = hostString(path.string());
        return path;
    }

    static std::optional<std::string> readFile(const std::filesystem::path& path) {
        // Binary mode keeps line ends as they are in the file, which the byte-for-byte comparisons
        // need. A file that cannot be opened gives nullopt, so that a missing file and an empty
        // one are told apart.
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    const RecordingHost::SaveDialog& onlyDialog() {
        // An ASSERT cannot be used in a function that returns a value, so a wrong count is only
        // noted here. If there was no dialog at all, at() throws and the test ends there without
        // reading past the vector.
        EXPECT_EQ(host().saveDialogs.size(), 1u);
        return host().saveDialogs.at(0);
    }

    std::filesystem::path directory;
};

TEST_F(ExportTest, HtmlProposesNameDotHtmlAndTitlesTheDocument) {
    const std::filesystem::path path = choose("out.html");
    EXPECT_TRUE(exportFile(HTML));

    const RecordingHost::SaveDialog& dialog = onlyDialog();
    EXPECT_EQ(bytesOf(dialog.proposedName), "notes.txt.html");
    // The filter is a list of label and pattern pairs, each string ended by a NUL and the list by
    // one more. The s suffix matters: without it the expected string would end at the first NUL,
    // after "HTML file (*.html)".
    EXPECT_EQ(bytesOf(dialog.filter), "HTML file (*.html)\0*.html\0All files (*.*)\0*.*\0\0"s);
    EXPECT_EQ(dialog.request.owner, RecordingHost::MainWindow);
    // The index counts from 1, so this selects the HTML pair ahead of the one for all files.
    EXPECT_EQ(dialog.request.filterIndex, 1u);
    EXPECT_EQ(dialog.request.fileNameCapacity, 260u);
    EXPECT_EQ(dialog.request.flags, 0x82002u);

    const std::optional<std::string> html = readFile(path);
    ASSERT_TRUE(html);
    EXPECT_NE(html->find("<title>notes.txt</title>"), std::string::npos) << *html;
    EXPECT_NE(html->find("Error"), std::string::npos);
    EXPECT_EQ(html->find('\x1b'), std::string::npos);
    // The document is read after the dialog, and left as it was.
    Log expectedLog = exportLog({"main NPPM_GETCURRENTSCINTILLA", "mainView SCI_GETLENGTH",
                                 "mainView SCI_GETCHARACTERPOINTER"});
    expectedLog.insert(expectedLog.end(), EncodingRequest.begin(), EncodingRequest.end());
    EXPECT_EQ(host().log, expectedLog);
    EXPECT_EQ(host().documents[RecordingHost::MainView], "\x1b[1;31mError\x1b[0m done\n");
}

TEST_F(ExportTest, RtfProposesNameDotRtfFromTheSecondView) {
    host().activeView = 1;
    // The main view keeps the document from SetUp, and its word "Error" is what would give away an
    // export of the wrong view.
    host().documents[RecordingHost::SecondView] = "\x1b[32mgreen\x1b[0m\n";
    const std::filesystem::path path = choose("out.rtf");
    EXPECT_TRUE(exportFile(RTF));

    const RecordingHost::SaveDialog& dialog = onlyDialog();
    EXPECT_EQ(bytesOf(dialog.proposedName), "notes.txt.rtf");
    EXPECT_EQ(bytesOf(dialog.filter), "RTF file (*.rtf)\0*.rtf\0All files (*.*)\0*.*\0\0"s);
    EXPECT_EQ(dialog.request.filterIndex, 1u);
    EXPECT_EQ(dialog.request.flags, 0x82002u);

    const std::optional<std::string> rtf = readFile(path);
    ASSERT_TRUE(rtf);
    // rfind() with position 0 can match at the start only, so this asks whether the file begins
    // with the RTF header.
    EXPECT_EQ(rtf->rfind("{\\rtf1", 0), 0u) << *rtf;
    EXPECT_NE(rtf->find("green"), std::string::npos);
    EXPECT_EQ(rtf->find("Error"), std::string::npos) << "the main view was exported";
}

TEST_F(ExportTest, CancelledDialogReadsAndWritesNothing) {
    // No choose() here, so the host's dialog has no answer and the export must stop there. The log
    // then holds nothing after the dialog: a cancelled export does not even read the document.
    EXPECT_FALSE(exportFile(HTML));
    EXPECT_EQ(host().log, exportLog({}));
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

#ifndef CHROMASIFT_UNICODE
// The single-byte build treats an empty document as nothing to export, though the user has already
// been asked for a name. The Unicode build differs: there the EmptyHtml and EmptyRtf cases expect
// a file with the core's empty page.
TEST_F(ExportTest, EmptyDocumentShowsTheDialogButWritesNoFile) {
    host().documents[RecordingHost::MainView].clear();
    const std::filesystem::path path = choose("empty.rtf");
    EXPECT_FALSE(exportFile(RTF));
    EXPECT_EQ(host().saveDialogs.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ExportTest, UnwritablePathFailsWithoutAMessage) {
    // The folder in this path does not exist, so the file cannot be opened, and the export must
    // not create the folder. This build reports the failure by its result alone, while the Unicode
    // build also shows a box.
    const std::filesystem::path path = choose("no such folder/out.html");
    EXPECT_FALSE(exportFile(HTML));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(host().messageBoxes.empty());
}

TEST_F(ExportTest, DialogStartsWhereverTheSystemChooses) {
    choose("out.html");
    EXPECT_TRUE(exportFile(HTML));
    EXPECT_FALSE(onlyDialog().initialDirectory);
}
#endif

TEST_F(ExportTest, DocumentWithNulIsExportedWhole) {
    // The s suffix keeps the NUL inside the document. The word looked for stands after that NUL,
    // so an export that took the text as a C string would miss it.
    host().documents[RecordingHost::MainView] = "before\0\x1b[31mafter\n"s;
    const std::filesystem::path path = choose("nul.html");
    EXPECT_TRUE(exportFile(HTML));
    const std::optional<std::string> html = readFile(path);
    ASSERT_TRUE(html);
    EXPECT_NE(html->find("after"), std::string::npos) << *html;
}

struct NameCase {
    const char* name;
    std::string fileName;
    OutputType type;
    std::string proposed;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

class ProposedNameTest : public ExportTest, public ::testing::WithParamInterface<NameCase> {};

// The 260-character buffer: the proposal never overflows it and never is the document itself.
TEST_P(ProposedNameTest, FitsTheBuffer) {
    const NameCase& c = GetParam();
    host().fileName = hostString(c.fileName);
    // The dialog has no answer, so the export returns false in each case. What matters is the name
    // it proposed before that.
    EXPECT_FALSE(exportFile(c.type));
    EXPECT_EQ(bytesOf(onlyDialog().proposedName), c.proposed);
}

// 3 characters for the drive, 230 for the folder and 1 for the backslash make 234. The case that
// uses it adds a base name of 259 - 234 = 25 characters, which brings the path to 259: the longest
// that fits in 260 with its terminator.
const std::string LongDirectory = "C:\\" + std::string(230, 'd') + "\\";

// The limit is 259 characters and a NUL. A name of 254 plus ".html" is exactly 259 and fits; 255
// plus ".html" is 260 and does not, while 255 plus ".rtf" does. When the full path is too long,
// its base name is tried: 25 + 5 fits, but 256 + 4 is 260, so the proposal is left empty.
INSTANTIATE_TEST_SUITE_P(
    Names, ProposedNameTest,
    ::testing::Values(
        NameCase{"HtmlFillsTheBufferExactly", std::string(254, 'n'), HTML,
                 std::string(254, 'n') + ".html"},
        NameCase{"HtmlOneTooLongHasNoBaseToFallBackOn", std::string(255, 'n'), HTML, ""},
        NameCase{"RtfSuffixIsShorter", std::string(255, 'n'), RTF, std::string(255, 'n') + ".rtf"},
        NameCase{"NameOf259Characters", std::string(259, 'n'), HTML, ""},
        NameCase{"LongPathFallsBackToItsBaseName", LongDirectory + std::string(259 - 234, 'b'),
                 HTML, std::string(25, 'b') + ".html"},
        NameCase{"LongPathWithALongBaseName", "C:\\" + std::string(256, 'b'), RTF, ""}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

#ifdef CHROMASIFT_UNICODE
// ---- the wide interface -------------------------------------------------------------------------

TEST_F(PluginTest, TellsTheHostItIsUnicode) {
    EXPECT_EQ(isUnicode(), 1);
}

struct TitleCase {
    const char* name;
    HostString fileName;
    std::string title;  // UTF-8
};

void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << c.name;
}

class WideTitleTest : public ExportTest, public ::testing::WithParamInterface<TitleCase> {};

// The host's UTF-16 name becomes the core's UTF-8 title.
TEST_P(WideTitleTest, TitleIsTheNameInUtf8) {
    host().fileName = GetParam().fileName;
    const std::filesystem::path path = choose("out.html");
    EXPECT_TRUE(exportFile(HTML));
    const std::optional<std::string> html = readFile(path);
    ASSERT_TRUE(html);
    EXPECT_NE(html->find("<title>" + GetParam().title + "</title>"), std::string::npos) << *html;
}

// The pair d83d, de00 encodes U+1F600, four bytes in UTF-8. A low surrogate with no high one
// before it, and a high one at the end, each become U+FFFD, the bytes ef bf bd. Those names are
// lists of units because a string literal cannot spell a lone surrogate. The expected strings are
// split where a hex escape would otherwise take the following "b" as another digit.
INSTANTIATE_TEST_SUITE_P(
    Names, WideTitleTest,
    ::testing::Values(TitleCase{"LatinAndCjk", L"\u00dcberblick \u2014 \u65e5\u672c.txt",
                                "\xc3\x9c"
                                "berblick \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac.txt"},
                      TitleCase{"SurrogatePair", HostString{0xd83d, 0xde00, L'.', L'l', L'o', L'g'},
                                "\xf0\x9f\x98\x80.log"},
                      TitleCase{"LoneSurrogatesAreReplaced", HostString{L'a', 0xdc00, L'b', 0xd800},
                                "a\xef\xbf\xbd"
                                "b\xef\xbf\xbd"}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

struct EncodingCase {
    const char* name;
    // The view's code page comes first: 65001 gives utf-8 whatever the system uses. With 0 the
    // system's code page below decides.
    unsigned int viewCodePage;
    unsigned int systemCodePage;
    std::string charset;  // empty: no charset is declared
};

void PrintTo(const EncodingCase& c, std::ostream* out) {
    *out << c.name;
}

class EncodingTest : public ExportTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(EncodingTest, DeclaresTheDocumentsEncoding) {
    const EncodingCase& c = GetParam();
    host().codePage = c.viewCodePage;
    host().systemCodePage = c.systemCodePage;
    const std::filesystem::path path = choose("out.html");
    EXPECT_TRUE(exportFile(HTML));
    const std::optional<std::string> html = readFile(path);
    ASSERT_TRUE(html);
    if (c.charset.empty()) {
        EXPECT_EQ(html->find("charset="), std::string::npos) << *html;
    } else {
        // The closing quote is part of what is looked for, so a longer charset name that merely
        // begins with the expected one does not pass.
        EXPECT_NE(html->find("charset=" + c.charset + "\""), std::string::npos) << *html;
    }
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, EncodingTest,
    ::testing::Values(EncodingCase{"Utf8View", 65001, 1252, "utf-8"},
                      EncodingCase{"WesternSystem", 0, 1252, "windows-1252"},
                      EncodingCase{"CentralEuropeanSystem", 0, 1250, "windows-1250"},
                      EncodingCase{"JapaneseSystem", 0, 932, "shift_jis"},
                      // A code page the plug-in has no charset name for is not guessed at.
                      EncodingCase{"UnknownSystem", 0, 437, ""}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) {
        return std::string(info.param.name);
    });

// ---- exports in today's editors -----------------------------------------------------------------

TEST_F(ExportTest, DialogStartsInTheDocumentsFolder) {
    host().folder = hostString("C:\\logs");
    choose("out.html");
    EXPECT_TRUE(exportFile(HTML));
    ASSERT_TRUE(onlyDialog().initialDirectory);
    EXPECT_EQ(bytesOf(*onlyDialog().initialDirectory), "C:\\logs");
}

TEST_F(ExportTest, NewDocumentWithoutAFolderLeavesTheDialogItsOwnChoice) {
    // The host's folder is left unset, so no starting folder may be passed: the field has to be
    // absent, not an empty string.
    choose("out.html");
    EXPECT_TRUE(exportFile(HTML));
    EXPECT_FALSE(onlyDialog().initialDirectory);
}

// The core's own bytes for `document`, as the CLI writes them.
std::string coreExport(OutputType type, const std::string& document) {
    // getInstance() returns a plain pointer, which the unique_ptr takes over and deletes. The
    // title must stay equal to the file name set in ExportTest::SetUp, and the encoding must match
    // code page 65001 in the test below, or the bytes compared would differ in the header.
    const std::unique_ptr<CodeGenerator> generator(CodeGenerator::getInstance(type));
    generator->setTitle("notes.txt");
    generator->setEncoding("utf-8");
    return generator->generateString(document);
}

struct ExportBytesCase {
    const char* name;
    OutputType type;
    std::string document;
};

void PrintTo(const ExportBytesCase& c, std::ostream* out) {
    *out << c.name;
}

class ExportBytesTest : public ExportTest, public ::testing::WithParamInterface<ExportBytesCase> {};

// Written as the core produces it: no CR added before a line feed, and an empty document is an
// empty page, not nothing.
TEST_P(ExportBytesTest, FileHoldsTheCoresBytes) {
    const ExportBytesCase& c = GetParam();
    host().codePage = 65001;
    host().documents[RecordingHost::MainView] = c.document;
    // A name without an extension: the file must appear at exactly this path, so an export that
    // appended ".html" or ".rtf" to the user's choice would fail when it is read back.
    const std::filesystem::path path = choose("out");
    EXPECT_TRUE(exportFile(c.type));
    const std::optional<std::string> written = readFile(path);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, coreExport(c.type, c.document));
    EXPECT_TRUE(host().messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ExportBytesTest,
    ::testing::Values(ExportBytesCase{"LineFeedsHtml", HTML, "\x1b[31mone\x1b[0m\ntwo\n"},
                      ExportBytesCase{"LineFeedsRtf", RTF, "\x1b[31mone\x1b[0m\ntwo\n"},
                      ExportBytesCase{"EmptyHtml", HTML, ""}, ExportBytesCase{"EmptyRtf", RTF, ""}),
    [](const ::testing::TestParamInfo<ExportBytesCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(ExportTest, UnwritablePathShowsTheReason) {
    const std::filesystem::path path = choose("no such folder/out.rtf");
    EXPECT_FALSE(exportFile(RTF));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(host().messageBoxes.size(), 1u);
    const RecordingHost::ShownMessage& box = host().messageBoxes[0];
    EXPECT_EQ(box.owner, RecordingHost::MainWindow);
    EXPECT_EQ(bytesOf(box.title), "Export to RTF");
    EXPECT_EQ(box.style, 0x30u);
    const std::string text = bytesOf(box.text);
    EXPECT_NE(text.find(path.string()), std::string::npos) << text;
    // The system's own error text must reach the user along with the path. It is compared in
    // English, as the C library gives it in its default locale.
    EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;
}

// ---- copy with colours
// --------------------------------------------------------------------------------

using Ranges = std::vector<std::pair<std::intptr_t, std::intptr_t>>;

// A bold red run begun before anything is selected, a green one on the next line.
const std::string ColouredDocument =
    "plain \x1b[1;31mbold red text\x1b[0m after\nsecond \x1b[32mgreen\x1b[0m line\n";

// Offsets into ColouredDocument.
std::intptr_t at(const char* part) {
    // Gives the first place where the part occurs, so the part must be specific enough. at("red
    // text") is 18: 6 bytes of "plain ", 7 of ESC[1;31m and 5 of "bold ". A part that is not in
    // the document would come out as -1, so changing ColouredDocument means checking the cases
    // that use it.
    return static_cast<std::intptr_t>(ColouredDocument.find(part));
}

// The text of HTML markup without entities: its tags left out.
std::string htmlText(const std::string& html) {
    std::string text;
    // The flag drops everything from a '<' to the next '>', both included: "<b>red</b>" gives
    // "red". Entities would be left as they are written, so this suits only documents without
    // characters that HTML escapes.
    bool inTag = false;
    for (char c : html) {
        if (c == '<') {
            inTag = true;
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag) {
            text += c;
        }
    }
    return text;
}

class CopyTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        // No selection is set here, and a copy then takes the whole document. Tests that do not
        // fill in `selections` rely on that.
        host().documents[RecordingHost::MainView] = ColouredDocument;
        host().codePage = 65001;
    }

    static const std::string* format(const std::string& name) {
        // The loop takes each item by reference because the address of its data is returned. That
        // pointer leads into the host's own list and is good only until the clipboard changes. A
        // format that is not there gives null.
        for (const RecordingHost::ClipboardFormat& item : host().clipboard) {
            if (item.name == name) {
                return &item.data;
            }
        }
        return nullptr;
    }

    // The fragment of the HTML Format, by its offsets.
    static std::string fragment() {
        const std::string* data = format("HTML Format");
        if (!data) {
            return "<no HTML Format>";
        }
        const auto offset = [data](const std::string& name) {
            // Skips the name and its colon, and stoll() reads the digits up to the line end. The
            // colon also keeps the search in the header, as the markers in the page, such as
            // <!--StartFragment-->, have none after the name.
            return static_cast<std::size_t>(
                std::stoll(data->substr(data->find(name + ":") + name.size() + 1)));
        };
        const std::size_t start = offset("StartFragment");
        return data->substr(start, offset("EndFragment") - start);
    }

    static std::u16string unicodeText() {
        const std::string* data = format("#13");
        if (!data) {
            return u"<no CF_UNICODETEXT>";
        }
        // The host keeps the format as raw bytes, two for each UTF-16 unit in the machine's byte
        // order. They are copied because a char buffer may not be read through a char16_t pointer.
        // The recorded data has no terminator: an empty copy is compared with u"".
        std::u16string text(data->size() / 2, u'\0');
        std::memcpy(text.data(), data->data(), text.size() * 2);
        return text;
    }
};

struct CopyCase {
    const char* name;
    // Byte offsets into the document, with the end not included, in the order the editor reports
    // them. A range whose ends are equal, such as {5, 5}, selects nothing.
    Ranges selection;
    // Scintilla's value, 0 for CR LF and 2 for LF. It decides only what is put between joined
    // ranges. Line feeds within a range stay as they are: the case that ends at a line break has
    // mode 0 and still expects "after\n".
    int eolMode;
    std::u16string text;           // CF_UNICODETEXT
    std::string firstSpanStyle;    // the HTML fragment's first run, empty for none
    std::vector<std::string> rtf;  // parts of the RTF
};

void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << c.name;
}

class CopyCaseTest : public CopyTest, public ::testing::WithParamInterface<CopyCase> {};

const std::string BoldRed =
    "<span style=\"font-weight:bold;color:#800000; background-color:#ffffff;\">";
const std::string Green = "<span style=\"color:#008000; background-color:#ffffff;\">";

TEST_P(CopyCaseTest, PutsRtfHtmlAndTextOnTheClipboard) {
    const CopyCase& c = GetParam();
    // Set after SetUp, which has already loaded ColouredDocument, so the offsets computed by at()
    // match the text they are applied to.
    host().selections[RecordingHost::MainView] = c.selection;
    host().eolMode = c.eolMode;

    EXPECT_TRUE(copyWithColours());

    ASSERT_EQ(host().clipboard.size(), 3u);
    EXPECT_EQ(host().clipboard[0].name, "Rich Text Format");
    EXPECT_EQ(host().clipboard[1].name, "HTML Format");
    EXPECT_EQ(host().clipboard[2].name, "#13");
    EXPECT_EQ(unicodeText(), c.text);
    const std::string html = fragment();
    const std::string pre = "<pre style=\"font-family:Courier New, monospace;font-size:10pt;\">";
    ASSERT_EQ(html.rfind(pre, 0), 0u) << html;
    EXPECT_EQ(html.substr(html.size() - 6), "</pre>") << html;
    // Where the first run has no style, the case gives the run's plain text, such as "plain ".
    // That also shows that no span was opened before it. The prefix check above has to stop the
    // test on failure, since substr() throws when its start lies past the end.
    EXPECT_EQ(html.substr(pre.size(), c.firstSpanStyle.size()), c.firstSpanStyle) << html;
    // The text the fragment shows is the plain text's; HTML has no carriage returns.
    std::u16string shown;
    // Each byte becomes one UTF-16 unit, which is right for ASCII only. ColouredDocument is ASCII;
    // a case with other characters would need a real conversion here.
    for (unsigned char byte : htmlText(html)) {
        shown += static_cast<char16_t>(byte);
    }
    std::u16string lines = c.text;
    lines.erase(std::remove(lines.begin(), lines.end(), u'\r'), lines.end());
    EXPECT_EQ(shown, lines) << html;
    const std::string& rtf = *format("Rich Text Format");
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
    for (const std::string& part : c.rtf) {
        EXPECT_NE(rtf.find(part), std::string::npos) << part << " in " << rtf;
    }
    EXPECT_TRUE(host().messageBoxes.empty());
    EXPECT_EQ(host().documents[RecordingHost::MainView], ColouredDocument);
}

// In the joining case the ranges are 37 to 43 and 0 to 5. They have to be sorted before they are
// joined, so the result is "plain", the CR LF of mode 0, then "second".
INSTANTIATE_TEST_SUITE_P(
    Selections, CopyCaseTest,
    ::testing::Values(
        // The run's ESC[1;31m lies before the selection, and still counts.
        CopyCase{"InsideARedRun",
                 {{at("red text"), at(" text")}},
                 0,
                 u"red",
                 BoldRed,
                 {"{\\cf2{\\b red\\b0 }}}"}},
        CopyCase{"NothingSelectedCopiesTheWholeDocument",
                 {{5, 5}},
                 0,
                 u"plain bold red text after\nsecond green line\n",
                 "plain ",
                 {"plain {\\cf2{\\b bold red text\\b0 }} after\\line\n",
                  "{\\cf3{green}} line\\line\n}\n"}},
        CopyCase{"ToTheLineEndKeepsTheLineBreak",
                 {{at("after"), at("second")}},
                 0,
                 u"after\n",
                 "after",
                 {"after\\line\n}\n"}},
        // A rectangular selection: one range per line, here the later one first. Joined, the
        // ranges convert as one text.
        CopyCase{"RangesAreJoinedInOrderByTheDocumentsLineEnd",
                 {{at("second"), at(" \x1b[32m")}, {0, at(" \x1b[1;31m")}},
                 0,
                 u"plain\r\nsecond",
                 "plain",
                 {"plain\\line\nsecond}\n"}},
        // The later range starts after the reset and ESC[32m between the two: green, not
        // the bold red the earlier one ends in.
        CopyCase{"EachRangeStartsInTheStyleInForceThere",
                 {{at("red text"), at(" text")}, {at("green"), at("\x1b[0m line")}},
                 0,
                 u"red\r\ngreen",
                 BoldRed,
                 {"{\\cf3{green}}"}},
        // A range whose start cuts a sequence: its first bytes between the ranges are left out,
        // so that they do not join the range's text into a sequence again.
        CopyCase{"SequencesCutByARangeAreLeftOut",
                 {{0, at(" \x1b[1;31m")}, {at("1;31m"), at(" after")}},
                 0,
                 u"plain\r\n1;31mbold red text",
                 "plain",
                 {"plain\\line\n{1};{3}{1}mbold red text}"}},
        CopyCase{"LineFeedDocument",
                 {{at("after"), at("after") + 5}, {at("second"), at("second") + 6}},
                 2,
                 u"after\nsecond",
                 "after",
                 {"after\\line\nsecond}\n"}}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

TEST_F(CopyTest, EmptyDocumentCopiesEmptyText) {
    host().documents[RecordingHost::MainView].clear();
    // Unlike the two strip commands, which return false for an empty document, the copy succeeds
    // and replaces the clipboard. The fragment keeps its <pre> element with nothing in it.
    EXPECT_TRUE(copyWithColours());
    EXPECT_EQ(unicodeText(), u"");
    EXPECT_EQ(fragment(),
              "<pre style=\"font-family:Courier New, monospace;font-size:10pt;\"></pre>");
    EXPECT_NE(format("Rich Text Format"), nullptr);
}

TEST_F(CopyTest, SecondViewIsCopiedWhenActive) {
    host().activeView = 1;
    host().documents[RecordingHost::SecondView] = "\x1b[32mother\x1b[0m\n";
    EXPECT_TRUE(copyWithColours());
    EXPECT_EQ(unicodeText(), u"other\n");
}

// An ANSI document is read in the system's code page; every format gets its characters.
TEST_F(CopyTest, AnsiDocumentIsReadInTheSystemsCodePage) {
    host().codePage = 0;
    // The "be" of "über" is written as hex because a hex escape takes all the hex digits that
    // follow: "\xfcbe" would be read as one number too large for a char.
    host().documents[RecordingHost::MainView] = "caf\xe9 \x1b[31m\xfc\x62\x65r\x1b[0m";
    EXPECT_TRUE(copyWithColours());
    EXPECT_EQ(unicodeText(), u"caf\u00e9 \u00fcber");
    EXPECT_NE(fragment().find("caf\xc3\xa9 "), std::string::npos) << fragment();
    // RTF writes the character as its decimal code: byte e9 is U+00E9, which is 233. The space
    // ends the number and is not part of the text, so the document's own space is not covered by
    // this check.
    EXPECT_NE(format("Rich Text Format")->find("caf\\u233 "), std::string::npos);
}

TEST_F(CopyTest, Utf8SelectionKeepsItsCharacters) {
    host().documents[RecordingHost::MainView] = "\x1b[1mna\xc3\xafve \xf0\x9f\x98\x80\x1b[0m\n";
    EXPECT_TRUE(copyWithColours());
    EXPECT_EQ(unicodeText(), u"na\u00efve \U0001F600\n");
    EXPECT_NE(format("Rich Text Format")->find("na\\u239 ve"), std::string::npos)
        << *format("Rich Text Format");
}

struct CopyFailureCase {
    const char* name;
    unsigned int documentCodePage;
    unsigned int systemCodePage;
    std::string refusal;  // the clipboard's reason; empty: it takes the copy
    std::string reason;   // in the message box
    bool outOfMemory = false;
};

void PrintTo(const CopyFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class CopyFailureTest : public CopyTest, public ::testing::WithParamInterface<CopyFailureCase> {};

TEST_P(CopyFailureTest, ShowsTheReasonAndLeavesTheClipboard) {
    const CopyFailureCase& c = GetParam();
    host().codePage = c.documentCodePage;
    host().systemCodePage = c.systemCodePage;
    host().clipboardRefusal = hostString(c.refusal);
    host().conversionRunsOutOfMemory = c.outOfMemory;
    // Something already on the clipboard, which a failed copy must leave alone. The plug-in
    // therefore has to have its formats ready before it gives up the old content, as running out
    // of memory or an unreadable code page must not cost the user that copy.
    host().clipboard = {{"#13", "before"}};

    EXPECT_FALSE(copyWithColours());

    ASSERT_EQ(host().messageBoxes.size(), 1u);
    const RecordingHost::ShownMessage& box = host().messageBoxes[0];
    EXPECT_EQ(box.owner, RecordingHost::MainWindow);
    EXPECT_EQ(bytesOf(box.title), "Copy with colours");
    EXPECT_EQ(box.style, 0x30u);
    EXPECT_NE(bytesOf(box.text).find(c.reason), std::string::npos) << bytesOf(box.text);
    ASSERT_EQ(host().clipboard.size(), 1u);
    EXPECT_EQ(host().clipboard[0].data, "before");
    EXPECT_EQ(host().documents[RecordingHost::MainView], ColouredDocument);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CopyFailureTest,
    ::testing::Values(CopyFailureCase{"ClipboardHeldByAnotherProgram", 65001, 1252,
                                      "The clipboard is in use by another program",
                                      "in use by another program"},
                      // The fake converts nothing from code page 0.
                      CopyFailureCase{"UnreadableCodePage", 0, 0, "", "code page 0"},
                      CopyFailureCase{"OutOfMemory", 65001, 1252, "", "Not enough memory", true}),
    [](const ::testing::TestParamInfo<CopyFailureCase>& info) {
        return std::string(info.param.name);
    });

// ---- strip to final screen ----------------------------------------------------------------------

struct ScreenCase {
    const char* name;
    unsigned int codePage;  // the document's, as the view reports it
    std::string document;
    std::string expected;
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
    *out << c.name;
}

class ScreenStripTest : public PluginTest, public ::testing::WithParamInterface<ScreenCase> {};

// The columns a backspace steps over are characters in the document's encoding.
TEST_P(ScreenStripTest, WritesWhatTheTerminalFinallyShowed) {
    const ScreenCase& c = GetParam();
    // Must match how the document's bytes were written, since it decides how many bytes one column
    // takes. As UTF-8, the c3 a9 in the third case is a single column, while with code page 0 the
    // e9 in the last one is a column by itself.
    host().codePage = c.codePage;
    host().documents[RecordingHost::MainView] = c.document;
    EXPECT_TRUE(stripToFinalScreen());
    EXPECT_EQ(host().documents[RecordingHost::MainView], c.expected);
}

// In the first case each carriage return goes back to column 0, and the four characters written
// next cover the four before, which leaves "100%". In the second, ESC[2A goes from the third line
// up to the first, "a 2/2" is written over it and ESC[K clears the rest. The two line feeds then
// only move down, so "b 1/2" stays.
INSTANTIATE_TEST_SUITE_P(
    Documents, ScreenStripTest,
    ::testing::Values(ScreenCase{"ProgressRedrawnByCarriageReturns", 65001,
                                 "\x1b[32m  3%\x1b[0m\r 50%\r100%\ndone\n", "100%\ndone\n"},
                      ScreenCase{"LinesMovedOverByCursorUp", 65001,
                                 "a 1/2\nb 1/2\n\x1b[2Aa 2/2\x1b[K\n\n", "a 2/2\nb 1/2\n"},
                      ScreenCase{"Utf8BackspaceStepsOverACharacter", 65001, "n\xc3\xa9\be\n",
                                 "ne\n"},
                      ScreenCase{"AnsiBackspaceStepsOverAByte", 0, "caf\xe9\be\n", "cafe\n"}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

TEST_F(PluginTest, StripToFinalScreenLeavesAnEmptyDocumentAlone) {
    host().documents[RecordingHost::MainView].clear();
    // False means that nothing was written, as with cleanBuffer() on an empty document. No lone
    // line feed may be added.
    EXPECT_FALSE(stripToFinalScreen());
    EXPECT_EQ(host().documents[RecordingHost::MainView], "");
}
#endif

}  // namespace
}  // namespace chromasift::plugin
