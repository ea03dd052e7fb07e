#include "NppChromasiftPlugin.h"

#include <cstdint>
#include <exception>
#ifdef CHROMASIFT_UNICODE
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <type_traits>
#include <vector>

#include "clipboardformats.h"
#endif
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codegenerator.h"
#ifdef CHROMASIFT_UNICODE
#include "colourcommands.h"
#endif
#include "hostservices.h"
#include "memoryinput.h"
#include "runscanner.h"
#include "stringoutput.h"
#include "version.h"

namespace chromasift::plugin {
namespace {

using HostTraits = std::char_traits<HostChar>;

constexpr char PluginVersion[] = "0.1";
constexpr HostChar PluginName[] = HOST_TEXT("Chromasift");

// Pairs of display text and pattern; the literal's own NUL closes the list.
constexpr HostChar HtmlFilter[] = HOST_TEXT("HTML file (*.html)\0*.html\0All files (*.*)\0*.*\0");
constexpr HostChar RtfFilter[] = HOST_TEXT("RTF file (*.rtf)\0*.rtf\0All files (*.*)\0*.*\0");

NppData nppData{};

#ifdef CHROMASIFT_UNICODE
// Today's editors draw an entry without a function as a separator.
constexpr PluginCommand Divider = nullptr;
#else
// Older single-byte editors show every entry as an item: a divider is one that does nothing.
constexpr PluginCommand Divider = pfdummy;
#endif

FuncItem funcItem[] = {
    {HOST_TEXT("Strip ANSI sequences from buffer"), pfStripANSI, 0, false, nullptr},
    {HOST_TEXT("Export to HTML"), pfExportHTML, 0, false, nullptr},
    {HOST_TEXT("Export to RTF"), pfExportRTF, 0, false, nullptr},
    {HOST_TEXT("----"), Divider, 0, false, nullptr},
    {HOST_TEXT("Help"), pfhelp, 0, false, nullptr},
    {HOST_TEXT("Chromasift website"), pfhGlowpaintweb, 0, false, nullptr},
    {HOST_TEXT("-----"), Divider, 0, false, nullptr},
    {HOST_TEXT("About Chromasift"), pfabout, 0, false, nullptr},
#ifdef CHROMASIFT_UNICODE
    // Appended: released entries keep their places, and with them their command ids.
    {HOST_TEXT("Show colours"), pfShowColours, 0, false, nullptr},
    {HOST_TEXT("Colour documents automatically"), pfColourAutomatically, 0, false, nullptr},
    {HOST_TEXT("Copy with colours"), pfCopyWithColours, 0, false, nullptr},
    {HOST_TEXT("Strip to final screen"), pfStripToFinalScreen, 0, false, nullptr},
#endif
};

constexpr int CommandCount = static_cast<int>(sizeof funcItem / sizeof funcItem[0]);

// The texts of the boxes are ASCII, so widening is byte by byte.
HostString hostText(const std::string& ascii) {
    return HostString(ascii.begin(), ascii.end());
}

#ifdef CHROMASIFT_UNICODE
constexpr unsigned int Utf8CodePage = 65001;

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

template <typename Unit>
std::uint32_t codeUnit(Unit unit) {
    return static_cast<std::make_unsigned_t<Unit>>(unit);
}

// UTF-16 code units as UTF-8. A surrogate without its partner becomes U+FFFD, the replacement
// character.
template <typename Unit>
std::string utf8Of(const Unit* text, std::size_t length) {
    constexpr std::uint32_t Replacement = 0xfffd;
    std::string out;
    const Unit* const end = text + length;
    for (const Unit* unit = text; unit != end; ++unit) {
        const auto code = codeUnit(*unit);
        if (code >= 0xd800 && code < 0xdc00) {
            const auto next = unit + 1 != end ? codeUnit(unit[1]) : 0;
            if (next >= 0xdc00 && next < 0xe000) {
                appendUtf8(out, 0x10000 + ((code - 0xd800) << 10) + (next - 0xdc00));
                ++unit;
            } else {
                appendUtf8(out, Replacement);
            }
        } else if (code >= 0xdc00 && code < 0xe000) {
            appendUtf8(out, Replacement);
        } else {
            appendUtf8(out, code);
        }
    }
    return out;
}

// The host's wide text (UTF-16) as the core's bytes: UTF-8.
std::string coreText(const HostChar* text) {
    return utf8Of(text, HostTraits::length(text));
}

// The charset name of a Windows ANSI code page; "none" (no charset named) for one outside the
// table rather than a guess.
std::string codePageName(unsigned int codePage) {
    switch (codePage) {
        case 874:
            return "windows-874";
        case 932:
            return "shift_jis";
        case 936:
            return "gbk";
        case 949:
            return "euc-kr";
        case 950:
            return "big5";
        default:
            if (codePage >= 1250 && codePage <= 1258) {
                return "windows-" + std::to_string(codePage);
            }
            return "none";
    }
}

// The reason the C library gives for the last failure of a file.
HostString systemReason(int error) {
    return hostText(std::generic_category().message(error));
}

// The core opens files by narrow names, which cannot hold every wide path: the file is opened
// here by its wide path. Binary, so that the file holds the core's bytes exactly: text mode would
// turn every line feed into CR LF. Empty when the file was written, else the reason.
HostString writeExport(CodeGenerator& generator, std::string_view text, const HostChar* path) {
    errno = 0;
    std::ofstream out(std::filesystem::path(path),
                      std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out) {
        return HOST_TEXT("Cannot create ") + HostString(path) + HOST_TEXT(":\r\n") +
               systemReason(errno);
    }
    MemoryInput document(text);
    std::istream in(&document);
    errno = 0;
    const ConversionResult result = generator.generateStream(in, out);
    out.close();
    if (result != CONVERSION_OK || out.fail()) {
        const int error = errno;
        return HOST_TEXT("Cannot write ") + HostString(path) + HOST_TEXT(":\r\n") +
               (error != 0 ? systemReason(error) : HostString(HOST_TEXT("the conversion failed")));
    }
    return HostString();
}

// The wide interface passes the buffer's capacity along.
constexpr std::uintptr_t FileNameCapacity = HostPathLength;
#else
// Single-byte: the host's text is the core's text.
std::string coreText(const HostChar* text) {
    return std::string(text, text + HostTraits::length(text));
}

// In text mode, as the single-byte builds have always written their exports.
bool writeExport(CodeGenerator& generator, std::string_view text, const HostChar* path) {
    std::ofstream out(coreText(path), std::ios::out | std::ios::trunc);
    if (!out) {
        return false;
    }
    MemoryInput document(text);
    std::istream in(&document);
    const ConversionResult result = generator.generateStream(in, out);
    out.close();
    return result == CONVERSION_OK && !out.fail();
}

constexpr std::uintptr_t FileNameCapacity = 0;
#endif

const HostString& helpText() {
    static const HostString text = hostText(
        std::string("This plugin removes ANSI escape sequences from the current text buffer or "
                    "exports them to coloured HTML or RTF files.\r\n") +
        "Please refer to " + DocumentationAddress + " for documentation.\r\n" + "\r\n" +
        "Have fun!\r\n");
    return text;
}

const HostString& aboutText() {
    static const HostString text = hostText(
        std::string("Chromasift N++ Plugin version ") + PluginVersion +
        " (Chromasift core: " + CoreVersion + ")\r\n" + "\r\n" +
        "Please do not post Chromasift bugs in the Notepad++ bug tracker unless you believe\r\n" +
        "the cause is Notepad++ and not Chromasift.\r\n" + "\r\n" + "Visit " + HomePageHost +
        " to get the full-featured open source Chromasift program!");
    return text;
}

std::intptr_t send(WindowHandle window, unsigned int message, std::uintptr_t wParam = 0,
                   std::intptr_t lParam = 0) {
    return hostServices().sendMessage(window, message, wParam, lParam);
}

template <typename T>
std::intptr_t pointerParameter(T* pointer) {
    return reinterpret_cast<std::intptr_t>(pointer);
}

// Every editor message of one command goes to the view that was active at its start.
WindowHandle activeView() {
    int view = 0;
    send(nppData.mainWindow, NPPM_GETCURRENTSCINTILLA, 0, pointerParameter(&view));
    return view == 0 ? nppData.mainView : nppData.secondView;
}

// The text whose address the editor answers a message with.
const char* textAt(std::intptr_t address) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the editor's answer is an address.
    return reinterpret_cast<const char*>(address);
}

// The whole document of a view by its length, NUL bytes included. Read in place where the editor
// lends its buffer (SCI_GETCHARACTERPOINTER): it stays where it is until the command changes the
// document, after the conversion. An editor that predates the message answers 0, and the text
// is copied out with SCI_GETTEXT.
class DocumentText {
public:
    explicit DocumentText(WindowHandle view) {
        const std::intptr_t length = send(view, SCI_GETLENGTH);
        if (length <= 0) {
            return;
        }
        const auto size = static_cast<std::size_t>(length);
        const char* const lent = textAt(send(view, SCI_GETCHARACTERPOINTER));
        if (lent != nullptr) {
            inPlace = std::string_view(lent, size);
            return;
        }
        copy.assign(size + 1, '\0');
        send(view, SCI_GETTEXT, size + 1, pointerParameter(copy.data()));
        copy.resize(size);
    }

    std::string_view text() const { return inPlace.data() != nullptr ? inPlace : copy; }

private:
    std::string_view inPlace;
    std::string copy;
};

// What every conversion command opens with: the view active at its start and its document.
struct Document {
    WindowHandle view;
    DocumentText content;
};

Document activeDocument() {
    HostWindow* const view = activeView();
    return {view, DocumentText(view)};
}

// `text` converted by `generator` in one string; empty when the conversion failed.
std::string convertedText(CodeGenerator& generator, std::string_view text) {
    std::string converted;
    // Stripping only takes bytes away, and at most a line end is added at the end: the output
    // fits in one allocation, and is never moved while it grows.
    converted.reserve(text.size() + 64);
    MemoryInput document(text);
    std::istream in(&document);
    StringOutput output(converted);
    std::ostream out(&output);
    if (generator.generateStream(in, out) != CONVERSION_OK) {
        return std::string();
    }
    return converted;
}

// A generator of `type`: stripping removes the sequences, the other types interpret them.
std::unique_ptr<CodeGenerator> newGenerator(OutputType type) {
    std::unique_ptr<CodeGenerator> generator(CodeGenerator::getInstance(type));
    if (generator) {
        generator->setPlainOutput(type == TEXT);
    }
    return generator;
}

#ifdef CHROMASIFT_UNICODE
bool isUtf8(WindowHandle view) {
    return send(view, SCI_GETCODEPAGE) == static_cast<std::intptr_t>(Utf8CodePage);
}

// The document's encoding as the view reports it: UTF-8, or the system's ANSI code page.
std::string documentEncoding(WindowHandle view) {
    return isUtf8(view) ? "utf-8" : codePageName(hostServices().ansiCodePage());
}

// Takes the text as it is: the box for a failure of memory must not need memory.
void showWarning(const HostChar* text, const HostChar* title) {
    hostServices().showMessage(nppData.mainWindow, text, title, MessageBoxWarning);
}
#endif

// Whether `text` holds a NUL byte: what std::string::find('\0') answers. The text is the whole
// stripped document, and the C library's memchr under wine took 22 ms for 64 MB, a seventh of
// the command; sixteen bytes compared at a time (SSE2) take a fraction of that. Safe: every
// block is read whole within the text, and the bytes after the last one go to find().
bool holdsNul(std::string_view text) {
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; text.size() - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)) != 0) {
            return true;
        }
    }
#endif
    return text.find('\0', at) != std::string_view::npos;
}

// Replaces the view's document. SCI_SETTEXT ends the text at its first NUL, so a text holding
// one is rebuilt by length, as one undo step.
void writeDocument(WindowHandle view, const std::string& text) {
    if (!holdsNul(text)) {
        send(view, SCI_SETTEXT, 0, pointerParameter(text.c_str()));
        return;
    }
    send(view, SCI_BEGINUNDOACTION);
    send(view, SCI_CLEARALL);
    send(view, SCI_ADDTEXT, text.size(), pointerParameter(text.data()));
    send(view, SCI_ENDUNDOACTION);
}

// Turns the document's name into the proposed export name, never writing past the buffer. When
// name and suffix do not fit, the base name (after the last backslash) with the suffix is
// proposed if that fits, else nothing: the dialog must not offer the document itself.
void proposeExportName(HostChar* name, std::size_t capacity, const HostChar* suffix) {
    const std::size_t suffixLength = HostTraits::length(suffix);
    std::size_t nameLength = HostTraits::length(name);
    if (nameLength + suffixLength >= capacity) {
        const HostString full(name, nameLength);
        const std::size_t separator = full.rfind(HOST_TEXT('\\'));
        const HostString base = separator == HostString::npos ? full : full.substr(separator + 1);
        if (base.size() + suffixLength >= capacity) {
            name[0] = HOST_TEXT('\0');
            return;
        }
        HostTraits::copy(name, base.c_str(), base.size() + 1);
        nameLength = base.size();
    }
    HostTraits::copy(name + nameLength, suffix, suffixLength + 1);
}

#ifdef CHROMASIFT_UNICODE
constexpr HostChar CopyTitle[] = HOST_TEXT("Copy with colours");

struct Range {
    std::size_t start;
    std::size_t end;
};

// Every range of the selection that holds text, in the document's order: a rectangular selection
// is one range per line. Nothing when no text is selected.
std::vector<Range> selectedRanges(WindowHandle view, std::size_t length) {
    std::vector<Range> ranges;
    const std::intptr_t count = send(view, SCI_GETSELECTIONS);
    for (std::intptr_t index = 0; index < count; ++index) {
        const auto selection = static_cast<std::uintptr_t>(index);
        const auto start = send(view, SCI_GETSELECTIONNSTART, selection);
        const auto end = send(view, SCI_GETSELECTIONNEND, selection);
        if (start >= 0 && end > start) {
            ranges.push_back({std::min(static_cast<std::size_t>(start), length),
                              std::min(static_cast<std::size_t>(end), length)});
        }
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.start < b.start; });
    return ranges;
}

// The line end the document uses, which joins the ranges of a selection.
std::string_view lineEnd(WindowHandle view) {
    switch (send(view, SCI_GETEOLMODE)) {
        case 1:
            return "\r";
        case 2:
            return "\n";
        default:
            return "\r\n";
    }
}

// Appends to `out` the escape sequences between two ranges of a selection that decide the style
// and the link in force where the later range starts, so that it goes on as the document shows
// it. The scan starts at the earlier range, so that a sequence its end cuts is seen whole and
// left out, and runs to the end of the later range's first line, so that one its start cuts is
// left out too. A reset (ESC [ m, ESC [ 0 m) leads to the same style from every style, so only
// the sequences from the last one on count; of the links, only the last OSC 8 sequence.
void appendSequencesBetween(std::string_view document, const Range& earlier, std::size_t later,
                            std::string& out) {
    class Collector final : public RunConsumer {
    public:
        Collector(std::string_view scannedText, std::size_t fromOffset, std::size_t toOffset)
            : scanned(scannedText), from(fromOffset), to(toOffset) {}
        void run(std::size_t, std::size_t, const ElementStyle&) override {}
        void removed(std::size_t offset, std::size_t length) override {
            if (offset < from || offset + length > to) {
                return;
            }
            const std::string_view sequence = scanned.substr(offset, length);
            if (sequence.rfind("\x1b]8;", 0) == 0) {
                link = sequence;
            } else if (sequence == "\x1b[m" || sequence == "\x1b[0m") {
                sinceReset.assign(sequence);
            } else {
                sinceReset.append(sequence);
            }
        }
        std::string_view link;
        std::string sinceReset;

    private:
        std::string_view scanned;
        std::size_t from;
        std::size_t to;
    };
    const std::size_t scanEnd = std::min(document.find('\n', later), document.size());
    const std::string_view scanned = document.substr(earlier.start, scanEnd - earlier.start);
    Collector collector(scanned, earlier.end - earlier.start, later - earlier.start);
    scanRuns(scanned, ElementStyle::initial(), collector);
    out.append(collector.link);
    out.append(collector.sinceReset);
}

// What is copied: the selected text in UTF-8 and the style in force where it starts.
struct Selection {
    std::string text;
    ElementStyle startStyle;
};

// Reads the document in place: the editor keeps it whole while the command runs. Nothing when a
// document in the ANSI code page cannot be converted.
std::optional<Selection> readSelection(WindowHandle view) {
    const std::intptr_t length = send(view, SCI_GETLENGTH);
    const auto size = static_cast<std::size_t>(std::max<std::intptr_t>(length, 0));
    const std::string_view document =
        size > 0 ? std::string_view(textAt(send(view, SCI_GETCHARACTERPOINTER)), size)
                 : std::string_view();
    std::vector<Range> ranges = selectedRanges(view, document.size());
    if (ranges.empty()) {
        ranges.push_back({0, document.size()});
    }
    Selection selection;
    // The sequences before the selection decide its first run's style: a selection inside a red
    // run is red.
    selection.startStyle =
        styleAfter(document.substr(0, ranges.front().start), ElementStyle::initial());
    const std::string_view separator = lineEnd(view);
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        if (k > 0) {
            selection.text += separator;
            appendSequencesBetween(document, ranges[k - 1], ranges[k].start, selection.text);
        }
        selection.text += document.substr(ranges[k].start, ranges[k].end - ranges[k].start);
    }
    if (!isUtf8(view)) {
        // The escape sequences are ASCII in every ANSI code page, so they survive the conversion.
        const std::optional<std::u16string> wide =
            hostServices().toUtf16(hostServices().ansiCodePage(), selection.text);
        if (!wide) {
            return std::nullopt;
        }
        selection.text = utf8Of(wide->data(), wide->size());
    }
    return selection;
}

// A conversion ends every line with a line break, the last one too. A selection that ends
// inside a line would paste one line more, so that break is taken out again: it is the last
// one, as only closing markup follows it.
void dropFinalBreak(std::string& converted, std::string_view lineBreak) {
    const std::size_t at = converted.rfind(lineBreak);
    if (at != std::string::npos) {
        converted.erase(at, lineBreak.size());
    }
}

// A new generator of `type` that starts in the selection's style.
std::unique_ptr<CodeGenerator> selectionGenerator(OutputType type, const Selection& selection) {
    std::unique_ptr<CodeGenerator> generator = newGenerator(type);
    if (generator) {
        generator->setEncoding("utf-8");
        generator->setStartStyle(selection.startStyle);
    }
    return generator;
}

// The selection converted by `generator`, whose line break is `lineBreak`.
std::string convertSelection(CodeGenerator& generator, const Selection& selection,
                             std::string_view lineBreak) {
    std::string converted = generator.generateString(selection.text);
    if (!selection.text.empty() && selection.text.back() != '\n') {
        dropFinalBreak(converted, lineBreak);
    }
    return converted;
}

// The HTML generator's body in the pre element of its page, which carries the font.
std::string htmlFragment(CodeGenerator& generator, const Selection& selection) {
    generator.setFragmentCode(true);
    const std::string body = convertSelection(generator, selection, "\n");
    const std::string header = generator.getHeader();
    return header.substr(header.rfind("<pre")) + body + "</pre>";
}

// The bytes of UTF-16 text in the machine's order, which is the clipboard's.
std::string bytesOf(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}
#endif

}  // namespace

void pfStripANSI() {
    cleanBuffer();
}

void pfExportHTML() {
    exportFile(HTML);
}

void pfExportRTF() {
    exportFile(RTF);
}

#ifndef CHROMASIFT_UNICODE
void pfdummy() {}
#endif

void pfhelp() {
    hostServices().showMessage(nppData.mainWindow, helpText().c_str(),
                               HOST_TEXT("Chromasift Plugin Help"), MessageBoxInformation);
}

void pfhGlowpaintweb() {
    static const HostString address = hostText(HomePageAddress);
    // Shown normally: a hidden start would leave the user with nothing to see.
    hostServices().openWithShell(nppData.mainWindow, HOST_TEXT("open"), address.c_str(), nullptr,
                                 HOST_TEXT("."), ShowNormal);
}

void pfabout() {
    hostServices().showMessage(nppData.mainWindow, aboutText().c_str(),
                               HOST_TEXT("About Chromasift Plugin"), MessageBoxInformation);
}

#ifdef CHROMASIFT_UNICODE
void pfCopyWithColours() {
    copyWithColours();
}

void pfStripToFinalScreen() {
    stripToFinalScreen();
}
#endif

namespace {

// The strip commands: the active document without its escape sequences, or, `throughScreen`,
// as a terminal finally showed it. Failures of memory end the command without a change: an
// exception must not reach the host.
bool stripActiveDocument([[maybe_unused]] bool throughScreen) try {
    const Document document = activeDocument();
    const std::string_view text = document.content.text();
    if (text.empty()) {
        return false;
    }
    const std::unique_ptr<CodeGenerator> generator = newGenerator(TEXT);
    if (!generator) {
        return false;
    }
#ifdef CHROMASIFT_UNICODE
    if (throughScreen) {
        // Columns count characters, so the screen must know how the bytes encode them.
        generator->setEncoding(documentEncoding(document.view));
        generator->setScreenLines(ScreenLines);
    }
#endif
    const std::string result = convertedText(*generator, text);
    if (result.empty()) {
        return false;
    }
    writeDocument(document.view, result);
    return true;
} catch (const std::exception&) {
    return false;
}

}  // namespace

bool cleanBuffer() {
    return stripActiveDocument(false);
}

#ifdef CHROMASIFT_UNICODE
bool stripToFinalScreen() {
    return stripActiveDocument(true);
}
#endif

bool exportFile(OutputType type) try {
    const HostChar* suffix = HOST_TEXT(".html");
    const HostChar* filter = HtmlFilter;
    HostChar fileName[HostPathLength] = {};
    send(nppData.mainWindow, NPPM_GETFILENAME, FileNameCapacity, pointerParameter(fileName));
    fileName[HostPathLength - 1] = HOST_TEXT('\0');
    const std::string title = coreText(fileName);
    if (type == RTF) {
        suffix = HOST_TEXT(".rtf");
        filter = RtfFilter;
    }
    proposeExportName(fileName, HostPathLength, suffix);
#ifdef CHROMASIFT_UNICODE
    // The dialog starts in the document's folder; a new document has none, and the dialog chooses.
    HostChar folder[HostPathLength] = {};
    send(nppData.mainWindow, NPPM_GETCURRENTDIRECTORY, HostPathLength, pointerParameter(folder));
    folder[HostPathLength - 1] = HOST_TEXT('\0');
    const HostChar* initialDirectory = folder[0] != 0 ? folder : nullptr;
#else
    const HostChar* initialDirectory = nullptr;
#endif
    if (saveFile(fileName, HostPathLength, filter, initialDirectory) == 0) {
        return false;
    }
    fileName[HostPathLength - 1] = HOST_TEXT('\0');

    const Document document = activeDocument();
    const std::string_view text = document.content.text();
#ifndef CHROMASIFT_UNICODE
    if (text.empty()) {
        return false;
    }
#endif
    const std::unique_ptr<CodeGenerator> generator = newGenerator(type);
    if (!generator) {
        return false;
    }
    generator->setTitle(title);
#ifdef CHROMASIFT_UNICODE
    // An empty document is exported as an empty page.
    generator->setEncoding(documentEncoding(document.view));
    const HostString failure = writeExport(*generator, text, fileName);
    if (!failure.empty()) {
        showWarning(failure.c_str(),
                    type == RTF ? HOST_TEXT("Export to RTF") : HOST_TEXT("Export to HTML"));
        return false;
    }
    return true;
#else
    return writeExport(*generator, text, fileName);
#endif
} catch (const std::exception&) {
#ifdef CHROMASIFT_UNICODE
    showWarning(HOST_TEXT("Not enough memory to export the document."),
                type == RTF ? HOST_TEXT("Export to RTF") : HOST_TEXT("Export to HTML"));
#endif
    return false;
}

int saveFile(HostChar* fileName, int maxLength, const HostChar* filter,
             const HostChar* initialDirectory) {
    SaveDialogRequest request{};
    request.owner = nppData.mainWindow;
    request.filter = filter;
    request.filterIndex = 1;
    request.fileName = fileName;
    request.fileNameCapacity = static_cast<unsigned long>(maxLength);
    request.flags = SaveDialogExplorer | SaveDialogCreatePrompt | SaveDialogOverwritePrompt;
    request.initialDirectory = initialDirectory;
    return hostServices().askSaveFileName(request);
}

#ifdef CHROMASIFT_UNICODE
// Nothing reaches the clipboard unless all three formats are ready: a failure leaves it as it
// was.
bool copyWithColours() try {
    HostWindow* const view = activeView();
    const std::optional<Selection> selection = readSelection(view);
    if (!selection) {
        const HostString text =
            HOST_TEXT("The selection cannot be read in the system's code page ") +
            hostText(std::to_string(hostServices().ansiCodePage())) + HOST_TEXT(".");
        showWarning(text.c_str(), CopyTitle);
        return false;
    }
    const std::unique_ptr<CodeGenerator> stripper = selectionGenerator(TEXT, *selection);
    const std::unique_ptr<CodeGenerator> html = selectionGenerator(HTML, *selection);
    const std::unique_ptr<CodeGenerator> rtf = selectionGenerator(RTF, *selection);
    if (!stripper || !html || !rtf) {
        return false;
    }
    const std::optional<std::u16string> plain =
        hostServices().toUtf16(Utf8CodePage, convertSelection(*stripper, *selection, "\n"));
    if (!plain) {
        showWarning(HOST_TEXT("The text cannot be converted for the clipboard."), CopyTitle);
        return false;
    }
    std::vector<ClipboardItem> items;
    items.push_back(
        {HOST_TEXT("Rich Text Format"), 0, convertSelection(*rtf, *selection, "\\line\n")});
    items.push_back(
        {HOST_TEXT("HTML Format"), 0, htmlClipboardData(htmlFragment(*html, *selection))});
    items.push_back({nullptr, ClipboardUnicodeText, bytesOf(*plain)});
    const HostString failure = hostServices().putOnClipboard(nppData.mainWindow, items);
    if (!failure.empty()) {
        showWarning(failure.c_str(), CopyTitle);
        return false;
    }
    return true;
} catch (const std::exception&) {
    showWarning(HOST_TEXT("Not enough memory to copy the selection."), CopyTitle);
    return false;
}
#endif

}  // namespace chromasift::plugin

using chromasift::plugin::funcItem;
using chromasift::plugin::nppData;

CHROMASIFT_EXPORT void setInfo(NppData data) {
    nppData = data;
#ifdef CHROMASIFT_UNICODE
    chromasift::plugin::setColourHost(data, &funcItem[8], &funcItem[9]);
#endif
}

CHROMASIFT_EXPORT const HostChar* getName() {
    return chromasift::plugin::PluginName;
}

CHROMASIFT_EXPORT FuncItem* getFuncsArray(int* count) {
    *count = chromasift::plugin::CommandCount;
    return funcItem;
}

CHROMASIFT_EXPORT void beNotified(SCNotification* notification) {
#ifdef CHROMASIFT_UNICODE
    if (notification != nullptr) {
        chromasift::plugin::colourNotification(*notification);
    }
#else
    static_cast<void>(notification);
#endif
}

CHROMASIFT_EXPORT std::intptr_t messageProc(unsigned int, std::uintptr_t, std::intptr_t) {
    return 0;
}

#ifdef CHROMASIFT_UNICODE
CHROMASIFT_EXPORT int isUnicode() {
    return 1;
}
#endif
