// A stand-in for the editor around a real editing component: loads Scintilla.dll, creates two
// real "Scintilla" views in a main window that answers the editor's plug-in messages, loads the
// plug-in DLL, forwards the views' notifications to its beNotified and runs its commands by
// WM_COMMAND of their ids, as the editor does. The checks read back what the component holds.
//
// Usage: scihost SCINTILLA_DLL PLUGIN_DLL FIXTURE_DIR GROUP, GROUP one of strip, colours, option;
// or scihost SCINTILLA_DLL PLUGIN_DLL LOG bench|commands|screenshot, which time the colouring of
// LOG, time the conversion commands on it, or draw it. Prints one line per case
// ("ok NAME" or "FAIL NAME: ..."); the exit status is 0 only when every case passed.

// <windows.h> comes first: the other system headers rely on its types.
#include <windows.h>

#include <commdlg.h>
#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "hostcheck.h"
#include "hostinterface.h"
#include "importpatch.h"

namespace {

using namespace hostcheck;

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

// ---- the editor ---------------------------------------------------------------------------------

// The editing component's messages the checks use.
constexpr UINT SCI_GETLENGTH = 2006;
constexpr UINT SCI_SETSAVEPOINT = 2014;
constexpr UINT SCI_CANUNDO = 2174;
constexpr UINT SCI_EMPTYUNDOBUFFER = 2175;
constexpr UINT SCI_DOCUMENTSTART = 2316;
constexpr UINT SCI_DOCUMENTEND = 2318;
constexpr UINT SCI_UNDO = 2176;
constexpr UINT SCI_GETMODIFY = 2159;
constexpr UINT SCI_SETTEXT = 2181;
constexpr UINT SCI_GETTEXT = 2182;
constexpr UINT SCI_SETCODEPAGE = 2037;
constexpr UINT SCI_STYLECLEARALL = 2050;
constexpr UINT SCI_STYLESETFORE = 2051;
constexpr UINT SCI_STYLESETBACK = 2052;
constexpr UINT SCI_STYLESETFONT = 2056;
constexpr UINT SCI_POINTXFROMPOSITION = 2164;
constexpr UINT SCI_POINTYFROMPOSITION = 2165;
constexpr UINT SCI_TEXTHEIGHT = 2279;
constexpr UINT SCI_GETDOCPOINTER = 2357;
constexpr UINT SCI_SETDOCPOINTER = 2358;
constexpr UINT SCI_CREATEDOCUMENT = 2375;
constexpr UINT SCI_ADDREFDOCUMENT = 2376;
constexpr UINT SCI_INDICATORVALUEAT = 2507;
constexpr UINT SCI_SETFONTQUALITY = 2611;
constexpr UINT SCI_DELETERANGE = 2645;
constexpr UINT SCI_INSERTTEXT = 2003;
constexpr WPARAM Utf8CodePage = 65001;
constexpr WPARAM StyleDefault = 32;
constexpr WPARAM NonAntialiased = 1;  // SC_EFF_QUALITY_NON_ANTIALIASED: glyphs in the text colour

// The editor's messages and notifications (NPPMSG = 2024, NPPN_FIRST = 1000).
constexpr UINT NPPM_SETMENUITEMCHECK = 2024 + 40;
constexpr UINT NPPM_GETPLUGINSCONFIGDIR = 2024 + 46;
constexpr UINT NPPM_GETEDITORDEFAULTFOREGROUNDCOLOR = 2024 + 90;
constexpr UINT NPPM_GETEDITORDEFAULTBACKGROUNDCOLOR = 2024 + 91;
constexpr UINT NPPM_ALLOCATEINDICATOR = 2024 + 113;
constexpr UINT NPPN_READY = 1000 + 1;
constexpr UINT NPPN_FILECLOSED = 1000 + 5;
constexpr UINT NPPN_BUFFERACTIVATED = 1000 + 10;
constexpr UINT NPPN_DARKMODECHANGED = 1000 + 27;

// What the host hands out for NPPM_ALLOCATEINDICATOR: text colour, background, underline,
// strikethrough.
constexpr int FirstIndicator = 12;
constexpr int IndicatorCount = 4;
constexpr int IndicatorValueBit = 0x1000000;

struct Host {
    HWND mainWindow = nullptr;
    HWND views[2] = {nullptr, nullptr};
    int activeView = 0;
    COLORREF foreground = RGB(0, 0, 0);
    COLORREF background = RGB(0xff, 0xff, 0xff);
    std::wstring configFolder;
    // NPPM_GETFILENAME's answer.
    std::wstring fileName = L"C:\\logs\\build.log";
    // The path the save dialog answers with; empty, it is cancelled.
    std::wstring exportPath;
    int messageBoxes = 0;
    // The last check mark set on each command id.
    std::map<WPARAM, bool> checkMarks;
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
        case NPPM_GETFILENAME:
            std::wcsncpy(reinterpret_cast<wchar_t*>(lParam), host.fileName.c_str(), wParam);
            return TRUE;
        case NPPM_SETMENUITEMCHECK:
            host.checkMarks[wParam] = lParam != 0;
            return TRUE;
        case NPPM_GETEDITORDEFAULTFOREGROUNDCOLOR:
            return static_cast<LRESULT>(host.foreground);
        case NPPM_GETEDITORDEFAULTBACKGROUNDCOLOR:
            return static_cast<LRESULT>(host.background);
        case NPPM_ALLOCATEINDICATOR:
            *reinterpret_cast<int*>(lParam) = FirstIndicator;
            return wParam == IndicatorCount ? TRUE : FALSE;
        case NPPM_GETPLUGINSCONFIGDIR:
            std::wcsncpy(reinterpret_cast<wchar_t*>(lParam), host.configFolder.c_str(), wParam);
            return TRUE;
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
        // A fixed font drawn without smoothing: every glyph pixel is in the text's colour.
        send(host.views[view], SCI_STYLESETFONT, StyleDefault,
             reinterpret_cast<LPARAM>("DejaVu Sans Mono"));
        send(host.views[view], SCI_SETFONTQUALITY, NonAntialiased);
        send(host.views[view], SCI_STYLESETFORE, StyleDefault,
             static_cast<LPARAM>(host.foreground));
        send(host.views[view], SCI_STYLESETBACK, StyleDefault,
             static_cast<LPARAM>(host.background));
        send(host.views[view], SCI_STYLECLEARALL);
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

// ---- what the component holds and shows ---------------------------------------------------------

// An editor notification: the header, then zeros, as large as the component's own record.
void notify(UINT code, UINT_PTR bufferId) {
    struct {
        NMHDR header;
        unsigned char rest[160];
    } record{};
    record.header.hwndFrom = host.mainWindow;
    record.header.idFrom = bufferId;
    record.header.code = code;
    plugin.beNotified(reinterpret_cast<SCNotification*>(&record));
}

// A buffer becomes the active one in the active view, as switching tabs does.
void activate(HWND view, LPARAM document, UINT_PTR bufferId) {
    send(view, SCI_SETDOCPOINTER, 0, document);
    notify(NPPN_BUFFERACTIVATED, bufferId);
}

std::string hex(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%#x", static_cast<unsigned int>(value));
    return text;
}

// The values of the text colour, background, underline and strikethrough indicators at
// `position`.
std::string lookAt(HWND view, std::size_t position) {
    std::string look;
    for (int indicator = FirstIndicator; indicator < FirstIndicator + IndicatorCount; ++indicator) {
        const auto value =
            static_cast<int>(send(view, SCI_INDICATORVALUEAT, static_cast<WPARAM>(indicator),
                                  static_cast<LPARAM>(position)));
        look += (look.empty() ? "" : " ") + hex(value);
    }
    return look;
}

constexpr int Unset = -1;

std::string look(int foreground, int background = Unset, int underline = Unset,
                 int strike = Unset) {
    const auto value = [](int colour) { return colour < 0 ? 0 : colour | IndicatorValueBit; };
    return hex(value(foreground)) + " " + hex(value(background)) + " " + hex(value(underline)) +
           " " + hex(value(strike));
}

// Checks the look of the first character of `what`, found after `after` in the document.
void checkLook(HWND view, const std::string& what, const std::string& after,
               const std::string& expected) {
    const std::string text = documentText(view);
    const std::size_t position = text.find(what, text.find(after));
    check(position != std::string::npos, "the document holds no " + printable(what));
    if (position != std::string::npos) {
        checkEqual(lookAt(view, position), expected, "the look of " + printable(what));
    }
}

bool nothingLeft(HWND view) {
    const auto length = static_cast<std::size_t>(send(view, SCI_GETLENGTH));
    for (std::size_t position = 0; position < length; ++position) {
        if (lookAt(view, position) != look(Unset)) {
            return false;
        }
    }
    return true;
}

// The view's client area as it paints it; painting also sends SCN_UPDATEUI, as the screen would.
struct Picture {
    LONG width = 0;
    LONG height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first

    COLORREF at(LONG x, LONG y) const {
        const std::uint32_t pixel = pixels[static_cast<std::size_t>(y * width + x)];
        return RGB((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
    }
};

Picture paint(HWND view) {
    Picture picture;
    RECT client{};
    GetClientRect(view, &client);
    picture.width = client.right;
    picture.height = client.bottom;
    const HDC screen = GetDC(view);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, picture.width, picture.height);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    send(view, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    SelectObject(memory, previous);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    picture.pixels.resize(static_cast<std::size_t>(picture.width * picture.height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(picture.height), picture.pixels.data(), &info,
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(view, screen);
    return picture;
}

// The rows of a line a check looks at: all of them, or the middle third, where a strikethrough
// is drawn and neither an underline nor most of a glyph's height is.
enum class Rows { WholeLine, MiddleThird };

// How many pixels of the (one-byte) character at `position` are painted in `colour`.
int pixelsOf(const Picture& picture, HWND view, std::size_t position, COLORREF colour,
             Rows rows = Rows::WholeLine) {
    const auto left = static_cast<LONG>(send(view, SCI_POINTXFROMPOSITION, 0, position));
    const auto right = static_cast<LONG>(send(view, SCI_POINTXFROMPOSITION, 0, position + 1));
    const auto lineTop = static_cast<LONG>(send(view, SCI_POINTYFROMPOSITION, 0, position));
    const auto height = static_cast<LONG>(send(view, SCI_TEXTHEIGHT, 0));
    const LONG top = rows == Rows::WholeLine ? lineTop : lineTop + height / 3;
    const LONG bottom = rows == Rows::WholeLine ? lineTop + height : lineTop + 2 * height / 3;
    int count = 0;
    for (LONG y = std::max(top, 0L); y < std::min(bottom, picture.height); ++y) {
        for (LONG x = std::max(left, 0L); x < std::min(right, picture.width); ++x) {
            count += picture.at(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

void checkPainted(HWND view, const std::string& what, const std::string& after, COLORREF colour,
                  const std::string& name, Rows rows = Rows::WholeLine) {
    const Picture picture = paint(view);
    const std::string text = documentText(view);
    const std::size_t position = text.find(what, text.find(after));
    const int count = pixelsOf(picture, view, position, colour, rows);
    check(count > 0, printable(what) + " has no pixel in " + name);
}

constexpr int ShowColoursItem = 8;
constexpr int AutomaticItem = 9;

bool checked(int item) {
    return host.checkMarks[static_cast<WPARAM>(FirstCommandId + item)];
}

// The terminal's basic colours and the dim mark of a sequence, as 0xBBGGRR.
constexpr int Red = 0x000080;
constexpr int Green = 0x008000;
constexpr int Magenta = 0x800080;
constexpr int DimOnWhite = 0xaaaaaa;

void colourCases() {
    const std::string gcc = readFixture("gcc.color.txt");
    const HWND view = host.views[0];
    openDocument(view, gcc);
    const auto logDocument = static_cast<LPARAM>(send(view, SCI_GETDOCPOINTER));
    // The host keeps its own reference: views switch documents below.
    send(view, SCI_ADDREFDOCUMENT, 0, logDocument);

    runCase("a log with colours is coloured when it is activated", [&] {
        notify(NPPN_BUFFERACTIVATED, 1);
        notify(NPPN_READY, 0);
        check(checked(ShowColoursItem), "Show colours is not checked");
        check(checked(AutomaticItem), "Colour documents automatically is not checked");
        checkLook(view, "warning", "", look(Magenta));
        checkLook(view, "error", "", look(Red));
        checkLook(view, "[01;31m", "", look(DimOnWhite));
        checkLook(view, "main", "", look(Unset));
        checkEqual(documentText(view), gcc, "the text");
        check(send(view, SCI_GETMODIFY) == 0, "the document is marked modified");
        check(send(view, SCI_CANUNDO) == 0, "colouring left something to undo");
    });
    runCase("the window paints the colours", [&] {
        checkPainted(view, "error", "", RGB(0x80, 0, 0), "red");
        checkPainted(view, "warning", "", RGB(0x80, 0, 0x80), "magenta");
        checkPainted(view, "[01;31m", "", RGB(0xaa, 0xaa, 0xaa), "the dim grey of sequences");
        checkPainted(view, "In function", "", RGB(0, 0, 0), "the theme's black");
    });
    runCase("deleting a reset recolours up to the next one, and undo brings it back", [&] {
        const std::size_t reset = gcc.find("\x1b[m", gcc.find("error: "));
        send(view, SCI_DELETERANGE, reset, 3);
        paint(view);
        checkLook(view, "undefined_name", "error: ", look(Red));
        checkLook(view, " undeclared", "error: ", look(Unset));
        send(view, SCI_UNDO);
        paint(view);
        checkLook(view, "undefined_name", "error: ", look(Unset));
        checkEqual(documentText(view), gcc, "the text after undo");
        check(send(view, SCI_GETMODIFY) == 0, "the document is marked modified after undo");
    });
    runCase("typing a colour colours what follows it", [&] {
        const std::size_t line = gcc.find("    5 |");
        send(view, SCI_INSERTTEXT, line, reinterpret_cast<LPARAM>("\x1b[32m"));
        paint(view);
        checkLook(view, "5 |", "\x1b[32m", look(Green));
        checkPainted(view, "5 |", "\x1b[32m", RGB(0, 0x80, 0), "green");
        send(view, SCI_UNDO);
        paint(view);
        checkLook(view, "5 |", "error: ", look(Unset));
        // Crossed out (SGR 9 ... 29): the line through the text in its colour, even through a
        // space, which has no glyph of its own to paint; "kept" is no longer crossed out.
        send(view, SCI_INSERTTEXT, line,
             reinterpret_cast<LPARAM>("\x1b[31;9mstruck out \x1b[29mkept\x1b[m\n"));
        paint(view);
        checkLook(view, "struck", "", look(Red, Unset, Unset, Red));
        checkLook(view, "kept", "", look(Red));
        checkPainted(view, " out", "struck", RGB(0x80, 0, 0), "the red strikethrough",
                     Rows::MiddleThird);
        send(view, SCI_UNDO);
        paint(view);
        checkEqual(documentText(view), gcc, "the text after undo");
    });
    runCase("each document keeps its own setting", [&] {
        const LPARAM other = send(view, SCI_CREATEDOCUMENT);
        activate(view, other, 2);
        send(view, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("plain text\n"));
        check(!checked(ShowColoursItem), "a plain document is checked");
        runCommand(ShowColoursItem);
        check(checked(ShowColoursItem), "Show colours did not check the plain document");
        activate(view, logDocument, 1);
        check(checked(ShowColoursItem), "the log is no longer checked");
        checkLook(view, "error", "", look(Red));
        // Closed, the plain document is forgotten: a new one in its place starts uncoloured.
        notify(NPPN_FILECLOSED, 2);
        activate(view, other, 3);
        check(!checked(ShowColoursItem), "a closed document's setting outlived it");
        activate(view, logDocument, 1);
    });
    runCase("both views of a split show the colours", [&] {
        const HWND second = host.views[1];
        send(second, SCI_SETDOCPOINTER, 0, logDocument);
        checkPainted(second, "error", "", RGB(0x80, 0, 0), "red in the second view");
        // Both views report the change of the document they share; it must count once.
        send(view, SCI_INSERTTEXT, 0, reinterpret_cast<LPARAM>("\x1b[32mnew\nlines\n\x1b[m"));
        paint(view);
        paint(second);
        checkLook(view, "lines", "", look(Green));
        checkLook(view, "error", "", look(Red));
        checkLook(view, "undefined_name", "error: ", look(Unset));
        send(view, SCI_UNDO);
        paint(view);
        checkEqual(documentText(view), gcc, "the text after undo");
    });
    runCase("a dark theme dims sequences towards its own background", [&] {
        host.foreground = RGB(0xdc, 0xdc, 0xdc);
        host.background = RGB(0x1e, 0x1e, 0x1e);
        notify(NPPN_DARKMODECHANGED, 0);
        checkLook(view, "[01;31m", "", look(0x5c5c5c));
        host.foreground = RGB(0, 0, 0);
        host.background = RGB(0xff, 0xff, 0xff);
        notify(NPPN_DARKMODECHANGED, 0);
    });
    runCase("turning colours off leaves nothing behind", [&] {
        runCommand(ShowColoursItem);
        check(!checked(ShowColoursItem), "Show colours is still checked");
        check(nothingLeft(view), "an indicator is left");
        checkEqual(documentText(view), gcc, "the text");
        check(send(view, SCI_GETMODIFY) == 0, "the document is marked modified");
        check(send(view, SCI_CANUNDO) == 0, "something to undo");
    });
    runCase("the automatic option is kept in the config folder and obeyed", [&] {
        runCommand(AutomaticItem);
        check(!checked(AutomaticItem), "still checked after turning it off");
        std::ifstream in(std::filesystem::path(host.configFolder) / "NPPChromasift.conf");
        const std::string config((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        check(config.find("$colourautomatically=off\n") != std::string::npos,
              "the configuration file holds " + printable(config));
        const LPARAM another = send(view, SCI_CREATEDOCUMENT);
        activate(view, another, 4);
        send(view, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(gcc.c_str()));
        notify(NPPN_BUFFERACTIVATED, 4);
        check(!checked(ShowColoursItem), "coloured although the option is off");
        check(nothingLeft(view), "an indicator is set");
        runCommand(AutomaticItem);
        check(checked(AutomaticItem), "not checked after turning it on");
    });
}

// Started with the option file saying "off": nothing is coloured without the command.
void optionCases() {
    runCase("the automatic option is read from the config folder", [] {
        std::ofstream(std::filesystem::path(host.configFolder) / "NPPChromasift.conf")
            << "# written by hand\n$colourautomatically=off\n";
        const HWND view = host.views[0];
        openDocument(view, readFixture("gcc.color.txt"));
        notify(NPPN_BUFFERACTIVATED, 1);
        notify(NPPN_READY, 0);
        check(!checked(AutomaticItem), "Colour documents automatically is checked");
        check(!checked(ShowColoursItem), "the log was coloured");
        check(nothingLeft(view), "an indicator is set");
        runCommand(ShowColoursItem);
        checkLook(view, "error", "", look(Red));
    });
}

// ---- the benchmark ------------------------------------------------------------------------------

// The memory committed to the process (wine reports no private usage of its own).
double committedMegabytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof counters);
    return static_cast<double>(counters.PagefileUsage) / 1e6;
}

void report(const char* name, double value, const char* unit) {
    std::printf("bench %s %.3f %s\n", name, value, unit);
}

// Times, on the log at `path`: loading it into the component (the editor's own cost), the first
// coloured screen, the jump to its end, and the recolouring after one edit; and the memory the
// colouring adds to the component's own. Each time is the fastest of `runs`.
void benchmark(const std::string& path, int runs) {
    std::string log;
    {
        std::ifstream in(path, std::ios::binary);
        log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const HWND view = host.views[0];
    double best[6] = {1e9, 1e9, 1e9, 1e9, 1e9, 1e9};
    double editorMemory = 0;
    double colourMemory = 0;
    for (int run = 0; run < runs; ++run) {
        const LPARAM document = send(view, SCI_CREATEDOCUMENT);
        const double before = committedMegabytes();
        double start = seconds();
        send(view, SCI_SETDOCPOINTER, 0, document);
        send(view, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(log.c_str()));
        send(view, SCI_EMPTYUNDOBUFFER);
        send(view, SCI_SETSAVEPOINT);
        best[0] = std::min(best[0], seconds() - start);
        const double loaded = committedMegabytes();

        // The same jump without colours, and back: what the component alone takes.
        start = seconds();
        send(view, SCI_DOCUMENTEND);
        paint(view);
        best[5] = std::min(best[5], seconds() - start);
        send(view, SCI_DOCUMENTSTART);
        paint(view);

        // Opening: the editor activates the buffer, auto-colouring finds SGR, the screen paints.
        start = seconds();
        notify(NPPN_BUFFERACTIVATED, static_cast<UINT_PTR>(100 + run));
        paint(view);
        best[1] = std::min(best[1], seconds() - start);

        start = seconds();
        send(view, SCI_DOCUMENTEND);
        paint(view);
        best[2] = std::min(best[2], seconds() - start);
        const auto length = static_cast<std::size_t>(send(view, SCI_GETLENGTH));
        bool colouredAtEnd = false;
        for (std::size_t position = length > 4096 ? length - 4096 : 0; position < length;
             ++position) {
            colouredAtEnd = colouredAtEnd || lookAt(view, position) != look(Unset);
        }
        check(colouredAtEnd, "the last screen is not coloured");
        const double coloured = committedMegabytes();

        // One edit on the last screen: a character typed, then deleted.
        const auto position = static_cast<WPARAM>(length - 2000);
        start = seconds();
        send(view, SCI_INSERTTEXT, position, reinterpret_cast<LPARAM>("x"));
        paint(view);
        best[3] = std::min(best[3], seconds() - start);
        start = seconds();
        send(view, SCI_DELETERANGE, position, 1);
        paint(view);
        best[4] = std::min(best[4], seconds() - start);

        editorMemory = loaded - before;
        colourMemory = coloured - loaded;
        runCommand(ShowColoursItem);
        notify(NPPN_FILECLOSED, static_cast<UINT_PTR>(100 + run));
        activate(view, send(view, SCI_CREATEDOCUMENT), 1);
    }
    report("document_mb", static_cast<double>(log.size()) / 1e6, "MB");
    report("load_s", best[0], "s");
    report("first_coloured_screen_s", best[1], "s");
    report("jump_to_end_s", best[2], "s");
    report("jump_to_end_uncoloured_s", best[5], "s");
    report("edit_insert_s", best[3], "s");
    report("edit_delete_s", best[4], "s");
    report("component_memory_mb", editorMemory, "MB");
    report("colour_memory_mb", colourMemory, "MB");
}

// ---- the conversion commands' benchmark ---------------------------------------------------------

// The component's own work during a command: every message to a view goes through this window
// procedure first, which times the component's answer.
WNDPROC componentProcedure = nullptr;
double componentSeconds = 0;
int componentDepth = 0;

LRESULT CALLBACK timedComponent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A message sent while the component answers another is part of that answer's time.
    if (componentDepth > 0) {
        return CallWindowProcW(componentProcedure, window, message, wParam, lParam);
    }
    ++componentDepth;
    const double start = seconds();
    const LRESULT result = CallWindowProcW(componentProcedure, window, message, wParam, lParam);
    componentSeconds += seconds() - start;
    --componentDepth;
    return result;
}

BOOL WINAPI answerSaveDialog(OPENFILENAMEW* record) {
    if (host.exportPath.empty() || host.exportPath.size() >= record->nMaxFile) {
        return FALSE;
    }
    std::wcscpy(record->lpstrFile, host.exportPath.c_str());
    return TRUE;
}

int WINAPI countMessageBox(HWND, const wchar_t*, const wchar_t*, UINT) {
    ++host.messageBoxes;
    return IDOK;
}

// Runs strip and both exports by their menu commands on the UTF-8 log at `path`, loaded into
// the component as the editor loads a file, and prints per command its whole time and the share
// of it the component took to answer the plug-in's messages (reading the text, setting the
// stripped one with its undo step). Leaves what they made in strip.txt, export.html and
// export.rtf for a comparison with the command-line tool. The exports run once more into NUL,
// which times the conversion without the file system.
void commandBenchmark(HMODULE module, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    check(!log.empty(), "cannot read " + path);
    check(patchImport(module, "comdlg32.dll", "GetSaveFileNameW",
                      reinterpret_cast<void*>(&answerSaveDialog)) &&
              patchImport(module, "user32.dll", "MessageBoxW",
                          reinterpret_cast<void*>(&countMessageBox)),
          "the DLL does not import GetSaveFileNameW and MessageBoxW");
    if (log.empty() || currentCaseFailed) {
        return;
    }
    const HWND view = host.views[0];
    componentProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&timedComponent)));
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    host.fileName = L"build.log";
    const struct {
        const char* name;
        int item;
        const wchar_t* output;
    } commands[] = {
        {"strip", 0, L"strip.txt"}, {"html", 1, L"export.html"}, {"rtf", 2, L"export.rtf"},
        {"html-null", 1, L"NUL"},   {"rtf-null", 2, L"NUL"},
    };
    for (const auto& command : commands) {
        const std::wstring name = command.output;
        const std::wstring output = name == L"NUL" ? name : std::wstring(folder) + L"\\" + name;
        host.exportPath = output;
        host.messageBoxes = 0;
        double start = seconds();
        openDocument(view, log);
        const double load = seconds() - start;
        componentSeconds = 0;
        start = seconds();
        runCommand(command.item);
        const double total = seconds() - start;
        check(host.messageBoxes == 0, std::string(command.name) + " showed a message box");
        if (command.item == 0) {
            std::ofstream(std::filesystem::path(output), std::ios::binary) << documentText(view);
        }
        std::printf("bench %s %.4f %.4f\n", command.name, total, componentSeconds);
        std::printf("bench load %.4f\n", load);
    }
    openDocument(view, "");
}

// ---- the README's picture ----------------------------------------------------------------------

// Opens the log at `path` as the editor would, coloured automatically, and writes the first
// screen to editor-colours.ppm (binary PPM: what a picture needs, and nothing to link).
void screenshot(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const HWND view = host.views[0];
    openDocument(view, log);
    notify(NPPN_BUFFERACTIVATED, 1);
    check(checked(ShowColoursItem), "the log was not coloured");
    const Picture picture = paint(view);
    std::ofstream out("editor-colours.ppm", std::ios::binary);
    out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
    for (const std::uint32_t pixel : picture.pixels) {
        const char rgb[3] = {static_cast<char>((pixel >> 16) & 0xff),
                             static_cast<char>((pixel >> 8) & 0xff),
                             static_cast<char>(pixel & 0xff)};
        out.write(rgb, 3);
    }
    check(static_cast<bool>(out), "cannot write editor-colours.ppm");
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetUnhandledExceptionFilter(reportCrash);
    if (argc != 5) {
        std::printf(
            "usage: scihost SCINTILLA_DLL PLUGIN_DLL FIXTURE_DIR strip|colours|option, or LOG "
            "bench|commands|screenshot\n");
        return 2;
    }
    const std::string group = argv[4];
    fixtureDirectory = argv[3];
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    host.configFolder = folder;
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
    } else if (group == "colours") {
        colourCases();
    } else if (group == "option") {
        optionCases();
    } else if (group == "screenshot") {
        runCase("screenshot", [] { screenshot(fixtureDirectory); });
    } else if (group == "bench") {
        // The log to time comes in place of the fixture folder.
        runCase("benchmark", [] { benchmark(fixtureDirectory, 3); });
    } else if (group == "commands") {
        runCase("commands", [module] { commandBenchmark(module, fixtureDirectory); });
    } else {
        std::printf("FAIL unknown group %s\n", group.c_str());
        return 2;
    }
    return finish();
}
