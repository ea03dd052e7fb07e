#include "NppChromasiftPlugin.h"

#include <cstdint>
#include <exception>
#ifdef CHROMASIFT_UNICODE
#include <filesystem>
#include <fstream>
#include <istream>
#include <streambuf>
#endif
#include <memory>
#include <optional>
#include <string>

#include "codegenerator.h"
#include "hostservices.h"
#include "version.h"

namespace chromasift::plugin {
namespace {

using HostString = std::basic_string<HostChar>;
using HostTraits = std::char_traits<HostChar>;

constexpr char PluginVersion[] = "0.1";
constexpr HostChar PluginName[] = HOST_TEXT("Chromasift");

// Pairs of display text and pattern; the literal's own NUL closes the list.
constexpr HostChar HtmlFilter[] = HOST_TEXT("HTML file (*.html)\0*.html\0All files (*.*)\0*.*\0");
constexpr HostChar RtfFilter[] = HOST_TEXT("RTF file (*.rtf)\0*.rtf\0All files (*.*)\0*.*\0");

NppData nppData{};

FuncItem funcItem[CommandCount] = {
    {HOST_TEXT("Strip ANSI sequences from buffer"), pfStripANSI, 0, false, nullptr},
    {HOST_TEXT("Export to HTML"), pfExportHTML, 0, false, nullptr},
    {HOST_TEXT("Export to RTF"), pfExportRTF, 0, false, nullptr},
    {HOST_TEXT("----"), pfdummy, 0, false, nullptr},
    {HOST_TEXT("Help"), pfhelp, 0, false, nullptr},
    {HOST_TEXT("Chromasift website"), pfhGlowpaintweb, 0, false, nullptr},
    {HOST_TEXT("-----"), pfdummy, 0, false, nullptr},
    {HOST_TEXT("About Chromasift"), pfabout, 0, false, nullptr},
};

// The texts of the boxes are ASCII, so widening is byte by byte.
HostString hostText(const std::string& ascii) {
    return HostString(ascii.begin(), ascii.end());
}

#ifdef CHROMASIFT_UNICODE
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

// The host's wide text (UTF-16) as the core's bytes: UTF-8. A surrogate without its partner
// becomes U+FFFD, the replacement character.
std::string coreText(const HostChar* text) {
    constexpr std::uint32_t Replacement = 0xfffd;
    std::string out;
    for (const HostChar* unit = text; *unit != 0; ++unit) {
        const std::uint32_t code = static_cast<char16_t>(*unit);
        if (code >= 0xd800 && code < 0xdc00) {
            const std::uint32_t next = static_cast<char16_t>(unit[1]);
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

// A document held in a string, read in place.
class DocumentBuffer : public std::streambuf {
public:
    explicit DocumentBuffer(std::string& text) {
        setg(text.data(), text.data(), text.data() + text.size());
    }
};

// The core opens files by narrow names, which cannot hold every wide path: the file is opened
// here by its wide path, in the text mode the core uses.
bool writeExport(CodeGenerator& generator, std::string& text, const HostChar* path) {
    std::ofstream out(std::filesystem::path(path), std::ios::out | std::ios::trunc);
    if (!out) {
        return false;
    }
    DocumentBuffer document(text);
    std::istream in(&document);
    const ConversionResult result = generator.generateStream(in, out);
    out.close();
    return result == CONVERSION_OK && !out.fail();
}

// The wide interface passes the buffer's capacity along.
constexpr std::uintptr_t FileNameCapacity = HostPathLength;
#else
// Single-byte: the host's text is the core's text.
std::string coreText(const HostChar* text) {
    return std::string(text, text + HostTraits::length(text));
}

bool writeExport(CodeGenerator& generator, const std::string& text, const HostChar* path) {
    return generator.generateFileFromString(text, coreText(path)) == CONVERSION_OK;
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

#ifdef CHROMASIFT_UNICODE
// The document's encoding as the view reports it: UTF-8, or the system's ANSI code page.
std::string documentEncoding(WindowHandle view) {
    constexpr std::intptr_t Utf8CodePage = 65001;
    if (send(view, SCI_GETCODEPAGE) == Utf8CodePage) {
        return "utf-8";
    }
    return codePageName(hostServices().ansiCodePage());
}
#endif

// The whole document by its length, NUL bytes included; nothing for an empty one.
std::optional<std::string> readDocument(WindowHandle view) {
    const std::intptr_t length = send(view, SCI_GETLENGTH);
    if (length <= 0) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(length);
    std::string text(size + 1, '\0');
    send(view, SCI_GETTEXT, size + 1, pointerParameter(text.data()));
    text.resize(size);
    return text;
}

// Replaces the view's document. SCI_SETTEXT ends the text at its first NUL, so a text holding
// one is rebuilt by length, as one undo step.
void writeDocument(WindowHandle view, const std::string& text) {
    if (text.find('\0') == std::string::npos) {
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

void pfdummy() {}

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

// Failures of memory end the command without a change: an exception must not reach the host.
bool cleanBuffer() try {
    WindowHandle view = activeView();
    const std::optional<std::string> text = readDocument(view);
    if (!text) {
        return false;
    }
    const std::unique_ptr<CodeGenerator> generator(CodeGenerator::getInstance(TEXT));
    if (!generator) {
        return false;
    }
    generator->setPlainOutput(true);
    const std::string result = generator->generateString(*text);
    if (result.empty()) {
        return false;
    }
    writeDocument(view, result);
    return true;
} catch (const std::exception&) {
    return false;
}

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
    if (saveFile(fileName, HostPathLength, filter) == 0) {
        return false;
    }
    fileName[HostPathLength - 1] = HOST_TEXT('\0');

    WindowHandle view = activeView();
    std::optional<std::string> text = readDocument(view);
    if (!text) {
        return false;
    }
    const std::unique_ptr<CodeGenerator> generator(CodeGenerator::getInstance(type));
    if (!generator) {
        return false;
    }
    generator->setTitle(title);
    generator->setPlainOutput(false);
#ifdef CHROMASIFT_UNICODE
    generator->setEncoding(documentEncoding(view));
#endif
    return writeExport(*generator, *text, fileName);
} catch (const std::exception&) {
    return false;
}

int saveFile(HostChar* fileName, int maxLength, const HostChar* filter) {
    SaveDialogRequest request{};
    request.owner = nppData.mainWindow;
    request.filter = filter;
    request.filterIndex = 1;
    request.fileName = fileName;
    request.fileNameCapacity = static_cast<unsigned long>(maxLength);
    request.flags = SaveDialogExplorer | SaveDialogCreatePrompt | SaveDialogOverwritePrompt;
    return hostServices().askSaveFileName(request);
}

}  // namespace chromasift::plugin

using chromasift::plugin::funcItem;
using chromasift::plugin::nppData;

CHROMASIFT_EXPORT void setInfo(NppData data) {
    nppData = data;
}

CHROMASIFT_EXPORT const HostChar* getName() {
    return chromasift::plugin::PluginName;
}

CHROMASIFT_EXPORT FuncItem* getFuncsArray(int* count) {
    *count = chromasift::plugin::CommandCount;
    return funcItem;
}

CHROMASIFT_EXPORT void beNotified(SCNotification*) {}

CHROMASIFT_EXPORT std::intptr_t messageProc(unsigned int, std::uintptr_t, std::intptr_t) {
    return 0;
}

#ifdef CHROMASIFT_UNICODE
CHROMASIFT_EXPORT int isUnicode() {
    return 1;
}
#endif
