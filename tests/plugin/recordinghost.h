#ifndef CHROMASIFT_TESTS_PLUGIN_RECORDINGHOST_H
#define CHROMASIFT_TESTS_PLUGIN_RECORDINGHOST_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hostservices.h"

namespace chromasift::plugin {

// Plays the editor for the command logic: answers the host and editor messages from documents in
// memory, stands in for the dialogs, and logs every call as one line of text.
class RecordingHost final : public HostServices {
public:
    struct ShownMessage {
        WindowHandle owner;
        HostString text;
        HostString title;
        unsigned int style;
    };
    struct ShellCall {
        WindowHandle owner;
        HostString operation;
        HostString file;
        bool hasParameters;
        HostString directory;
        int showCommand;
    };
    struct SaveDialog {
        SaveDialogRequest request;
        HostString filter;  // up to and including the closing double NUL
        HostString proposedName;
        std::optional<HostString> initialDirectory;
    };
#ifdef CHROMASIFT_UNICODE
    struct ClipboardFormat {
        std::string name;  // a registered format's name, or "#" and the standard format's number
        std::string data;
    };
#endif

    static inline HostWindow* const MainWindow = reinterpret_cast<WindowHandle>(0x1000);
    static inline HostWindow* const MainView = reinterpret_cast<WindowHandle>(0x2000);
    static inline HostWindow* const SecondView = reinterpret_cast<WindowHandle>(0x3000);

    // Forgets every document, answer and call.
    void reset();

    std::intptr_t sendMessage(WindowHandle window, unsigned int message, std::uintptr_t wParam,
                              std::intptr_t lParam) override;
    void showMessage(WindowHandle owner, const HostChar* text, const HostChar* title,
                     unsigned int style) override;
    void openWithShell(WindowHandle owner, const HostChar* operation, const HostChar* file,
                       const HostChar* parameters, const HostChar* directory,
                       int showCommand) override;
    int askSaveFileName(const SaveDialogRequest& request) override;
#ifdef CHROMASIFT_UNICODE
    unsigned int ansiCodePage() override {
        return systemCodePage;
    }
    // UTF-8, and Latin-1 standing in for every ANSI code page; nothing for code page 0.
    std::optional<std::u16string> toUtf16(unsigned int codePage, std::string_view text) override;
    HostString putOnClipboard(WindowHandle owner, const std::vector<ClipboardItem>& items) override;
#endif

    // What the editor answers.
    int activeView = 0;
    HostString fileName;
    std::map<WindowHandle, std::string> documents;
    // Whether SCI_GETCHARACTERPOINTER answers with the text's address; editors that predate the
    // message answer 0.
    bool lendsText = true;
    // SCI_GETCODEPAGE's answer, for every view, and the system's ANSI code page.
    unsigned int codePage = 0;
    unsigned int systemCodePage = 1252;
    // The path the user chooses; nothing cancels the dialog.
    std::optional<HostString> dialogAnswer;
    // NPPM_GETCURRENTDIRECTORY's answer.
    HostString folder;
    // Per view: the selection's ranges, as SCI_GETSELECTIONNSTART and SCI_GETSELECTIONNEND give
    // them, and SCI_GETEOLMODE's answer.
    std::map<WindowHandle, std::vector<std::pair<std::intptr_t, std::intptr_t>>> selections;
    int eolMode = 0;
#ifdef CHROMASIFT_UNICODE
    // What the clipboard holds, and the reason it refuses a copy when set.
    std::vector<ClipboardFormat> clipboard;
    HostString clipboardRefusal;
    // toUtf16 fails as an allocation does when memory runs out.
    bool conversionRunsOutOfMemory = false;
#endif

    // What the plug-in did.
    std::vector<std::string> log;
    std::vector<ShownMessage> messageBoxes;
    std::vector<ShellCall> shellCalls;
    std::vector<SaveDialog> saveDialogs;
};

// The fake that hostServices() returns in the unit tests.
RecordingHost& recordingHost();

// Bytes of a host string, for messages and comparisons (wide characters as UTF-8).
std::string bytesOf(const HostString& text);
HostString hostString(const std::string& ascii);

}  // namespace chromasift::plugin

#endif
