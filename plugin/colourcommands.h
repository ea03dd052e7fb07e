#ifndef CHROMASIFT_PLUGIN_COLOURCOMMANDS_H
#define CHROMASIFT_PLUGIN_COLOURCOMMANDS_H

// The editor side of showing colours: the "Show colours" and "Colour documents automatically"
// commands, and the notifications that keep every coloured document's indicators up to date.

#include <cstdint>

#include "hostinterface.h"

namespace chromasift::plugin {

// Messages and notifications of the editor the colouring uses (NPPMSG = 2024, NPPN_FIRST = 1000).
inline constexpr unsigned int NPPM_SETMENUITEMCHECK = 2024 + 40;
inline constexpr unsigned int NPPM_GETPLUGINSCONFIGDIR = 2024 + 46;
inline constexpr unsigned int NPPM_GETEDITORDEFAULTFOREGROUNDCOLOR = 2024 + 90;
inline constexpr unsigned int NPPM_GETEDITORDEFAULTBACKGROUNDCOLOR = 2024 + 91;
inline constexpr unsigned int NPPM_ALLOCATEINDICATOR = 2024 + 113;
inline constexpr unsigned int NPPN_READY = 1000 + 1;
inline constexpr unsigned int NPPN_FILECLOSED = 1000 + 5;
inline constexpr unsigned int NPPN_BUFFERACTIVATED = 1000 + 10;
inline constexpr unsigned int NPPN_WORDSTYLESUPDATED = 1000 + 12;
inline constexpr unsigned int NPPN_DARKMODECHANGED = 1000 + 27;
inline constexpr unsigned int SCN_UPDATEUI = 2007;
inline constexpr unsigned int SCN_MODIFIED = 2008;

// The editing component's notification up to the fields the colouring reads; the editor's own
// notifications carry only the leading header, with the buffer id in senderId.
struct EditorNotification {
    WindowHandle sender;
    std::uintptr_t senderId;
    unsigned int code;
    std::intptr_t position;
    int ch;
    int modifiers;
    int modificationType;
    const char* text;
    std::intptr_t length;
    std::intptr_t linesAdded;
};

// Menu commands.
void pfShowColours();
void pfColourAutomatically();

// The editor's windows, and the two menu entries whose check marks the commands keep (their
// command ids are read when needed: the editor fills them in after getFuncsArray).
void setColourHost(const NppData& data, FuncItem* showColours, FuncItem* colourAutomatically);
// Every notification the plug-in receives.
void colourNotification(const SCNotification& notification);

}  // namespace chromasift::plugin

#endif
