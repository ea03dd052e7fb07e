/*
 * Plays the editor's side of the plugin interface in memory, so that calls through the host
 * services can be inspected afterwards. Both accessors hand out one shared object, so what plugin
 * code does through one is visible to a test through the other. Requests are answered from fields
 * that hold documents, selections, paths and a dialog answer, while window messages, boxes, shell
 * calls, save dialogs and clipboard writes leave entries in a common log that keeps their relative
 * order. Because the object outlives a single test, its state has to be reset between tests that
 * must not see each other.
 */
#include "recordinghost.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace chromasift::plugin {

HostServices& hostServices() {
    return recordingHost();
}

RecordingHost& recordingHost() {
    static RecordingHost host;
    return host;
}

// Wide text becomes one to three bytes per code unit. For example, 0xe9 gives 0xc3 0xa9, and
// 0x20ac gives 0xe2 0x82 0xac.
std::string bytesOf(const HostString& text) {
    // Single-byte host text is already the bytes; re-encoding it would mangle every byte above 127.
    if constexpr (sizeof(HostChar) == 1) {
        return std::string(text.begin(), text.end());
    }
    std::string bytes;
    for (HostChar c : text) {
        const std::uint32_t code = static_cast<char16_t>(c);
        if (code < 0x80) {
            bytes += static_cast<char>(code);
        } else if (code < 0x800) {
            bytes += static_cast<char>(0xc0 | (code >> 6));
            bytes += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            bytes += static_cast<char>(0xe0 | (code >> 12));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            bytes += static_cast<char>(0x80 | (code & 0x3f));
        }
    }
    return bytes;
}

// Each char is converted to a HostChar by value with no decoding, so the argument has to be plain
// ASCII.
HostString hostString(const std::string& ascii) {
    return HostString(ascii.begin(), ascii.end());
}

namespace {

// The address a message carries in its lParam.
template <typename Pointer>
Pointer pointerFrom(std::intptr_t parameter) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): messages carry their buffers' addresses.
    return reinterpret_cast<Pointer>(parameter);
}

std::string windowName(const HostWindow* window) {
    if (window == RecordingHost::MainWindow) {
        return "main";
    }
    if (window == RecordingHost::MainView) {
        return "mainView";
    }
    if (window == RecordingHost::SecondView) {
        return "secondView";
    }
    return "unknown window";
}

// The text with its control bytes spelled out, so that one log line shows a whole call.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\0':
                out += "\\0";
                break;
            case 0x1b:
                out += "\\e";
                break;
            default:
                out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

// Assigning a fresh object returns every recorded list and every configured answer to its default
// at once, so a newly added field needs no extra line here.
void RecordingHost::reset() {
    *this = RecordingHost{};
}

// The entry is built up in the switch and pushed once at the end, after the message has taken
// effect. An unrecognised message is logged by number and answered with 0. Any window other than
// the main one is treated as an editor view with its own document.
std::intptr_t RecordingHost::sendMessage(WindowHandle window, unsigned int message,
                                         std::uintptr_t wParam, std::intptr_t lParam) {
    std::string entry = windowName(window) + " ";
    std::intptr_t result = 0;
    if (window == MainWindow) {
        switch (message) {
            case NPPM_GETCURRENTSCINTILLA:
                entry += "NPPM_GETCURRENTSCINTILLA";
                *pointerFrom<int*>(lParam) = activeView;
                result = 1;
                break;
            case NPPM_GETCURRENTDIRECTORY: {
                entry += "NPPM_GETCURRENTDIRECTORY capacity " + std::to_string(wParam);
                auto* buffer = pointerFrom<HostChar*>(lParam);
                // One place is kept for the NUL: with a capacity of 8, a ten-character folder is
                // cut to 7 and buffer[7] ends it. The capacity must be at least 1, because the
                // subtraction is unsigned.
                const std::size_t length = std::min<std::size_t>(folder.size(), wParam - 1);
                std::copy_n(folder.begin(), length, buffer);
                buffer[length] = 0;
                result = 1;
                break;
            }
            case NPPM_GETFILENAME: {
                entry += "NPPM_GETFILENAME";
#ifdef CHROMASIFT_UNICODE
                // The wide interface passes the buffer's capacity.
                entry += " capacity " + std::to_string(wParam);
                const std::size_t capacity = wParam;
#else
                // The narrow call's wParam is not consulted, so the caller's buffer must hold
                // HostPathLength characters.
                const std::size_t capacity = HostPathLength;
#endif
                // Like the editor: the name, cut to the buffer.
                auto* buffer = pointerFrom<HostChar*>(lParam);
                const std::size_t length = std::min<std::size_t>(fileName.size(), capacity - 1);
                std::copy_n(fileName.begin(), length, buffer);
                buffer[length] = 0;
                result = 1;
                break;
            }
            default:
                entry += "message " + std::to_string(message);
        }
        log.push_back(entry);
        return result;
    }

    std::string& text = documents[window];
    switch (message) {
        case SCI_GETLENGTH:
            entry += "SCI_GETLENGTH";
            result = static_cast<std::intptr_t>(text.size());
            break;
        case SCI_GETTEXT: {
            entry += "SCI_GETTEXT " + std::to_string(wParam);
            // wParam is the buffer's size, the terminating NUL included.
            const std::size_t count = std::min<std::size_t>(wParam - 1, text.size());
            auto* buffer = pointerFrom<char*>(lParam);
            std::memcpy(buffer, text.data(), count);
            buffer[count] = '\0';
            // The count returned leaves out the NUL: "abcdef" with wParam 4 copies "abc" and
            // returns 3.
            result = static_cast<std::intptr_t>(count);
            break;
        }
        case SCI_SETTEXT:
            // The text is read up to its first NUL, whereas SCI_ADDTEXT takes an explicit length
            // and can carry NUL bytes.
            text = pointerFrom<const char*>(lParam);
            entry += "SCI_SETTEXT " + quoted(text);
            break;
        case SCI_CLEARALL:
            entry += "SCI_CLEARALL";
            text.clear();
            break;
        case SCI_ADDTEXT: {
            // Copying first keeps the append valid even if lParam points into this same document.
            const std::string added(pointerFrom<const char*>(lParam), wParam);
            entry += "SCI_ADDTEXT " + std::to_string(wParam) + " " + quoted(added);
            text += added;
            break;
        }
        case SCI_BEGINUNDOACTION:
            entry += "SCI_BEGINUNDOACTION";
            break;
        case SCI_ENDUNDOACTION:
            entry += "SCI_ENDUNDOACTION";
            break;
        case SCI_GETCODEPAGE:
            entry += "SCI_GETCODEPAGE";
            result = codePage;
            break;
        case SCI_GETCHARACTERPOINTER:
            entry += "SCI_GETCHARACTERPOINTER";
            // The pointer leads into the stored string itself, so it holds only until that
            // document is next changed. Clearing lendsText makes the answer 0, which lets a test
            // drive the caller's handling of a missing pointer.
            result = lendsText ? reinterpret_cast<std::intptr_t>(text.c_str()) : 0;
            break;
        case SCI_GETEOLMODE:
            entry += "SCI_GETEOLMODE";
            result = eolMode;
            break;
        case SCI_GETSELECTIONS:
            entry += "SCI_GETSELECTIONS";
            // The editor always has one selection, empty when nothing is selected.
            result =
                std::max<std::intptr_t>(1, static_cast<std::intptr_t>(selections[window].size()));
            break;
        case SCI_GETSELECTIONNSTART:
        case SCI_GETSELECTIONNEND: {
            const bool start = message == SCI_GETSELECTIONNSTART;
            entry += (start ? "SCI_GETSELECTIONNSTART " : "SCI_GETSELECTIONNEND ") +
                     std::to_string(wParam);
            const auto& ranges = selections[window];
            // An index without a stored range keeps the result 0 for both ends, which matches the
            // single empty selection reported above.
            if (wParam < ranges.size()) {
                result = start ? ranges[wParam].first : ranges[wParam].second;
            }
            break;
        }
        default:
            entry += "message " + std::to_string(message);
    }
    log.push_back(entry);
    return result;
}

void RecordingHost::showMessage(WindowHandle owner, const HostChar* text, const HostChar* title,
                                unsigned int style) {
    log.push_back(windowName(owner) + " message box");
    messageBoxes.push_back({owner, text, title, style});
}

void RecordingHost::openWithShell(WindowHandle owner, const HostChar* operation,
                                  const HostChar* file, const HostChar* parameters,
                                  const HostChar* directory, int showCommand) {
    log.push_back(windowName(owner) + " shell");
    // Of the parameters, only whether a pointer was passed is recorded.
    shellCalls.push_back({owner, operation, file, parameters != nullptr, directory, showCommand});
}

int RecordingHost::askSaveFileName(const SaveDialogRequest& request) {
    log.push_back(windowName(request.owner) + " save dialog");
    // The texts are copied out of the request before an answer is written, since the answer
    // overwrites the proposed name in the same buffer.
    SaveDialog dialog{request, {}, {}, {}};
    if (request.initialDirectory) {
        dialog.initialDirectory = HostString(request.initialDirectory);
    }
    const HostChar* end = request.filter;
    // The filter is a list of NUL-terminated strings closed by an additional NUL. For "A\0*.a\0\0"
    // the scan stops at index 5, and the copy takes all 7 characters, both final NULs included.
    while (end[0] != 0 || end[1] != 0) {
        ++end;
    }
    dialog.filter.assign(request.filter, end + 2);
    // A name that fills the buffer without its NUL would be a write past it.
    const HostChar* name = request.fileName;
    const HostChar* nameEnd = std::find(name, name + request.fileNameCapacity, HostChar{0});
    dialog.proposedName.assign(name, nameEnd);
    if (nameEnd == name + request.fileNameCapacity) {
        dialog.proposedName += hostString("<not terminated within the buffer>");
    }
    saveDialogs.push_back(dialog);
    // No configured answer acts as a cancelled dialog. An answer must also leave room for its NUL:
    // a capacity of 260 accepts at most 259 characters, and a longer one returns 0 with the buffer
    // untouched.
    if (!dialogAnswer || dialogAnswer->size() >= request.fileNameCapacity) {
        return 0;
    }
    std::copy(dialogAnswer->begin(), dialogAnswer->end(), request.fileName);
    request.fileName[dialogAnswer->size()] = 0;
    return 1;
}

#ifdef CHROMASIFT_UNICODE
// Code page 0 stands for a failed conversion and yields no value. 65001 decodes UTF-8, and any
// other page widens each byte to the code unit of the same value.
std::optional<std::u16string> RecordingHost::toUtf16(unsigned int codePage, std::string_view text) {
    if (conversionRunsOutOfMemory) {
        throw std::bad_alloc();
    }
    if (codePage == 0) {
        return std::nullopt;
    }
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (codePage != 65001 || c < 0x80) {
            out += static_cast<char16_t>(c);
            continue;
        }
        // A lead byte with its continuation bytes; anything else is one U+FFFD per byte.
        const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
        // The shift leaves just the lead byte's payload bits: 0x1f, 0x0f or 0x07 for lengths 2, 3
        // and 4. The bytes e2 82 ac start with 2, then become 0x82, then 0x20ac.
        std::uint32_t code = c & (0x7fu >> length);
        // The length check comes before the loop, so a sequence cut off by the end of the text is
        // never read past it.
        bool wellFormed = length > 0 && length <= 4 && i + length <= text.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            wellFormed = (next & 0xc0) == 0x80;
            code = (code << 6) | (next & 0x3fu);
        }
        // The index does not skip ahead here, so the following byte is examined afresh as a
        // possible lead byte.
        if (!wellFormed) {
            out += u'\xfffd';
        } else if (code >= 0x10000) {
            // Code points beyond 16 bits become a surrogate pair: 0x1f600 less 0x10000 is 0xf600,
            // giving 0xd83d and 0xde00.
            out += static_cast<char16_t>(0xd800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xdc00 + ((code - 0x10000) & 0x3ff));
            // The loop's own increment accounts for the remaining byte of the sequence.
            i += length - 1;
        } else {
            out += static_cast<char16_t>(code);
            i += length - 1;
        }
    }
    return out;
}

// An empty return means success. A configured refusal is returned before the clear, so the earlier
// clipboard contents survive it, though the attempt is still logged.
HostString RecordingHost::putOnClipboard(WindowHandle owner,
                                         const std::vector<ClipboardItem>& items) {
    log.push_back(windowName(owner) + " clipboard");
    if (!clipboardRefusal.empty()) {
        return clipboardRefusal;
    }
    clipboard.clear();
    for (const ClipboardItem& item : items) {
        // Named formats are stored under their name and standard ones as "#" plus the number, so
        // 13 becomes "#13".
        clipboard.push_back(
            {item.formatName ? bytesOf(item.formatName) : "#" + std::to_string(item.standardFormat),
             item.data});
    }
    return HostString();
}
#endif

}  // namespace chromasift::plugin
