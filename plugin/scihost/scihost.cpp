// A stand-in for the editor around a real editing component: loads Scintilla.dll, creates two
// real "Scintilla" views in a main window that answers the editor's plug-in messages, loads the
// plug-in DLL, forwards the views' notifications to its beNotified and runs its commands by
// WM_COMMAND of their ids, as the editor does. The checks read back what the component holds.
//
// Usage: scihost SCINTILLA_DLL PLUGIN_DLL FIXTURE_DIR GROUP. Prints one line per case
// ("ok NAME" or "FAIL NAME: ..."); the exit status is 0 only when every case passed.

// <windows.h> comes first: the other system headers rely on its types.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "hostinterface.h"

namespace {

// ---- reporting ----------------------------------------------------------------------------------

int failureCount = 0;
std::string currentCase;
bool currentCaseFailed = false;

std::string printable(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void check(bool passed, const std::string& what) {
    if (!passed) {
        std::printf("FAIL %s: %s\n", currentCase.c_str(), what.c_str());
        currentCaseFailed = true;
    }
}

void checkEqual(const std::string& actual, const std::string& expected, const std::string& what) {
    if (actual == expected) {
        return;
    }
    // Whole documents are long: show where they part.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    const std::size_t from = at < 20 ? 0 : at - 20;
    check(false, what + " differs at byte " + std::to_string(at) + ": " +
                     printable(actual.substr(from, 60)) + ", expected " +
                     printable(expected.substr(from, 60)));
}

void runCase(const std::string& name, const std::function<void()>& body) {
    currentCase = name;
    currentCaseFailed = false;
    body();
    if (currentCaseFailed) {
        ++failureCount;
    } else {
        std::printf("ok %s\n", name.c_str());
    }
}

LONG WINAPI reportCrash(EXCEPTION_POINTERS* info) {
    std::printf("FAIL %s: crashed with exception 0x%08lx\n", currentCase.c_str(),
                static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    std::fflush(stdout);
    ExitProcess(70);
}

// ---- the plug-in --------------------------------------------------------------------------------

using SetInfoFunction = void (*)(NppData);
using GetFuncsArrayFunction = FuncItem* (*)(int*);
using BeNotifiedFunction = void (*)(SCNotification*);

struct Plugin {
    SetInfoFunction setInfo = nullptr;
    GetFuncsArrayFunction getFuncsArray = nullptr;
    BeNotifiedFunction beNotified = nullptr;
    FuncItem* items = nullptr;
    int itemCount = 0;
};

Plugin plugin;

// The editor numbers the plug-ins' menu items from here, in table order.
constexpr int FirstCommandId = 22000;

template <typename Function>
Function exported(HMODULE module, const char* name) {
    // Through a generic function pointer: a direct cast warns under -Wcast-function-type.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// ---- the editor ---------------------------------------------------------------------------------

// The editing component's messages the checks use.
constexpr UINT SCI_GETLENGTH = 2006;
constexpr UINT SCI_SETSAVEPOINT = 2014;
constexpr UINT SCI_CANUNDO = 2062;
constexpr UINT SCI_EMPTYUNDOBUFFER = 2175;
constexpr UINT SCI_UNDO = 2176;
constexpr UINT SCI_GETMODIFY = 2159;
constexpr UINT SCI_SETTEXT = 2181;
constexpr UINT SCI_GETTEXT = 2182;
constexpr UINT SCI_SETCODEPAGE = 2037;
constexpr WPARAM Utf8CodePage = 65001;

struct Host {
    HWND mainWindow = nullptr;
    HWND views[2] = {nullptr, nullptr};
    int activeView = 0;
};

Host host;

LRESULT send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageW(window, message, wParam, lParam);
}

LRESULT CALLBACK mainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case NPPM_GETCURRENTSCINTILLA:
            *reinterpret_cast<int*>(lParam) = host.activeView;
            return TRUE;
        case NPPM_GETFILENAME: {
            constexpr wchar_t Name[] = L"C:\\logs\\build.log";
            std::wcsncpy(reinterpret_cast<wchar_t*>(lParam), Name, wParam);
            return TRUE;
        }
        case WM_COMMAND: {
            const int index = static_cast<int>(LOWORD(wParam)) - FirstCommandId;
            if (index >= 0 && index < plugin.itemCount) {
                plugin.items[index].function();
                return 0;
            }
            break;
        }
        case WM_NOTIFY:
            // The editor hands its views' notifications to every plug-in.
            if (plugin.beNotified != nullptr) {
                plugin.beNotified(reinterpret_cast<SCNotification*>(lParam));
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool createWindows() {
    WNDCLASSW mainClass{};
    mainClass.lpfnWndProc = mainWindowProcedure;
    mainClass.hInstance = GetModuleHandleW(nullptr);
    mainClass.lpszClassName = L"ChromasiftSciHost";
    if (RegisterClassW(&mainClass) == 0) {
        return false;
    }
    host.mainWindow =
        CreateWindowExW(0, L"ChromasiftSciHost", L"Chromasift", WS_OVERLAPPEDWINDOW, 0, 0, 820, 640,
                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (host.mainWindow == nullptr) {
        return false;
    }
    for (int view = 0; view < 2; ++view) {
        host.views[view] = CreateWindowExW(0, L"Scintilla", L"", WS_CHILD | WS_VISIBLE, 0, 0, 800,
                                           600, host.mainWindow, reinterpret_cast<HMENU>(view + 1),
                                           GetModuleHandleW(nullptr), nullptr);
        if (host.views[view] == nullptr) {
            return false;
        }
        send(host.views[view], SCI_SETCODEPAGE, Utf8CodePage);
    }
    return true;
}

void runCommand(int index) {
    send(host.mainWindow, WM_COMMAND, static_cast<WPARAM>(FirstCommandId + index));
}

std::string documentText(HWND view) {
    const auto length = static_cast<std::size_t>(send(view, SCI_GETLENGTH));
    std::string text(length + 1, '\0');
    send(view, SCI_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

// Opens `text` as a freshly loaded file: unmodified, nothing to undo.
void openDocument(HWND view, const std::string& text) {
    send(view, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    send(view, SCI_EMPTYUNDOBUFFER);
    send(view, SCI_SETSAVEPOINT);
}

std::string fixtureDirectory;

std::string readFixture(const std::string& name) {
    std::ifstream in(fixtureDirectory + "/" + name, std::ios::binary);
    check(static_cast<bool>(in), "cannot read fixture " + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const Fixtures[] = {"gcc", "ls", "lslink", "git", "grep"};

// ---- the cases ----------------------------------------------------------------------------------

void stripCases() {
    for (const char* fixture : Fixtures) {
        runCase(std::string("strip on the real component: ") + fixture, [fixture] {
            const std::string coloured = readFixture(std::string(fixture) + ".color.txt");
            const std::string plain = readFixture(std::string(fixture) + ".plain.txt");
            const HWND view = host.views[0];
            openDocument(view, coloured);
            runCommand(0);
            checkEqual(documentText(view), plain, "the text after stripping");
            check(send(view, SCI_GETMODIFY) != 0, "the document is not marked modified");
            // One undo step brings the file back as it was.
            check(send(view, SCI_CANUNDO) != 0, "nothing to undo");
            send(view, SCI_UNDO);
            checkEqual(documentText(view), coloured, "the text after one undo");
        });
    }
    runCase("strip works on the second view when it is active", [] {
        const std::string coloured = readFixture("gcc.color.txt");
        openDocument(host.views[0], coloured);
        openDocument(host.views[1], coloured);
        host.activeView = 1;
        runCommand(0);
        host.activeView = 0;
        checkEqual(documentText(host.views[1]), readFixture("gcc.plain.txt"), "the second view");
        checkEqual(documentText(host.views[0]), coloured, "the main view");
    });
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetUnhandledExceptionFilter(reportCrash);
    if (argc != 5) {
        std::printf("usage: scihost SCINTILLA_DLL PLUGIN_DLL FIXTURE_DIR strip\n");
        return 2;
    }
    const std::string group = argv[4];
    fixtureDirectory = argv[3];
    currentCase = "set-up";
    // The component registers its window class when it is loaded.
    if (LoadLibraryA(argv[1]) == nullptr) {
        std::printf("FAIL cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    if (!createWindows()) {
        std::printf("FAIL cannot create the windows (error %lu)\n", GetLastError());
        return 1;
    }
    const HMODULE module = LoadLibraryA(argv[2]);
    if (module == nullptr) {
        std::printf("FAIL cannot load %s (error %lu)\n", argv[2], GetLastError());
        return 1;
    }
    plugin.setInfo = exported<SetInfoFunction>(module, "setInfo");
    plugin.getFuncsArray = exported<GetFuncsArrayFunction>(module, "getFuncsArray");
    plugin.beNotified = exported<BeNotifiedFunction>(module, "beNotified");
    if (!plugin.setInfo || !plugin.getFuncsArray || !plugin.beNotified) {
        std::printf("FAIL setInfo, getFuncsArray or beNotified is not exported\n");
        return 1;
    }
    plugin.setInfo(NppData{reinterpret_cast<WindowHandle>(host.mainWindow),
                           reinterpret_cast<WindowHandle>(host.views[0]),
                           reinterpret_cast<WindowHandle>(host.views[1])});
    plugin.items = plugin.getFuncsArray(&plugin.itemCount);
    if (plugin.items == nullptr || plugin.itemCount < 8) {
        std::printf("FAIL getFuncsArray gave %d entries\n", plugin.itemCount);
        return 1;
    }
    for (int index = 0; index < plugin.itemCount; ++index) {
        plugin.items[index].commandId = FirstCommandId + index;
    }

    if (group == "strip") {
        stripCases();
    } else {
        std::printf("FAIL unknown group %s\n", group.c_str());
        return 2;
    }
    std::printf("%d failed\n", failureCount);
    return failureCount == 0 ? 0 : 1;
}
