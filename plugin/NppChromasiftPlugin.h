#ifndef CHROMASIFT_PLUGIN_NPPCHROMASIFTPLUGIN_H
#define CHROMASIFT_PLUGIN_NPPCHROMASIFTPLUGIN_H

#include <cstddef>
#include <cstdint>

#include "hostinterface.h"
#include "outputtype.h"

// The plug-in's exports, called by the host with C linkage and its default calling convention.
CHROMASIFT_EXPORT void setInfo(NppData data);
CHROMASIFT_EXPORT const HostChar* getName();
CHROMASIFT_EXPORT FuncItem* getFuncsArray(int* count);
CHROMASIFT_EXPORT void beNotified(SCNotification* notification);
CHROMASIFT_EXPORT std::intptr_t messageProc(unsigned int message, std::uintptr_t wParam,
                                            std::intptr_t lParam);
#ifdef CHROMASIFT_UNICODE
// Tells the host that names and records are in the wide form.
CHROMASIFT_EXPORT int isUnicode();
#endif

namespace chromasift::plugin {

// Menu commands, in menu order.
void pfStripANSI();
void pfExportHTML();
void pfExportRTF();
#ifndef CHROMASIFT_UNICODE
// The dividers' command in the single-byte build; the Unicode builds have real separators.
void pfdummy();
#endif
void pfhelp();
void pfhGlowpaintweb();
void pfabout();
#ifdef CHROMASIFT_UNICODE
void pfCopyWithColours();
void pfStripToFinalScreen();
#endif

// Strips every escape sequence from the active view's document; true when a text was written back.
bool cleanBuffer();
// Exports the active view's document as HTML or RTF; true when the file was written.
bool exportFile(OutputType type);
// Shows the save dialog over fileName (which holds the proposed name), in initialDirectory unless
// it is null; non-zero when confirmed.
int saveFile(HostChar* fileName, int maxLength, const HostChar* filter,
             const HostChar* initialDirectory = nullptr);
#ifdef CHROMASIFT_UNICODE
// Puts the selection of the active view (all its ranges, joined by line ends), or the whole
// document when nothing is selected, onto the clipboard as RTF, HTML and plain text; true when
// it is there.
bool copyWithColours();
// Replaces the active view's document with what a terminal finally showed of it: carriage
// returns, backspaces, erases and cursor moves applied to the last ScreenLines lines, as one undo
// step; true when a text was written back.
bool stripToFinalScreen();
inline constexpr std::size_t ScreenLines = 256;
#endif

}  // namespace chromasift::plugin

#endif
