// A stand-in for the editor: loads the plug-in DLL, plays the host with real windows whose window
// procedures answer the host and editor messages from documents in memory, runs the commands and
// checks what they did. The save dialog, the message boxes and the shell are replaced by
// recorders through the DLL's import address table, so nothing waits for a user or a display.
//
// Usage: pluginhost DLL GROUP, GROUP one of exports, boxes, strip, export; or, for the Unicode
// builds under a display, pluginhost DLL copy FIXTURE START END OUTDIR; or pluginhost DLL bench
// LOG, which times the conversion commands on LOG. Prints one line per case
// ("ok NAME" or "FAIL NAME: ..."); the exit status is 0 only when every case passed.

// <windows.h> comes first: the other system headers rely on its types.
#include <windows.h>

#include <commdlg.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hostcheck.h"
#include "hostinterface.h"
#include "importpatch.h"
#include "version.h"

namespace {

using namespace hostcheck;
// Beside the overload for host text below.
using hostcheck::checkEqual;

using HostString = std::basic_string<HostChar>;

#ifdef CHROMASIFT_UNICODE
using SaveDialogRecord = OPENFILENAMEW;
// A constant rather than a macro, so an ordinary condition can choose between the builds inside a
// function or a table of cases, and both arms are still compiled. The preprocessor remains for
// code that would not compile in the other build, such as assigning a wide literal to a
// HostString.
constexpr bool WideBuild = true;
// The import names carry their A or W suffix because patchImport compares them byte for byte with
// the names in the DLL's import table, where the plain names, which are macros of <windows.h>, do
// not appear.
constexpr char MessageBoxImport[] = "MessageBoxW";
constexpr char ShellExecuteImport[] = "ShellExecuteW";
constexpr char SaveDialogImport[] = "GetSaveFileNameW";
// What checkDialog expects in the record's lStructSize: the whole structure here, a shorter one in
// the single-byte build.
constexpr UINT SaveDialogRecordSize = sizeof(OPENFILENAMEW);
#else
using SaveDialogRecord = OPENFILENAMEA;
constexpr bool WideBuild = false;
constexpr char MessageBoxImport[] = "MessageBoxA";
constexpr char ShellExecuteImport[] = "ShellExecuteA";
constexpr char SaveDialogImport[] = "GetSaveFileNameA";
// The record without the fields of later systems.
constexpr UINT SaveDialogRecordSize = 76;
#endif

// ---- text ---------------------------------------------------------------------------------------

HostString hostString(const std::string& ascii) {
    // Each char becomes one HostChar by itself, with no decoding, so the result is right for ASCII
    // alone. Going by the iterators and not by c_str() keeps NULs inside the text, which hostBytes
    // relies on for the filter lists.
    return HostString(ascii.begin(), ascii.end());
}

#ifdef CHROMASIFT_UNICODE
// Converts in two calls, the first for the size and the second into a string of that size. The
// length is passed explicitly, so no terminator is counted and NULs inside the text survive. For
// an empty text both calls return 0 and the result is empty.
std::string utf8(const HostString& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

void checkEqual(const HostString& actual, const HostString& expected, const std::string& what) {
    checkEqual(utf8(actual), utf8(expected), what);
}
#else
// Lets the cases write utf8(box.text) in both builds; here the bytes pass through without any
// conversion.
std::string utf8(const HostString& text) {
    return text;
}
#endif

// ---- the editor ---------------------------------------------------------------------------------

struct EditorDocument {
    // May hold NULs. Which message changes it matters for those: SCI_SETTEXT reads up to the first
    // NUL, while SCI_ADDTEXT appends by length.
    std::string text;
    // The names of the messages in the order they arrived, including those the view answers with
    // 0. The cases join them and compare the whole sequence, so an additional, missing or
    // reordered message fails the case.
    std::vector<std::string> calls;
    // When set, SCI_GETLENGTH reports this instead of the text's length.
    std::optional<LRESULT> reportedLength;
    // CP_UTF8 (65001) marks a UTF-8 document; the default 0 stands for one in the system's ANSI
    // code page, as the ANSI export case uses it.
    UINT codePage = 0;
    // The ranges of the selection; none stands for the one empty selection of an editor.
    std::vector<std::pair<LRESULT, LRESULT>> selections;
    int eolMode = 0;
    // Whether SCI_GETCHARACTERPOINTER answers with the text's address; editors that predate the
    // message answer 0.
    bool lendsText = true;
};

// The texts are copies, because the pointers handed to a message box need to live no longer than
// the call, and the cases look at them after the command has returned.
struct MessageBoxCall {
    HWND owner;
    HostString text;
    HostString title;
    UINT style;
};

struct ShellCall {
    HWND owner;
    HostString operation;
    HostString file;
    // Whether the pointer was non-null; the parameters themselves are not kept, since the website
    // command is expected to pass none.
    bool hasParameters;
    HostString directory;
    INT showCommand;
};

struct DialogCall {
    // A shallow copy: its string pointers may dangle once the dialog call has returned, so they
    // may be compared with null but not followed. The texts that matter are copied into the fields
    // below while they are still valid.
    SaveDialogRecord record;
    HostString filter;  // up to and including the closing double NUL
    HostString proposedName;
    // Optional, so that a null pointer differs from an empty folder. The proposed name makes no
    // such difference: a null buffer is recorded as an empty name.
    std::optional<HostString> initialDirectory;
};

// Everything the fake editor knows and everything the plug-in did to it. A case resets it, sets up
// documents and answers, runs a menu entry and then reads the records.
struct Host {
    HWND mainWindow = nullptr;
    HWND views[2] = {nullptr, nullptr};
    // Each view window keeps the address of its document in its user data, so these must stay
    // where they are for as long as the windows exist.
    EditorDocument documents[2];
    int activeView = 0;
    HostString fileName;
    // Unlike the other records this one is also cleared by runItem, so it holds the host messages
    // of the last command run.
    std::vector<std::string> mainWindowCalls;
    std::vector<MessageBoxCall> messageBoxes;
    std::vector<ShellCall> shellCalls;
    std::vector<DialogCall> dialogs;
    // The path the user "chooses"; nothing means the dialog is cancelled.
    std::optional<HostString> dialogAnswer;
    // The document's folder, NPPM_GETCURRENTDIRECTORY's answer.
    HostString folder;
    // The time the views took to answer the plug-in's messages.
    double editorSeconds = 0;

    // Returns to an empty editor but leaves the window handles alone, since the windows are
    // created once for the whole run. The documents are assigned in place, which keeps the
    // addresses held by the views valid.
    void reset() {
        for (EditorDocument& document : documents) {
            document = EditorDocument{};
        }
        activeView = 0;
        fileName.clear();
        mainWindowCalls.clear();
        messageBoxes.clear();
        shellCalls.clear();
        dialogs.clear();
        dialogAnswer.reset();
        folder.clear();
        editorSeconds = 0;
    }

    // Looks at the records alone. A change to a document's text made without a message would not
    // show here, which is why its caller compares the text as well.
    bool nothingCalled() const {
        return mainWindowCalls.empty() && documents[0].calls.empty() &&
               documents[1].calls.empty() && messageBoxes.empty() && shellCalls.empty() &&
               dialogs.empty();
    }
};

// Global because the window procedures and the replaced system functions have fixed signatures
// without room for a context pointer.
Host host;

// Gives the names used in the expected sequences. A message without a name here still gets a
// distinct text, for example "message 2006", so that an unexpected one appears in the failure
// instead of vanishing from the list.
std::string messageName(UINT message) {
    switch (message) {
        case NPPM_GETCURRENTSCINTILLA:
            return "NPPM_GETCURRENTSCINTILLA";
        case NPPM_GETFILENAME:
            return "NPPM_GETFILENAME";
        case NPPM_GETCURRENTDIRECTORY:
            return "NPPM_GETCURRENTDIRECTORY";
        case SCI_GETCHARACTERPOINTER:
            return "SCI_GETCHARACTERPOINTER";
        case SCI_GETEOLMODE:
            return "SCI_GETEOLMODE";
        case SCI_GETSELECTIONS:
            return "SCI_GETSELECTIONS";
        case SCI_GETSELECTIONNSTART:
            return "SCI_GETSELECTIONNSTART";
        case SCI_GETSELECTIONNEND:
            return "SCI_GETSELECTIONNEND";
        case SCI_ADDTEXT:
            return "SCI_ADDTEXT";
        case SCI_CLEARALL:
            return "SCI_CLEARALL";
        case SCI_GETLENGTH:
            return "SCI_GETLENGTH";
        case SCI_BEGINUNDOACTION:
            return "SCI_BEGINUNDOACTION";
        case SCI_ENDUNDOACTION:
            return "SCI_ENDUNDOACTION";
        case SCI_GETCODEPAGE:
            return "SCI_GETCODEPAGE";
        case SCI_SETTEXT:
            return "SCI_SETTEXT";
        case SCI_GETTEXT:
            return "SCI_GETTEXT";
        default:
            return "message " + std::to_string(message);
    }
}

// Makes one string of a sequence, so that checkEqual can show where two sequences part. No calls
// give an empty string, which is how a case expects silence.
std::string joined(const std::vector<std::string>& calls) {
    std::string out;
    for (const std::string& call : calls) {
        out += (out.empty() ? "" : " ") + call;
    }
    return out;
}

// Records and answers the three host messages the plug-in uses. Other messages, among them those
// Windows sends while the window is created, go to the default procedure and leave no record.
LRESULT CALLBACK mainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case NPPM_GETCURRENTSCINTILLA:
            host.mainWindowCalls.push_back(messageName(message));
            *reinterpret_cast<int*>(lParam) = host.activeView;
            return TRUE;
        case NPPM_GETCURRENTDIRECTORY:
        case NPPM_GETFILENAME: {
            host.mainWindowCalls.push_back(messageName(message));
            // Both messages share the copying below and differ just in the text they answer with.
            const HostString& answer = message == NPPM_GETFILENAME ? host.fileName : host.folder;
            // The editor copies at most the buffer's capacity, which the wide interface passes.
            const std::size_t capacity =
                WideBuild ? static_cast<std::size_t>(wParam) : static_cast<std::size_t>(MAX_PATH);
            auto* buffer = reinterpret_cast<HostChar*>(lParam);
            // One place stays reserved for the terminating NUL, so the capacity must be at least
            // 1. With MAX_PATH, which is 260, a name of 259 characters is copied whole and the NUL
            // goes to index 259; a longer one is cut there.
            const std::size_t length = std::min(answer.size(), capacity - 1);
            std::memcpy(buffer, answer.data(), length * sizeof(HostChar));
            buffer[length] = 0;
            return TRUE;
        }
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The editor's answer to one of its messages from the plug-in.
LRESULT answerView(EditorDocument* document, UINT message, WPARAM wParam, LPARAM lParam) {
    // Recorded before the message is looked at, so that one without a case below is in the
    // sequence too.
    document->calls.push_back(messageName(message));
    switch (message) {
        case SCI_GETLENGTH:
            // A case can make the document claim a length it does not have, which is how a buffer
            // that cannot be allocated is provoked without a huge text.
            return document->reportedLength.value_or(static_cast<LRESULT>(document->text.size()));
        case SCI_GETTEXT: {
            // wParam is the buffer's size, room for the terminating NUL included.
            if (wParam == 0) {
                return 0;
            }
            // For a text of 16 bytes and a wParam of 17, 16 bytes are copied and the NUL follows
            // at index 16. A smaller buffer receives the beginning of the text, still terminated.
            const std::size_t count =
                std::min(static_cast<std::size_t>(wParam) - 1, document->text.size());
            auto* buffer = reinterpret_cast<char*>(lParam);
            std::memcpy(buffer, document->text.data(), count);
            buffer[count] = '\0';
            return static_cast<LRESULT>(count);
        }
        case SCI_SETTEXT:
            // Takes the text up to the first NUL, so a result that holds one would be cut short.
            // The strip cases therefore expect SCI_CLEARALL and SCI_ADDTEXT for such a document.
            document->text = reinterpret_cast<const char*>(lParam);
            return 0;
        case SCI_CLEARALL:
            document->text.clear();
            return 0;
        case SCI_ADDTEXT:
            // The length comes from wParam, so NULs in the added text are kept.
            document->text.append(reinterpret_cast<const char*>(lParam), wParam);
            return 0;
        case SCI_GETCODEPAGE:
            return document->codePage;
        case SCI_GETCHARACTERPOINTER:
            // The address is valid until the text next changes: SCI_SETTEXT, SCI_CLEARALL and
            // SCI_ADDTEXT can overwrite or move the bytes behind it. A plug-in that uses lent text
            // has to finish reading before it writes.
            return document->lendsText ? reinterpret_cast<LRESULT>(document->text.c_str()) : 0;
        case SCI_GETEOLMODE:
            return document->eolMode;
        case SCI_GETSELECTIONS:
            // An editor has at least one selection, so an empty list counts as one. Its start and
            // end are then both answered with 0 below, an empty selection at the start of the
            // document.
            return std::max<LRESULT>(1, static_cast<LRESULT>(document->selections.size()));
        case SCI_GETSELECTIONNSTART:
        case SCI_GETSELECTIONNEND:
            // Also the way out for the default selection, index 0 of an empty list, which must not
            // be looked up in the vector.
            if (wParam >= document->selections.size()) {
                return 0;
            }
            return message == SCI_GETSELECTIONNSTART ? document->selections[wParam].first
                                                     : document->selections[wParam].second;
        default:
            return 0;
    }
}

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until createWindows stores the document's address. CreateWindowExA already sends
    // messages to this procedure before it returns, and those have to go to the default procedure.
    auto* document = reinterpret_cast<EditorDocument*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // The editor's messages lie in the range 2000 to 2999. Whatever falls outside it is ordinary
    // window traffic, which must not get into the recorded sequence.
    if (document == nullptr || message < 2000 || message >= 3000) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // The editor's share of a command's time, which the benchmark tells apart from the plug-in's.
    const double start = seconds();
    // The answer is timed by itself and added up over the command, so the caller can subtract the
    // editor's part from the command's total.
    const LRESULT result = answerView(document, message, wParam, lParam);
    host.editorSeconds += seconds() - start;
    return result;
}

// Creates the three windows whose handles the plug-in receives through setInfo, and stops at the
// first failure so that GetLastError still tells its reason to main. Nothing is destroyed here on
// failure, since main then ends the process.
bool createWindows() {
    WNDCLASSA mainClass{};
    mainClass.lpfnWndProc = mainWindowProcedure;
    mainClass.hInstance = GetModuleHandleA(nullptr);
    mainClass.lpszClassName = "ChromasiftTestHost";
    WNDCLASSA viewClass{};
    viewClass.lpfnWndProc = viewProcedure;
    viewClass.hInstance = GetModuleHandleA(nullptr);
    viewClass.lpszClassName = "ChromasiftTestView";
    if (RegisterClassA(&mainClass) == 0 || RegisterClassA(&viewClass) == 0) {
        return false;
    }
    // The style lacks WS_VISIBLE and nothing shows the window later, so it takes messages without
    // ever appearing.
    host.mainWindow =
        CreateWindowExA(0, "ChromasiftTestHost", "Chromasift test host", WS_OVERLAPPEDWINDOW, 0, 0,
                        400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (host.mainWindow == nullptr) {
        return false;
    }
    // The views come after the main window because a WS_CHILD window needs an existing parent.
    for (int view = 0; view < 2; ++view) {
        host.views[view] =
            CreateWindowExA(0, "ChromasiftTestView", "", WS_CHILD, 0, 0, 200, 100, host.mainWindow,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
        if (host.views[view] == nullptr) {
            return false;
        }
        // Ties the view to its document; from here on viewProcedure answers editor messages sent
        // to this window.
        SetWindowLongPtrA(host.views[view], GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(&host.documents[view]));
    }
    return true;
}

// ---- the recorders that replace the dialogs -----------------------------------------------------

int WINAPI recordMessageBox(HWND owner, const HostChar* text, const HostChar* title, UINT style) {
    // A null text or title is recorded as an empty string, since a string cannot be constructed
    // from a null pointer.
    host.messageBoxes.push_back(
        {owner, text ? text : HostString(), title ? title : HostString(), style});
    // The result a user's click on OK would give, so the command goes on at once.
    return IDOK;
}

// Records the request and starts nothing, so the website case needs neither a browser nor a
// network.
HINSTANCE WINAPI recordShellExecute(HWND owner, const HostChar* operation, const HostChar* file,
                                    const HostChar* parameters, const HostChar* directory,
                                    INT showCommand) {
    host.shellCalls.push_back({owner, operation ? operation : HostString(),
                               file ? file : HostString(), parameters != nullptr,
                               directory ? directory : HostString(), showCommand});
    // ShellExecute reports success by a value greater than 32; 42 is simply one of those.
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

// Plays the user in the save dialog. It records the request first and then either fills in the
// answer from host.dialogAnswer or reports a cancelled dialog.
BOOL WINAPI recordSaveDialog(SaveDialogRecord* record) {
    DialogCall call{};
    // Only as many bytes as the caller says its record has.
    std::memcpy(&call.record, record, std::min<std::size_t>(record->lStructSize, sizeof *record));
    // The filter list is a row of strings separated by single NULs and closed by two, so a plain
    // string assignment would stop after the first entry.
    if (record->lpstrFilter != nullptr) {
        const HostChar* end = record->lpstrFilter;
        // Stops at the first of two neighbouring NULs, and the end + 2 below takes both along. For
        // "a\\0b\\0\\0" the loop ends at index 3 and five characters are recorded.
        while (end[0] != 0 || end[1] != 0) {
            ++end;
        }
        call.filter.assign(record->lpstrFilter, end + 2);
    }
    // The buffer serves both ways: it comes in with the proposed name and leaves with the chosen
    // path. The proposal has to be copied before the answer overwrites it.
    if (record->lpstrFile != nullptr) {
        call.proposedName = record->lpstrFile;
    }
    if (record->lpstrInitialDir != nullptr) {
        call.initialDirectory = HostString(record->lpstrInitialDir);
    }
    // Recorded before the answer is decided, so that a cancelled dialog counts as shown too.
    host.dialogs.push_back(call);
    // An answer that does not fit with its terminating NUL is treated like a cancelled dialog: a
    // buffer of 260 characters takes a path of at most 259.
    if (!host.dialogAnswer || record->lpstrFile == nullptr ||
        host.dialogAnswer->size() >= record->nMaxFile) {
        return FALSE;
    }
    std::memcpy(record->lpstrFile, host.dialogAnswer->c_str(),
                (host.dialogAnswer->size() + 1) * sizeof(HostChar));
    return TRUE;
}

// ---- the plug-in --------------------------------------------------------------------------------

using SetInfoFunction = void (*)(NppData);
using GetNameFunction = const HostChar* (*)();
using GetFuncsArrayFunction = FuncItem* (*)(int*);
using BeNotifiedFunction = void (*)(SCNotification*);
using MessageProcFunction = LRESULT (*)(UINT, WPARAM, LPARAM);
using IsUnicodeFunction = BOOL (*)();

// The DLL's exports and its menu. A pointer is null when the export is missing; main insists on
// setInfo and getFuncsArray, and the first exports case reports on the rest.
struct Plugin {
    HMODULE module = nullptr;
    SetInfoFunction setInfo = nullptr;
    GetNameFunction getName = nullptr;
    GetFuncsArrayFunction getFuncsArray = nullptr;
    BeNotifiedFunction beNotified = nullptr;
    MessageProcFunction messageProc = nullptr;
    IsUnicodeFunction isUnicode = nullptr;
    // The table belongs to the DLL and is not freed here. It stays valid because the module is
    // kept loaded until the process ends.
    FuncItem* items = nullptr;
    int itemCount = 0;
};

Plugin plugin;

// Runs menu entry `index` as the editor does when the user picks it.
void runItem(int index) {
    // Drops the host messages of earlier activity, so that the record shows this command's alone.
    // The views' records are left as they are, which is why a case resets the host before it runs
    // an entry.
    host.mainWindowCalls.clear();
    // The entry must have a function. A wide build's separator has none, so its index may not be
    // passed here.
    plugin.items[index].function();
}

// The expected menu in its order: 8 entries in a single-byte build and 12 in a wide one. The index
// constants below count positions in this list, so inserting or moving an entry means changing
// them and isDivider too.
const std::vector<std::string> ItemNames = [] {
    std::vector<std::string> names{"Strip ANSI sequences from buffer",
                                   "Export to HTML",
                                   "Export to RTF",
                                   "----",
                                   "Help",
                                   "Chromasift website",
                                   "-----",
                                   "About Chromasift"};
    if (WideBuild) {
        names.insert(names.end(), {"Show colours", "Colour documents automatically",
                                   "Copy with colours", "Strip to final screen"});
    }
    return names;
}();
// Has to stay below ItemNames: objects of one source file are initialised in the order of their
// definitions, and this one reads the list's size.
const int ItemCount = static_cast<int>(ItemNames.size());
constexpr int StripItem = 0;
constexpr int HtmlItem = 1;
constexpr int RtfItem = 2;
constexpr int HelpItem = 4;
constexpr int WebsiteItem = 5;
constexpr int AboutItem = 7;
// Valid in wide builds alone: the four entries appended there start at index 8, and "Copy with
// colours" is the third of them.
constexpr int CopyItem = 10;
// The editor draws an entry without a function as a separator; the single-byte editors show
// every entry as an item, so there the dividers are items that do nothing.
bool isDivider(int index) {
    return index == 3 || index == 6;
}

// ---- the cases ----------------------------------------------------------------------------------

void exportsCases() {
    runCase("the host's exports are present", [] {
        check(plugin.setInfo && plugin.getName && plugin.getFuncsArray && plugin.beNotified &&
                  plugin.messageProc,
              "one of setInfo, getName, getFuncsArray, beNotified, messageProc is missing");
        // Compares presence with the kind of build, so both mistakes fail: a wide DLL without the
        // export and a single-byte DLL with it.
        check((plugin.isUnicode != nullptr) == WideBuild,
              WideBuild ? "isUnicode is missing" : "isUnicode is exported by a single-byte build");
        if (plugin.isUnicode != nullptr) {
            check(plugin.isUnicode() == TRUE, "isUnicode does not return TRUE");
        }
    });
    runCase("getName",
            [] { checkEqual(HostString(plugin.getName()), hostString("Chromasift"), "the name"); });
    runCase("getFuncsArray gives the same entries every time", [] {
        // Starts at an impossible value, so that a getFuncsArray that leaves the count untouched
        // is noticed.
        int count = -1;
        FuncItem* again = plugin.getFuncsArray(&count);
        check(count == ItemCount, "count is " + std::to_string(count));
        // Compares addresses, not contents: a freshly built table with equal entries would fail as
        // well.
        check(again == plugin.items, "a second call returned another table");
        for (int index = 0; index < ItemCount; ++index) {
            const FuncItem& item = plugin.items[index];
            const std::string entry = "entry " + std::to_string(index);
            checkEqual(HostString(item.itemName), hostString(ItemNames[index]), entry + " name");
            // The same two positions follow opposite rules in the two builds: no function in a
            // wide one, a function that does nothing in a single-byte one.
            if (WideBuild && isDivider(index)) {
                check(item.function == nullptr, entry + " is not a separator");
            } else {
                check(item.function != nullptr, entry + " has no function");
            }
            check(item.commandId == 0 && !item.initiallyChecked && item.shortcut == nullptr,
                  entry + " has a command id, check mark or shortcut set");
        }
    });
    runCase("notifications, messages and dividers have no effect", [] {
        host.reset();
        // Holds a sequence, so that an entry point which wrongly ran a conversion would visibly
        // change the document.
        host.documents[0].text = "\x1b[31mred";
        SCNotification notification{reinterpret_cast<WindowHandle>(host.views[0]), 0, 2001};
        // The plug-in has to accept a null notification as well as a real one; a dereference would
        // end the run as a crash of this case.
        plugin.beNotified(nullptr);
        plugin.beNotified(&notification);
        for (UINT message : {0u, static_cast<UINT>(WM_COMMAND), 2028u, 0xffffu}) {
            // The arguments 1 and 2 are no usable addresses, so a messageProc that took one for a
            // pointer would crash here.
            check(plugin.messageProc(message, 1, 2) == 0,
                  "messageProc(" + std::to_string(message) + ") is not 0");
        }
        // A wide build's dividers have a null function and cannot be run.
        if (!WideBuild) {
            runItem(3);
            runItem(6);
        }
        check(host.nothingCalled(), "something was called");
        checkEqual(host.documents[0].text, "\x1b[31mred", "the document");
    });
}

void checkMessageBox(const std::string& text, const std::string& title) {
    // A failed check is recorded but does not stop the case. The count is therefore tested again
    // below before the first box is looked at.
    check(host.messageBoxes.size() == 1,
          std::to_string(host.messageBoxes.size()) + " message boxes shown");
    if (host.messageBoxes.size() == 1) {
        const MessageBoxCall& box = host.messageBoxes[0];
        check(box.owner == host.mainWindow, "the owner is not the host's main window");
        checkEqual(box.text, hostString(text), "the text");
        checkEqual(box.title, hostString(title), "the title");
        // Compared as a whole, so an additional flag fails just as a missing one does.
        check(box.style == (MB_OK | MB_ICONINFORMATION),
              "the style is " + std::to_string(box.style));
    }
    // The box has to be all that the command showed: no save dialog, no shell call.
    check(host.dialogs.empty() && host.shellCalls.empty(), "another dialog was used");
}

void boxesCases() {
    runCase("help box", [] {
        host.reset();
        runItem(HelpItem);
        checkMessageBox(std::string("This plugin removes ANSI escape sequences from the current "
                                    "text buffer or exports them to coloured HTML or RTF files.\r\n"
                                    "Please refer to ") +
                            chromasift::DocumentationAddress +
                            " for documentation.\r\n\r\nHave fun!\r\n",
                        "Chromasift Plugin Help");
    });
    runCase("about box", [] {
        host.reset();
        runItem(AboutItem);
        checkMessageBox(std::string("Chromasift N++ Plugin version 0.1 (Chromasift core: ") +
                            chromasift::CoreVersion +
                            ")\r\n\r\nPlease do not post Chromasift bugs in the Notepad++ bug "
                            "tracker unless you believe\r\nthe cause is Notepad++ and not "
                            "Chromasift.\r\n\r\nVisit " +
                            chromasift::HomePageHost +
                            " to get the full-featured open source Chromasift program!",
                        "About Chromasift Plugin");
    });
    runCase("website opens the home page shown normally", [] {
        host.reset();
        runItem(WebsiteItem);
        // The same pattern as for the message boxes: the count is reported first, and the details
        // are read when there is exactly one call.
        check(host.shellCalls.size() == 1, std::to_string(host.shellCalls.size()) + " shell calls");
        if (host.shellCalls.size() == 1) {
            const ShellCall& call = host.shellCalls[0];
            check(call.owner == host.mainWindow, "the owner is not the host's main window");
            checkEqual(call.operation, hostString("open"), "the operation");
            checkEqual(call.file, hostString(chromasift::HomePageAddress), "the file");
            check(!call.hasParameters, "parameters were passed");
            checkEqual(call.directory, hostString("."), "the directory");
            check(call.showCommand == SW_SHOWNORMAL,
                  "the show command is " + std::to_string(call.showCommand));
        }
        check(host.messageBoxes.empty() && host.dialogs.empty(), "a dialog was shown");
    });
}

// One document before and after the strip command, with the exact sequence of editor messages that
// leads from one to the other.
struct StripCase {
    const char* name;
    int activeView;
    // A std::string and not a character pointer, because some of the documents hold NULs.
    std::string document;
    std::optional<LRESULT> reportedLength;
    std::string expected;
    // In the form that joined makes: names in order, separated by single spaces.
    const char* expectedCalls;
    bool lendsText = true;
};

// A length whose buffer the plug-in cannot allocate: beyond a 32-bit process's address space,
// or beyond what a string can hold in a 64-bit one.
constexpr LRESULT TooLargeForMemory =
    sizeof(LRESULT) == 4 ? LRESULT{0x7ffffff0} : static_cast<LRESULT>(INTPTR_MAX - 16);

// Runs the strip command on each document and checks the result and the way to it. A result
// without a NUL goes back through a single SCI_SETTEXT; one with a NUL is cleared and added by
// length, between the two undo messages so that the user can undo it in one step.
void stripCases() {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after a NUL, where a plain literal would end. The expected
    // texts also show the rule for the last line: a missing line end is added as a bare line feed,
    // so "abc" becomes "abc\\n", even after earlier CRLF line ends. An empty document gets none,
    // because the command stops after asking for its length.
    const StripCase cases[] = {
        {"strip removes sequences and keeps CRLF",
         0,
         "\x1b[1;31mred\x1b[0m text\r\nnext"s,
         {},
         "red text\r\nnext\n"s,
         "SCI_GETLENGTH SCI_GETCHARACTERPOINTER SCI_SETTEXT"},
        {"strip works on the second view",
         1,
         "abc"s,
         {},
         "abc\n"s,
         "SCI_GETLENGTH SCI_GETCHARACTERPOINTER SCI_SETTEXT"},
        {"strip of a lone sequence leaves a line end",
         0,
         "\x1b[31m"s,
         {},
         "\n"s,
         "SCI_GETLENGTH SCI_GETCHARACTERPOINTER SCI_SETTEXT"},
        {"strip of an empty document changes nothing", 0, ""s, {}, ""s, "SCI_GETLENGTH"},
        {"strip keeps the text after a NUL, as one undo step",
         1,
         "a\x1b[31m\0b\x1b[0m"s,
         {},
         "a\0b\n"s,
         "SCI_GETLENGTH SCI_GETCHARACTERPOINTER SCI_BEGINUNDOACTION SCI_CLEARALL SCI_ADDTEXT "
         "SCI_ENDUNDOACTION"},
        {"strip in an editor that lends no text copies it out",
         0,
         "\x1b[31mred\0\x1b[0mnul"s,
         {},
         "red\0nul\n"s,
         "SCI_GETLENGTH SCI_GETCHARACTERPOINTER SCI_GETTEXT SCI_BEGINUNDOACTION SCI_CLEARALL "
         "SCI_ADDTEXT SCI_ENDUNDOACTION",
         false},
        // Only a copy can be too large: lent text is already in memory.
        {"strip of a document too large for memory leaves it alone", 0, "abc"s, TooLargeForMemory,
         "abc"s, "SCI_GETLENGTH SCI_GETCHARACTERPOINTER", false},
    };
    for (const StripCase& c : cases) {
        // Capturing the loop's element by reference is sound because runCase calls the body before
        // it returns.
        runCase(c.name, [&c] {
            host.reset();
            host.activeView = c.activeView;
            // The views are numbered 0 and 1, so subtracting from 1 gives the one that is not
            // active.
            const int other = 1 - c.activeView;
            host.documents[c.activeView].text = c.document;
            host.documents[c.activeView].reportedLength = c.reportedLength;
            host.documents[c.activeView].lendsText = c.lendsText;
            // Holds a sequence of its own, so that a strip sent to the wrong view would change it.
            host.documents[other].text = "\x1b[32mother view";
            runItem(StripItem);
            checkEqual(joined(host.mainWindowCalls), "NPPM_GETCURRENTSCINTILLA",
                       "the host messages");
            // An exact comparison. For the document that is too large it shows that the plug-in
            // gave up before SCI_GETTEXT and before any message that changes the text.
            checkEqual(joined(host.documents[c.activeView].calls), c.expectedCalls,
                       "the editor messages");
            checkEqual(host.documents[c.activeView].text, c.expected, "the document");
            check(host.documents[other].calls.empty(), "the other view got messages");
            checkEqual(host.documents[other].text, "\x1b[32mother view", "the other document");
            check(host.messageBoxes.empty() && host.dialogs.empty(), "a dialog was shown");
        });
    }
}

// The buffer starts zeroed, so a failing call gives an empty string. The callers put the backslash
// in front of the file name themselves.
std::string workingDirectory() {
    char directory[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, directory);
    return directory;
}

// Takes over the file and closes it. A null file gives no value, so the result of fopen or _wfopen
// can be passed on unchecked; an empty file gives an empty string, which still counts as written.
std::optional<std::string> readOpenFile(FILE* file) {
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string content;
    char chunk[4096];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        content.append(chunk, count);
    }
    std::fclose(file);
    return content;
}

std::optional<std::string> readFile(const std::string& path) {
    // Binary mode, because the export cases look for carriage returns that text mode would remove
    // while reading.
    return readOpenFile(std::fopen(path.c_str(), "rb"));
}

bool writeBytes(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it runs even after a short write, and its result counts because
    // buffered bytes may fail to reach the disk only then. Empty content succeeds, since 0 bytes
    // written equals a size of 0.
    return std::fclose(file) == 0 && written;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A literal holding NULs, its own terminating NUL included.
template <std::size_t Size>
HostString hostBytes(const char (&literal)[Size]) {
    // Size counts the whole array, the implicit NUL at its end included. A filter literal that
    // ends in an explicit NUL thus ends in two, the form recordSaveDialog records.
    return hostString(std::string(literal, Size));
}

const HostString HtmlFilter = hostBytes("HTML file (*.html)\0*.html\0All files (*.*)\0*.*\0");
const HostString RtfFilter = hostBytes("RTF file (*.rtf)\0*.rtf\0All files (*.*)\0*.*\0");

// Checks the one save dialog of an export: everything the Windows record holds.
void checkDialog(const HostString& filter, const HostString& proposedName) {
    check(host.dialogs.size() == 1, std::to_string(host.dialogs.size()) + " save dialogs shown");
    // Without exactly one record there is nothing to compare, and the first element may not exist.
    if (host.dialogs.size() != 1) {
        return;
    }
    const DialogCall& call = host.dialogs[0];
    const SaveDialogRecord& record = call.record;
    check(record.lStructSize == SaveDialogRecordSize,
          "the record size is " + std::to_string(record.lStructSize));
    check(record.hwndOwner == host.mainWindow, "the owner is not the host's main window");
    checkEqual(call.filter, filter, "the filter list");
    check(record.nFilterIndex == 1, "the filter index is " + std::to_string(record.nFilterIndex));
    checkEqual(call.proposedName, proposedName, "the proposed name");
    check(record.nMaxFile == MAX_PATH, "the buffer capacity is " + std::to_string(record.nMaxFile));
    check(record.Flags == 0x82002, "the flags are " + std::to_string(record.Flags));
    // The Unicode DLLs start the dialog in the document's folder, when it has one.
    if (WideBuild && !host.folder.empty()) {
        check(call.initialDirectory.has_value(), "the dialog has no initial folder");
        // The check above does not stop the case, so the value needs its own guard before it is
        // read.
        if (call.initialDirectory) {
            checkEqual(*call.initialDirectory, host.folder, "the initial folder");
        }
    } else {
        // Holds for every single-byte build, even though the host has a folder to offer, and for a
        // wide build whose document has none.
        check(!call.initialDirectory, "the dialog has an initial folder");
    }
    // The pointers are compared with null and not followed, as the record is a copy that outlived
    // the call. A field the plug-in forgot to clear in its record shows up here.
    check(record.hInstance == nullptr && record.lpstrCustomFilter == nullptr &&
              record.nMaxCustFilter == 0 && record.lpstrFileTitle == nullptr &&
              record.nMaxFileTitle == 0 && record.lpstrTitle == nullptr &&
              record.nFileOffset == 0 && record.nFileExtension == 0 &&
              record.lpstrDefExt == nullptr && record.lCustData == 0 &&
              record.lpfnHook == nullptr && record.lpTemplateName == nullptr,
          "a field that should be zero is set");
}

// One run of an export entry: what the host offers, what the user answers, and what the dialog,
// the file and the message box must then hold.
struct ExportCase {
    const char* name;
    int item;
    // NPPM_GETFILENAME's answer. One case puts a whole path here to see that the proposal uses its
    // last part.
    HostString fileName;
    std::string document;
    // Below the working directory; empty for a cancelled dialog.
    std::string answer;
    HostString expectedFilter;
    HostString expectedProposal;
    bool expectWritten;
    // Parts the written file must hold.
    std::vector<std::string> expectedContent;
    // Part of the message box's text; empty when none may be shown.
    std::string expectedMessage = {};
};

// Runs both exports through the save dialog and checks the dialog, the order of the messages, the
// document, which must stay as it was, and the file on disk. The files go to the working
// directory.
void exportCases() {
    using namespace std::string_literals;
    const std::string directory = workingDirectory();
    const std::string document = "\x1b[1;31mError\x1b[0m done\n";
    // The longest name that fits MAX_PATH with its NUL. With ".html" it would need 264 characters
    // and a NUL, more than the 260 of the dialog's buffer, so an empty proposal is expected; the
    // export itself still works.
    const HostString longName(259, 'n');
    // Also 259 characters: 3 for "C:\\", 246 times "d", 1 backslash and 9 for "short.log". The
    // path fills the buffer, but the proposal is made from the base name and so has room for its
    // extension.
    const HostString longPath =
        hostString("C:\\" + std::string(259 - 3 - 1 - 9, 'd') + "\\short.log");
    const ExportCase cases[] = {
        {"HTML export proposes name.html and writes the title",
         HtmlItem,
         hostString("notes.txt"),
         document,
         "notes.html",
         HtmlFilter,
         hostString("notes.txt.html"),
         true,
         {"<title>notes.txt</title>", "Error", " done"}},
        {"RTF export proposes name.rtf",
         RtfItem,
         hostString("notes.txt"),
         document,
         "notes.rtf",
         RtfFilter,
         hostString("notes.txt.rtf"),
         true,
         {"{\\rtf1", "Error", " done"}},
        {"CRLF line ends are not doubled",
         HtmlItem,
         hostString("crlf.txt"),
         "one\r\ntwo\r\n",
         "crlf.html",
         HtmlFilter,
         hostString("crlf.txt.html"),
         true,
         {"one", "two"}},
        {"a document with a NUL is exported whole",
         HtmlItem,
         hostString("nul.txt"),
         "before\0after\n"s,
         "with-nul.html",
         HtmlFilter,
         hostString("nul.txt.html"),
         true,
         {"before", "after"}},
        {"a cancelled export reads and writes nothing",
         HtmlItem,
         hostString("notes.txt"),
         document,
         "",
         HtmlFilter,
         hostString("notes.txt.html"),
         false,
         {}},
        // Today's editors: an empty page; the single-byte build writes nothing.
        {WideBuild ? "an empty document exports an empty page"
                   : "an empty document is not exported",
         RtfItem,
         hostString("empty.txt"),
         "",
         "empty.rtf",
         RtfFilter,
         hostString("empty.txt.rtf"),
         WideBuild,
         {WideBuild ? "{\\rtf1" : ""}},
        // Today's editors tell why; the single-byte build fails quietly.
        {WideBuild ? "an unwritable path shows the reason" : "an unwritable path fails quietly",
         HtmlItem,
         hostString("notes.txt"),
         document,
         "no such folder\\notes.html",
         HtmlFilter,
         hostString("notes.txt.html"),
         false,
         {},
         WideBuild ? "no such folder\\notes.html" : ""},
        {"a 259-character name proposes nothing rather than overflow",
         HtmlItem,
         longName,
         document,
         "long.html",
         HtmlFilter,
         HostString(),
         true,
         {"Error"}},
        {"a long path proposes its base name",
         RtfItem,
         longPath,
         document,
         "base.rtf",
         RtfFilter,
         hostString("short.log.rtf"),
         true,
         {"Error"}},
    };
    for (const ExportCase& c : cases) {
        runCase(c.name, [&] {
            host.reset();
            host.fileName = c.fileName;
            // Set in both builds: the wide one must start its dialog there, while the single-byte
            // one must not ask for it.
            host.folder = hostString(directory);
            host.documents[0].text = c.document;
            const std::string target = directory + "\\" + c.answer;
            // An empty answer leaves dialogAnswer unset, which the recorder treats as a cancelled
            // dialog.
            if (!c.answer.empty()) {
                host.dialogAnswer = hostString(target);
                // Removes a file left by an earlier run; otherwise the test for a written file
                // below could succeed without any export.
                DeleteFileA(target.c_str());
            }
            runItem(c.item);
            checkDialog(c.expectedFilter, c.expectedProposal);
            // The Unicode DLLs also ask for the document's folder and its encoding.
            const std::string dialogCalls =
                WideBuild ? "NPPM_GETFILENAME NPPM_GETCURRENTDIRECTORY" : "NPPM_GETFILENAME";
            // The active view is asked for after the dialog was answered, so a cancelled export
            // must not touch the editor at all.
            const std::string expectedCalls =
                c.answer.empty() ? dialogCalls : dialogCalls + " NPPM_GETCURRENTSCINTILLA";
            checkEqual(joined(host.mainWindowCalls), expectedCalls, "the host messages");
            // An empty document has no text to lend, so its address is not asked for. The wide
            // build still asks for the code page, because it writes a page even then:
            // "SCI_GETLENGTH SCI_GETCODEPAGE". The single-byte build stops after the length.
            const std::string lengthCall =
                c.document.empty() ? "SCI_GETLENGTH" : "SCI_GETLENGTH SCI_GETCHARACTERPOINTER";
            const std::string readCalls = WideBuild
                                              ? lengthCall + " SCI_GETCODEPAGE"
                                              : (c.document.empty() ? "SCI_GETLENGTH" : lengthCall);
            const std::string expectedViewCalls = c.answer.empty() ? "" : readCalls;
            checkEqual(joined(host.documents[0].calls), expectedViewCalls, "the editor messages");
            checkEqual(host.documents[0].text, c.document, "the document");
            // Three outcomes: no box expected, a wrong number of boxes, or exactly one whose
            // details can be read.
            if (c.expectedMessage.empty()) {
                check(host.messageBoxes.empty(), "a message box was shown");
            } else if (host.messageBoxes.size() != 1) {
                check(false, std::to_string(host.messageBoxes.size()) + " message boxes shown");
            } else {
                const MessageBoxCall& box = host.messageBoxes[0];
                check(box.owner == host.mainWindow, "the owner is not the host's main window");
                check(box.style == (MB_OK | MB_ICONWARNING),
                      "the style is " + std::to_string(box.style));
                // Looks for the path within the message and leaves the wording around it open.
                check(contains(utf8(box.text), c.expectedMessage),
                      "the message " + printable(utf8(box.text)) + " lacks " +
                          printable(c.expectedMessage));
            }
            // After a cancelled dialog the target is just the directory with a backslash, so no
            // file is looked for.
            const std::optional<std::string> written =
                c.answer.empty() ? std::nullopt : readFile(target);
            // Checked in both directions: a file where none may be written fails the case as well.
            check(written.has_value() == c.expectWritten,
                  c.expectWritten ? "no file was written" : "a file was written");
            if (written) {
                for (const std::string& part : c.expectedContent) {
                    check(contains(*written, part), "the file lacks " + printable(part));
                }
                if (WideBuild) {
                    // Written in binary, as the core produces it: none of the cases' exports
                    // holds a carriage return, and text mode would add one to every line feed.
                    check(!contains(*written, "\r"), "the file holds a carriage return");
                } else {
                    // Text mode: a "\r" kept before the line break would come out as "\r\r\n",
                    // which a browser shows as two line breaks.
                    check(!contains(*written, "\r\r"), "the file holds a doubled carriage return");
                }
                // The sequences must have been turned into markup; an escape byte in the output
                // would mean that one was copied through.
                check(!contains(*written, "\x1b"), "the file holds an escape character");
            }
        });
    }
}

#ifdef CHROMASIFT_UNICODE
// The charset the plug-in names for the system's ANSI code page, for the code pages wine has.
std::string ansiCharset() {
    // Code page 1252 gives "windows-1252". Outside 1250 to 1258 the result is empty, and the
    // caller fails its case with the number of the code page instead of guessing a name.
    const UINT codePage = GetACP();
    return codePage >= 1250 && codePage <= 1258 ? "windows-" + std::to_string(codePage) : "";
}

// Wide paths and titles, and the document's encoding: what only the Unicode DLLs do.
void unicodeExportCases() {
    wchar_t directory[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, directory);
    // Mixes a Latin letter, a dash and Japanese characters, so a path or title that passed through
    // a narrow ANSI code page on its way would be likely to lose some of them.
    const std::wstring name = L"\u00dcberblick \u2014 \u65e5\u672c.txt";
    const std::string nameInUtf8 = utf8(name);
    const std::string text = "na\xc3\xafve \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac \xe2\x9c\x93\n";

    runCase("a non-ASCII name and path, in a UTF-8 document", [&] {
        host.reset();
        host.fileName = name;
        host.documents[0].text = "\x1b[32m" + text;
        host.documents[0].codePage = 65001;
        const std::wstring target = std::wstring(directory) + L"\\" + name + L".html";
        DeleteFileW(target.c_str());
        host.dialogAnswer = target;
        runItem(HtmlItem);
        // reset left the folder empty, so checkDialog expects no initial folder here, although
        // this is a wide build.
        checkDialog(HtmlFilter, name + L".html");
        checkEqual(joined(host.documents[0].calls),
                   "SCI_GETLENGTH SCI_GETCHARACTERPOINTER SCI_GETCODEPAGE", "the editor messages");
        // Opened by its wide name: finding the file proves that the plug-in created it under
        // exactly these characters.
        const std::optional<std::string> html = readOpenFile(_wfopen(target.c_str(), L"rb"));
        check(html.has_value(), "no file was written under the wide path");
        if (html) {
            check(contains(*html, "<title>" + nameInUtf8 + "</title>"),
                  "the title is not the name in UTF-8");
            check(contains(*html, "charset=utf-8"), "the document is not declared UTF-8");
            // The final line feed is left out of the search, so the case depends on the characters
            // of the line and not on how the page ends it.
            check(contains(*html, text.substr(0, text.size() - 1)),
                  "the text is not kept as it is");
        }
    });
    runCase("a document in the ANSI code page names it", [&] {
        host.reset();
        host.fileName = L"ansi.txt";
        // The byte 0xe9 followed by a line feed is not valid UTF-8, so the document makes sense in
        // a single-byte encoding alone.
        host.documents[0].text = "caf\xe9\n";
        host.documents[0].codePage = 0;
        const std::wstring target = std::wstring(directory) + L"\\ansi.html";
        DeleteFileW(target.c_str());
        host.dialogAnswer = target;
        runItem(HtmlItem);
        const std::optional<std::string> html = readOpenFile(_wfopen(target.c_str(), L"rb"));
        check(html.has_value(), "no file was written");
        const std::string charset = ansiCharset();
        // An unknown code page is a failure and not a skipped case; the check of the page itself
        // is then left out, as there is no name to look for.
        check(!charset.empty(),
              "wine's ANSI code page " + std::to_string(GetACP()) + " is not one this test knows");
        if (html && !charset.empty()) {
            check(contains(*html, "charset=" + charset), "the document is not declared " + charset);
        }
    });
}
#endif

#ifdef CHROMASIFT_UNICODE
// ---- copy with colours, through wine's clipboard ------------------------------------------------

// The bytes of one clipboard format up to its terminating NUL (two for UTF-16); nothing when the
// clipboard does not hold it.
std::optional<std::string> clipboardFormat(UINT format, std::size_t unit) {
    // The clipboard must already be open, as readClipboard has it. The handle belongs to the
    // clipboard: it is locked and unlocked here but must not be freed.
    const HANDLE data = GetClipboardData(format);
    if (data == nullptr) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const char*>(GlobalLock(data));
    if (bytes == nullptr) {
        return std::nullopt;
    }
    // The block may be larger than what was stored in it, so its size is just an upper bound and
    // the terminator decides where the content ends.
    const std::size_t size = GlobalSize(data);
    std::size_t length = 0;
    // Steps by whole units, because a UTF-16 text has zero bytes inside its characters. "A" is
    // stored as 41 00 00 00: the first pair is not zero, the second is, and two bytes are kept.
    // The bound ends the search in a block without a terminator.
    while (length + unit <= size && std::string(bytes + length, unit) != std::string(unit, '\0')) {
        length += unit;
    }
    // Copied before the unlock, after which the pointer may no longer be used.
    std::string content(bytes, length);
    GlobalUnlock(data);
    return content;
}

struct ClipboardContent {
    std::optional<std::string> rtf;
    std::optional<std::string> html;
    std::optional<std::string> text;  // UTF-16 in the machine's order
};

// What the clipboard holds now, read in a session of its own.
ClipboardContent readClipboard() {
    ClipboardContent content;
    // When the clipboard cannot be opened the failure is recorded and the content stays empty, so
    // the comparisons of the caller fail too instead of reading stale data.
    if (!OpenClipboard(host.mainWindow)) {
        check(false, "the clipboard cannot be opened for reading (error " +
                         std::to_string(GetLastError()) + ")");
        return content;
    }
    // Registering a name that exists returns its existing number, so this finds the format the
    // plug-in registered under the same name.
    content.rtf = clipboardFormat(RegisterClipboardFormatA("Rich Text Format"), 1);
    content.html = clipboardFormat(RegisterClipboardFormatA("HTML Format"), 1);
    content.text = clipboardFormat(CF_UNICODETEXT, 2);
    // Left open, the clipboard would be closed to the holder's thread in the next case.
    CloseClipboard();
    return content;
}

// Holds the clipboard open from a thread of its own, as another program would, until released.
class ClipboardHolder {
public:
    // Creates the events before the thread that uses them, then waits until the thread has tried
    // to open the clipboard. When the constructor returns, holding is final and may be read
    // without a lock.
    ClipboardHolder()
        : opened(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          release(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          thread(CreateThread(nullptr, 0, &ClipboardHolder::hold, this, 0, nullptr)) {
        WaitForSingleObject(opened, INFINITE);
    }
    ~ClipboardHolder() {
        // The thread must close the clipboard itself, as it is the one that opened it. The
        // destructor signals it, waits for its end and then closes the handles, so the clipboard
        // is free again once the object is gone.
        SetEvent(release);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        CloseHandle(release);
        CloseHandle(opened);
    }
    // A copy would close the same handles a second time, and the thread keeps a pointer to this
    // very object.
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;

    // Declared before the thread handle on purpose of order: members are initialised in
    // declaration order, and an initialiser that ran after the thread had started could overwrite
    // its result with false.
    bool holding = false;

private:
    static DWORD WINAPI hold(void* parameter) {
        auto* self = static_cast<ClipboardHolder*>(parameter);
        self->holding = OpenClipboard(nullptr) != FALSE;
        // Signalled after holding is set and whether or not the opening succeeded; otherwise the
        // constructor would wait for ever on a failure.
        SetEvent(self->opened);
        WaitForSingleObject(self->release, INFINITE);
        if (self->holding) {
            CloseClipboard();
        }
        return 0;
    }

    // The order of these three counts: both events must exist when the initialiser of the thread
    // handle starts the thread.
    HANDLE opened;
    HANDLE release;
    HANDLE thread;
};

// Runs "Copy with colours" on the fixture with the selection [start, end) and writes what the
// clipboard then holds to OUTDIR/copy.rtf, copy.html-format and copy.txt (UTF-16): the test that
// started the host hands them to LibreOffice and chromium.
void copyCases(const std::string& fixture, std::size_t start, std::size_t end,
               const std::string& outputDirectory) {
    const std::optional<std::string> document = readFile(fixture);
    // Lives outside the first case because the second compares the clipboard with it. The two have
    // to run in this order.
    ClipboardContent copied;
    runCase("copy with colours puts three formats on the clipboard", [&] {
        check(document.has_value(), "cannot read " + fixture);
        if (!document) {
            // Leaves the body of this case alone; the second case still runs.
            return;
        }
        host.reset();
        host.documents[0].text = *document;
        host.documents[0].codePage = 65001;
        host.documents[0].eolMode = 2;
        // Offsets in bytes of the UTF-8 text, the end not included.
        host.documents[0].selections = {{static_cast<LRESULT>(start), static_cast<LRESULT>(end)}};
        runItem(CopyItem);
        // The text for a failure is built even when the check passes, so the first message box may
        // be touched only when there is one.
        check(host.messageBoxes.empty(),
              host.messageBoxes.empty()
                  ? ""
                  : "a message box was shown: " + printable(utf8(host.messageBoxes[0].text)));
        checkEqual(host.documents[0].text, *document, "the document");
        copied = readClipboard();
        check(copied.rtf.has_value(), "no Rich Text Format on the clipboard");
        check(copied.html.has_value(), "no HTML Format on the clipboard");
        check(copied.text.has_value(), "no CF_UNICODETEXT on the clipboard");
        // The files are written when all three formats are there, so a failed copy does not leave
        // a partial new set behind.
        if (copied.rtf && copied.html && copied.text) {
            check(writeBytes(outputDirectory + "\\copy.rtf", *copied.rtf) &&
                      writeBytes(outputDirectory + "\\copy.html-format", *copied.html) &&
                      writeBytes(outputDirectory + "\\copy.txt", *copied.text),
                  "cannot write the clipboard's formats to " + outputDirectory);
        }
    });
    runCase("a clipboard held by another program shows why and keeps its content", [&] {
        host.reset();
        // Differs from the fixture, so that a copy which went through in spite of the holder would
        // show in the comparison at the end.
        host.documents[0].text = "\x1b[32mnot copied\x1b[0m\n";
        host.documents[0].codePage = 65001;
        {
            // The block ends the holder's life before readClipboard below, which could not open
            // the clipboard while the other thread has it.
            const ClipboardHolder holder;
            check(holder.holding, "the other thread cannot open the clipboard");
            runItem(CopyItem);
        }
        check(host.messageBoxes.size() == 1,
              std::to_string(host.messageBoxes.size()) + " message boxes shown");
        if (host.messageBoxes.size() == 1) {
            const MessageBoxCall& box = host.messageBoxes[0];
            check(box.owner == host.mainWindow, "the owner is not the host's main window");
            checkEqual(box.title, L"Copy with colours", "the title");
            check(box.style == (MB_OK | MB_ICONWARNING),
                  "the style is " + std::to_string(box.style));
            check(contains(utf8(box.text), "in use by another program"),
                  "the message " + printable(utf8(box.text)) + " does not say why");
        }
        const ClipboardContent after = readClipboard();
        // Comparing all three formats also catches a command that emptied the clipboard before it
        // failed.
        check(after.text == copied.text && after.html == copied.html && after.rtf == copied.rtf,
              "the clipboard changed");
    });
}
#endif

// ---- the benchmark ------------------------------------------------------------------------------

// Runs strip and both exports through the DLL's menu entries on the UTF-8 log at `path`, as
// a current editor would hand it over, and prints per command its whole time and the share of
// it the editor took to answer (here the copies of a document in memory). Leaves what they
// made in strip.txt, export.html and export.rtf for a comparison with the command-line tool. The
// exports run once more into NUL, which times the conversion without the file system.
void benchmark(const std::string& path) {
    const std::optional<std::string> log = readFile(path);
    check(log.has_value(), "cannot read " + path);
    if (!log) {
        return;
    }
    const std::string directory = workingDirectory();
    const struct {
        const char* name;
        int item;
        const char* output;
    } commands[] = {
        {"strip", StripItem, "strip.txt"}, {"html", HtmlItem, "export.html"},
        {"rtf", RtfItem, "export.rtf"},    {"html-null", HtmlItem, "NUL"},
        {"rtf-null", RtfItem, "NUL"},
    };
    for (const auto& command : commands) {
        // Also sets editorSeconds back to 0 and restores the unconverted log, so each command
        // starts from the same state.
        host.reset();
        host.fileName = hostString("build.log");
        host.documents[0].text = *log;
        host.documents[0].codePage = 65001;
        const std::string name = command.output;
        // NUL is a device and gets no directory in front; the other names are placed in the
        // working directory.
        const std::string output = name == "NUL" ? name : directory + "\\" + name;
        // Used by the exports. Strip shows no dialog, so for it the path is merely where the
        // result is written below.
        host.dialogAnswer = hostString(output);
        const double start = seconds();
        runItem(command.item);
        const double total = seconds() - start;
        check(host.messageBoxes.empty(), std::string(command.name) + " showed a message box");
        // Strip leaves its result in the document. Writing it out comes after the time was taken,
        // so the disk does not count towards the command.
        if (command.item == StripItem) {
            check(writeBytes(output, host.documents[0].text), "cannot write " + output);
        }
        // Seconds, the whole first and then the editor's share. A line "bench strip 0.5000 0.1000"
        // means that 0.4 seconds were spent outside the editor's answers.
        std::printf("bench %s %.4f %.4f\n", command.name, total, host.editorSeconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Keeps the line ends of the report as bare line feeds, which a text-mode stdout would turn
    // into CRLF.
    _setmode(_fileno(stdout), _O_BINARY);
    // Unbuffered, so the lines of finished cases are already out if the process ends abruptly.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Installed before the DLL is loaded, so that a crash in its start-up code is reported as
    // well.
    SetUnhandledExceptionFilter(reportCrash);
    // The counts include the program's own name: 7 for DLL, copy, FIXTURE, START, END and OUTDIR,
    // and 4 for DLL, bench and LOG.
    const bool copyGroup = argc == 7 && std::string(argv[2]) == "copy";
    const bool benchGroup = argc == 4 && std::string(argv[2]) == "bench";
    if (argc != 3 && !copyGroup && !benchGroup) {
        std::printf(
            "usage: pluginhost DLL exports|boxes|strip|export\n"
            "       pluginhost DLL copy FIXTURE START END OUTDIR (Unicode builds, with a "
            "display)\n"
            "       pluginhost DLL bench LOG\n");
        // 2 stands for a wrong call and 1 for a failure while setting up or in a case; a crash
        // ends with 70 from reportCrash.
        return 2;
    }
    const std::string group = argv[2];
    // Names what is going on until the first case starts, since reportCrash prints this text.
    currentCase = "loading " + std::string(argv[1]);

    if (!createWindows()) {
        std::printf("FAIL cannot create the host's windows (error %lu)\n", GetLastError());
        return 1;
    }
    plugin.module = LoadLibraryA(argv[1]);
    if (plugin.module == nullptr) {
        std::printf("FAIL cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    // The import table exists once the DLL is loaded, and it must be changed before any command
    // can run. The chain stops at the first import that cannot be replaced.
    const bool patched = patchImport(plugin.module, "user32.dll", MessageBoxImport,
                                     reinterpret_cast<void*>(&recordMessageBox)) &&
                         patchImport(plugin.module, "shell32.dll", ShellExecuteImport,
                                     reinterpret_cast<void*>(&recordShellExecute)) &&
                         patchImport(plugin.module, "comdlg32.dll", SaveDialogImport,
                                     reinterpret_cast<void*>(&recordSaveDialog));
    if (!patched) {
        // Running the commands now would show real dialogs and wait for a user.
        std::printf("FAIL the DLL does not import %s, %s and %s\n", MessageBoxImport,
                    ShellExecuteImport, SaveDialogImport);
        return 1;
    }
    plugin.setInfo = exported<SetInfoFunction>(plugin.module, "setInfo");
    plugin.getName = exported<GetNameFunction>(plugin.module, "getName");
    plugin.getFuncsArray = exported<GetFuncsArrayFunction>(plugin.module, "getFuncsArray");
    plugin.beNotified = exported<BeNotifiedFunction>(plugin.module, "beNotified");
    plugin.messageProc = exported<MessageProcFunction>(plugin.module, "messageProc");
    plugin.isUnicode = exported<IsUnicodeFunction>(plugin.module, "isUnicode");
    // Without these two there is nothing to run. The other exports may be null here, so that the
    // exports group can report them as a failed case.
    if (!plugin.setInfo || !plugin.getFuncsArray) {
        std::printf("FAIL setInfo or getFuncsArray is not exported\n");
        return 1;
    }
    // As the editor does: hand over the windows, then fetch the menu.
    NppData data{reinterpret_cast<WindowHandle>(host.mainWindow),
                 reinterpret_cast<WindowHandle>(host.views[0]),
                 reinterpret_cast<WindowHandle>(host.views[1])};
    plugin.setInfo(data);
    plugin.items = plugin.getFuncsArray(&plugin.itemCount);
    // The count must match before any case runs, because the cases index the table by the
    // constants above without testing the range again.
    if (plugin.items == nullptr || plugin.itemCount != ItemCount) {
        std::printf("FAIL getFuncsArray gave %d entries\n", plugin.itemCount);
        return 1;
    }

    if (group == "exports") {
        exportsCases();
    } else if (group == "boxes") {
        boxesCases();
    } else if (group == "strip") {
        stripCases();
    } else if (benchGroup) {
        // Run as a case, so that a failed check inside the benchmark reaches the exit status like
        // any other.
        runCase("benchmark", [&] { benchmark(argv[3]); });
    } else if (group == "export") {
        exportCases();
#ifdef CHROMASIFT_UNICODE
        // The preprocessor splits the chain here: a single-byte build has no copy branch, so the
        // copy group ends in the unknown-group answer below with status 2.
        unicodeExportCases();
    } else if (copyGroup) {
        // Parsed as decimal numbers; a text that is not a number gives 0.
        copyCases(argv[3], std::strtoul(argv[4], nullptr, 10), std::strtoul(argv[5], nullptr, 10),
                  argv[6]);
#endif
    } else {
        // Also reached by copy or bench when given without their further arguments, since three
        // arguments pass the test at the top.
        std::printf("FAIL unknown group %s\n", group.c_str());
        return 2;
    }
    return finish();
}
