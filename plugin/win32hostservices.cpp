// The platform side of the plug-in: the host services through Win32, and the library entry point.

// <windows.h> comes first: the other system headers rely on its types.
#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

#include <type_traits>

#include "hostservices.h"

namespace chromasift::plugin {
namespace {

// The generic Win32 names below resolve to the A or W functions; UNICODE must match the build.
static_assert(std::is_same_v<TCHAR, HostChar>, "UNICODE must be defined with CHROMASIFT_UNICODE");
static_assert(MessageBoxInformation == (MB_OK | MB_ICONINFORMATION));
static_assert(ShowNormal == SW_SHOWNORMAL);
static_assert(SaveDialogExplorer == OFN_EXPLORER);
static_assert(SaveDialogCreatePrompt == OFN_CREATEPROMPT);
static_assert(SaveDialogOverwritePrompt == OFN_OVERWRITEPROMPT);

HWND windowOf(WindowHandle handle) {
    return reinterpret_cast<HWND>(handle);
}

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
        dialog.lpstrFile = request.fileName;
        dialog.nMaxFile = request.fileNameCapacity;
        dialog.Flags = request.flags;
        return GetSaveFileName(&dialog);
    }

#ifdef CHROMASIFT_UNICODE
    unsigned int ansiCodePage() override {
        return GetACP();
    }
#endif
};

}  // namespace

HostServices& hostServices() {
    static Win32HostServices services;
    return services;
}

}  // namespace chromasift::plugin

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
