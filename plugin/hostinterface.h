#ifndef CHROMASIFT_PLUGIN_HOSTINTERFACE_H
#define CHROMASIFT_PLUGIN_HOSTINTERFACE_H

// The records and message numbers through which the editor and its editing component talk to a
// plug-in, declared here from what the plug-in uses of them. Only the layout matters: the editor
// passes these records across the DLL boundary.

#include <cstdint>

// The character form of the plug-in interface: single-byte for older editors, wide (UTF-16) for
// the ones that load only Unicode plug-ins.
#ifdef CHROMASIFT_UNICODE
using HostChar = wchar_t;
#define HOST_TEXT(literal) L##literal
#else
using HostChar = char;
#define HOST_TEXT(literal) literal
#endif

// A window of the host. Opaque: the plug-in only passes it back to the host.
struct HostWindow;
using WindowHandle = HostWindow*;

struct NppData {
    WindowHandle mainWindow;
    WindowHandle mainView;
    WindowHandle secondView;
};

using PluginCommand = void (*)();

// The plug-in never sets a shortcut, so the record stays opaque.
struct ShortcutKey;

inline constexpr int MenuItemNameLength = 64;

struct FuncItem {
    HostChar itemName[MenuItemNameLength];
    PluginCommand function;
    int commandId;
    bool initiallyChecked;
    ShortcutKey* shortcut;
};

// Only the leading header of the editing component's notification is declared: the plug-in reads
// no field of it.
struct SCNotification {
    WindowHandle sender;
    std::uintptr_t senderId;
    unsigned int code;
};

// Messages to the host's main window.
inline constexpr unsigned int NPPM_GETCURRENTSCINTILLA = 2028;
inline constexpr unsigned int NPPM_GETCURRENTDIRECTORY = 4026;  // the document's folder
inline constexpr unsigned int NPPM_GETFILENAME = 4027;

// Messages to an editor view.
inline constexpr unsigned int SCI_ADDTEXT = 2001;
inline constexpr unsigned int SCI_CLEARALL = 2004;
inline constexpr unsigned int SCI_GETLENGTH = 2006;
inline constexpr unsigned int SCI_GETEOLMODE = 2030;  // 0 CR LF, 1 CR, 2 LF
inline constexpr unsigned int SCI_BEGINUNDOACTION = 2078;
inline constexpr unsigned int SCI_ENDUNDOACTION = 2079;
inline constexpr unsigned int SCI_GETCODEPAGE = 2137;
inline constexpr unsigned int SCI_SETTEXT = 2181;
inline constexpr unsigned int SCI_GETTEXT = 2182;
inline constexpr unsigned int SCI_GETCHARACTERPOINTER = 2520;
inline constexpr unsigned int SCI_GETSELECTIONS = 2570;
inline constexpr unsigned int SCI_GETSELECTIONNSTART = 2585;
inline constexpr unsigned int SCI_GETSELECTIONNEND = 2587;

// The file name buffer of NPPM_GETFILENAME, terminating NUL included.
inline constexpr int HostPathLength = 260;

#ifdef _WIN32
#define CHROMASIFT_EXPORT extern "C" __declspec(dllexport)
#else
#define CHROMASIFT_EXPORT extern "C"
#endif

#endif
