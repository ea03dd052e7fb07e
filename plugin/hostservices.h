#ifndef CHROMASIFT_PLUGIN_HOSTSERVICES_H
#define CHROMASIFT_PLUGIN_HOSTSERVICES_H

#include <cstdint>
#include <string>
#ifdef CHROMASIFT_UNICODE
#include <optional>
#include <string_view>
#include <vector>
#endif

#include "hostinterface.h"

namespace chromasift::plugin {

using HostString = std::basic_string<HostChar>;

// Windows values the commands hand through the seam; the Win32 side checks them against the
// system headers.
inline constexpr unsigned int MessageBoxInformation = 0x40;      // MB_OK | MB_ICONINFORMATION
inline constexpr unsigned int MessageBoxWarning = 0x30;          // MB_OK | MB_ICONWARNING
inline constexpr int ShowNormal = 1;                             // SW_SHOWNORMAL
inline constexpr unsigned long SaveDialogExplorer = 0x80000;     // OFN_EXPLORER
inline constexpr unsigned long SaveDialogCreatePrompt = 0x2000;  // OFN_CREATEPROMPT
inline constexpr unsigned long SaveDialogOverwritePrompt = 0x2;  // OFN_OVERWRITEPROMPT

// What the save dialog is asked for; every field of the dialog's record that is not here is zero.
struct SaveDialogRequest {
    WindowHandle owner;
    const HostChar* filter;  // pairs of NUL-terminated strings, closed by one more NUL
    unsigned long filterIndex;
    HostChar* fileName;  // in: the proposed name; out: the chosen path
    unsigned long fileNameCapacity;
    unsigned long flags;
    const HostChar* initialDirectory;  // null: the dialog's own choice
};

#ifdef CHROMASIFT_UNICODE
inline constexpr unsigned int ClipboardUnicodeText = 13;  // CF_UNICODETEXT

// One format of what goes onto the clipboard: a registered format by its name, or a standard one
// by its number when the name is null. The data is put there as it is, followed by two NUL bytes.
struct ClipboardItem {
    const HostChar* formatName;
    unsigned int standardFormat;
    std::string data;
};
#endif

// Everything the commands need from the platform. The DLL implements it with Win32; the unit
// tests with a recording fake.
class HostServices {
public:
    virtual ~HostServices() = default;

    virtual std::intptr_t sendMessage(WindowHandle window, unsigned int message,
                                      std::uintptr_t wParam, std::intptr_t lParam) = 0;
    virtual void showMessage(WindowHandle owner, const HostChar* text, const HostChar* title,
                             unsigned int style) = 0;
    virtual void openWithShell(WindowHandle owner, const HostChar* operation, const HostChar* file,
                               const HostChar* parameters, const HostChar* directory,
                               int showCommand) = 0;
    // Non-zero when the user confirmed a file name.
    virtual int askSaveFileName(const SaveDialogRequest& request) = 0;
#ifdef CHROMASIFT_UNICODE
    // The system's ANSI code page, which documents that are not UTF-8 are in.
    virtual unsigned int ansiCodePage() = 0;
    // Text in `codePage` as UTF-16; nothing when the system cannot convert it.
    virtual std::optional<std::u16string> toUtf16(unsigned int codePage, std::string_view text) = 0;
    // Replaces the clipboard's content by `items` in one session. Empty when it worked, else the
    // reason; the clipboard is then left as it was.
    virtual HostString putOnClipboard(WindowHandle owner,
                                      const std::vector<ClipboardItem>& items) = 0;
#endif
};

// The services of this build: Win32 in the DLL, the fake in the unit tests.
HostServices& hostServices();

}  // namespace chromasift::plugin

#endif
