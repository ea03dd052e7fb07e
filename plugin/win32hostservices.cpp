// The platform side of the plug-in: the host services through Win32, and the library entry point.

// <windows.h> comes first: the other system headers rely on its types.
#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

#include <type_traits>
#ifdef CHROMASIFT_UNICODE
#include <climits>
#include <cstring>
#include <memory>
#include <utility>
#endif

#include "hostservices.h"

namespace chromasift::plugin {
namespace {

// The generic Win32 names below resolve to the A or W functions; UNICODE must match the build.
static_assert(std::is_same_v<TCHAR, HostChar>, "UNICODE must be defined with CHROMASIFT_UNICODE");
// Flags and styles in the requests go to Win32 unchanged, so these constants must have the
// system's values. A mismatch stops the build here instead of showing the wrong icon or dialog.
static_assert(MessageBoxInformation == (MB_OK | MB_ICONINFORMATION));
static_assert(MessageBoxWarning == (MB_OK | MB_ICONWARNING));
static_assert(ShowNormal == SW_SHOWNORMAL);
static_assert(SaveDialogExplorer == OFN_EXPLORER);
static_assert(SaveDialogCreatePrompt == OFN_CREATEPROMPT);
static_assert(SaveDialogOverwritePrompt == OFN_OVERWRITEPROMPT);

HWND windowOf(WindowHandle handle) {
    return reinterpret_cast<HWND>(handle);
}

#ifdef CHROMASIFT_UNICODE
static_assert(ClipboardUnicodeText == CF_UNICODETEXT);
// toUtf16 lets the system write wchar_t units straight into the buffer of a std::u16string, which
// works only while both types have one size.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

// The system's text for an error code, without its final line end.
HostString systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    // The system allocates the text itself and stores its address in `text`, hence the cast and
    // the size of 0. Inserts are ignored because no arguments are passed for placeholders such as
    // %1.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // No text was found, so nothing was allocated and the number stands in: code 5 would read
    // "error 5".
    if (length == 0) {
        return L"error " + std::to_wstring(error);
    }
    HostString message(text, length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
        message.pop_back();
    }
    return message;
}

// Global memory for the clipboard, freed unless the clipboard took it.
struct GlobalMemory {
    void operator()(HGLOBAL memory) const { GlobalFree(memory); }
};
using ClipboardMemory = std::unique_ptr<void, GlobalMemory>;

// The data with two NUL bytes after it, which close every text format, UTF-16 ones included.
ClipboardMemory clipboardCopy(const std::string& data) {
    // SetClipboardData needs movable memory. Zeroed memory supplies the closing bytes: 10 bytes of
    // data get a block of 12, and the copy leaves the last two at zero.
    ClipboardMemory memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, data.size() + 2));
    if (!memory) {
        return memory;
    }
    void* const bytes = GlobalLock(memory.get());
    if (bytes == nullptr) {
        return ClipboardMemory();
    }
    std::memcpy(bytes, data.data(), data.size());
    GlobalUnlock(memory.get());
    return memory;
}

// Closes the clipboard when the session ends, however it ends.
class ClipboardSession {
public:
    // Opening fails while another window holds the clipboard. The result is kept so that the
    // destructor closes only what this session opened.
    explicit ClipboardSession(HWND owner) : open(OpenClipboard(owner) != FALSE) {}
    ~ClipboardSession() {
        if (open) {
            CloseClipboard();
        }
    }
    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;

    bool isOpen() const { return open; }

private:
    bool open;
};
#endif

class Win32HostServices final : public HostServices {
public:
    std::intptr_t sendMessage(WindowHandle window, unsigned int message, std::uintptr_t wParam,
                              std::intptr_t lParam) override {
        return SendMessage(windowOf(window), message, wParam, lParam);
    }

    void showMessage(WindowHandle owner, const HostChar* text, const HostChar* title,
                     unsigned int style) override {
        MessageBox(windowOf(owner), text, title, style);
    }

    void openWithShell(WindowHandle owner, const HostChar* operation, const HostChar* file,
                       const HostChar* parameters, const HostChar* directory,
                       int showCommand) override {
        ShellExecute(windowOf(owner), operation, file, parameters, directory, showCommand);
    }

    int askSaveFileName(const SaveDialogRequest& request) override {
        // Fields not set below stay zero, which means no hook, no template and the system's own
        // title.
        OPENFILENAME dialog{};
#ifdef CHROMASIFT_UNICODE
        dialog.lStructSize = sizeof dialog;
#else
        // The record without the fields of later systems, which every version accepts.
        dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
#endif
        dialog.hwndOwner = windowOf(request.owner);
        dialog.lpstrFilter = request.filter;
        dialog.nFilterIndex = request.filterIndex;
        // This buffer works both ways: the dialog starts with the name in it and writes the chosen
        // path back. Its capacity counts characters, not bytes.
        dialog.lpstrFile = request.fileName;
        dialog.nMaxFile = request.fileNameCapacity;
        dialog.Flags = request.flags;
        dialog.lpstrInitialDir = request.initialDirectory;
        // Zero covers both a cancelled dialog and a failed one.
        return GetSaveFileName(&dialog);
    }

#ifdef CHROMASIFT_UNICODE
    unsigned int ansiCodePage() override {
        return GetACP();
    }

    std::optional<std::u16string> toUtf16(unsigned int codePage, std::string_view text) override {
        // MultiByteToWideChar reports a length of 0 as an error, so empty text is answered before
        // the call.
        if (text.empty()) {
            return std::u16string();
        }
        if (text.size() > static_cast<std::size_t>(INT_MAX)) {
            return std::nullopt;
        }
        const int size = static_cast<int>(text.size());
        // The first call only measures and the second fills the buffer. With the size given, no
        // terminator is counted: the two UTF-8 bytes of "é" measure as one unit.
        const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
        if (length <= 0) {
            return std::nullopt;
        }
        std::u16string wide(static_cast<std::size_t>(length), u'\0');
        MultiByteToWideChar(codePage, 0, text.data(), size, reinterpret_cast<wchar_t*>(wide.data()),
                            length);
        return wide;
    }

    // An empty result means success; otherwise the text says what failed. A failure while the
    // copies are being prepared leaves the clipboard's old contents in place.
    HostString putOnClipboard(WindowHandle owner,
                              const std::vector<ClipboardItem>& items) override {
        // Everything is made ready before the clipboard is opened and emptied.
        std::vector<std::pair<UINT, ClipboardMemory>> ready;
        for (const ClipboardItem& item : items) {
            const UINT format =
                item.formatName ? RegisterClipboardFormatW(item.formatName) : item.standardFormat;
            if (format == 0) {
                // The code is read at once, before building the text can overwrite it.
                const DWORD error = GetLastError();
                return L"The clipboard format \"" + HostString(item.formatName) +
                       L"\" cannot be registered:\r\n" + systemMessage(error);
            }
            ClipboardMemory memory = clipboardCopy(item.data);
            if (!memory) {
                return L"Not enough memory for the clipboard:\r\n" + systemMessage(GetLastError());
            }
            ready.emplace_back(format, std::move(memory));
        }
        // Declared after `ready`, the session is destroyed first: the clipboard closes, then the
        // blocks it did not take are freed.
        const ClipboardSession session(windowOf(owner));
        if (!session.isOpen()) {
            return L"The clipboard is in use by another program; nothing was copied.\r\n" +
                   systemMessage(GetLastError());
        }
        // Emptying also makes the window that opened the clipboard its owner, so it must come
        // before SetClipboardData.
        if (!EmptyClipboard()) {
            return L"The clipboard cannot be emptied:\r\n" + systemMessage(GetLastError());
        }
        for (auto& [format, memory] : ready) {
            // On failure this block is still owned here and is freed on return, while formats set
            // in earlier rounds stay on the clipboard.
            if (SetClipboardData(format, memory.get()) == nullptr) {
                return L"The clipboard does not take the copy:\r\n" + systemMessage(GetLastError());
            }
            // The clipboard owns it now.
            static_cast<void>(memory.release());
        }
        return HostString();
    }
#endif
};

}  // namespace

HostServices& hostServices() {
    // Built on the first call and shared by all callers, who must not delete it.
    static Win32HostServices services;
    return services;
}

}  // namespace chromasift::plugin

// The library needs no setup of its own; FALSE on process attach would make loading fail.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
