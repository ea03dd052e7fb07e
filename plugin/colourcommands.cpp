/*
 * Turns terminal colours on and off per document and keeps them current from the editor's
 * notifications. All entry points share one ColourState: setColourHost() gives it the windows and
 * menu entries, and start() completes it once, on the first menu command, ready notice or buffer
 * activation. A text change is only recorded when it is reported; the drawing follows on the next
 * view update, through the DocumentColours kept for that document. Documents are keyed by the
 * component's document pointer, so two views of one document share their colours.
 */
#include "colourcommands.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "configurationreader.h"
#include "editorcolours.h"
#include "hostservices.h"
#include "runscanner.h"

namespace chromasift::plugin {
namespace {

constexpr unsigned int SCI_STYLEGETFORE = 2481;
constexpr unsigned int SCI_STYLEGETBACK = 2482;
constexpr std::uintptr_t STYLE_DEFAULT = 32;

// Where the editor cannot reserve indicators, numbers from the containers' range
// (INDICATOR_CONTAINER 8 up to 35 in older components) that the editor leaves alone.
constexpr ColourIndicators FallbackIndicators{20, 21, 22, 23};

// Auto-colouring looks for an SGR sequence this far into a document.
constexpr std::size_t AutoColourWindow = std::size_t{64} * 1024;

constexpr char ConfigFileName[] = "NPPChromasift.conf";
constexpr char AutoColourOption[] = "colourautomatically";

// Carries EditorView's messages to a real window. It holds nothing but the handle, so the
// functions below make one wherever they need it.
class HostView final : public EditorView {
public:
    explicit HostView(WindowHandle window) : window(window) {}

private:
    std::intptr_t deliver(unsigned int message, std::uintptr_t wParam,
                          std::intptr_t lParam) override {
        return hostServices().sendMessage(window, message, wParam, lParam);
    }

    WindowHandle window;
};

struct ColourState {
    NppData host{};
    FuncItem* showColours = nullptr;
    FuncItem* colourAutomatically = nullptr;
    bool automatic = true;
    bool started = false;
    // The fallback numbers stand until start() is granted a block by the editor.
    ColourIndicators indicators = FallbackIndicators;
    ThemeColours theme;
    ColouredDocuments documents;
    // The document of every buffer the editor has activated, so that closing it forgets it.
    std::unordered_map<std::uintptr_t, std::intptr_t> bufferDocuments;
    // Documents auto-colouring has looked at: the user's own choice for them stands after that.
    std::unordered_set<std::intptr_t> decided;
};

ColourState& state() {
    static ColourState colours;
    return colours;
}

std::intptr_t sendMain(unsigned int message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
    return hostServices().sendMessage(state().host.mainWindow, message, wParam, lParam);
}

// The editor writes the view's number through the pointer in lParam. Should it write nothing,
// `view` stays 0 and the main view is taken.
WindowHandle activeView() {
    int view = 0;
    sendMain(NPPM_GETCURRENTSCINTILLA, 0, reinterpret_cast<std::intptr_t>(&view));
    return view == 0 ? state().host.mainView : state().host.secondView;
}

std::intptr_t documentOf(WindowHandle view) {
    return HostView(view).send(sci::SCI_GETDOCPOINTER);
}

ThemeColours editorTheme() {
    ThemeColours theme;
    theme.foreground = static_cast<EditorColour>(sendMain(NPPM_GETEDITORDEFAULTFOREGROUNDCOLOR));
    theme.background = static_cast<EditorColour>(sendMain(NPPM_GETEDITORDEFAULTBACKGROUNDCOLOR));
    if (theme.foreground == theme.background) {
        // An editor without the messages answers 0 to both: ask the view's default style.
        HostView view(state().host.mainView);
        theme.foreground = static_cast<EditorColour>(view.send(SCI_STYLEGETFORE, STYLE_DEFAULT));
        theme.background = static_cast<EditorColour>(view.send(SCI_STYLEGETBACK, STYLE_DEFAULT));
    }
    return theme;
}

// Indicator styles belong to a view while the filled ranges belong to the document, so both views
// need the definitions to show a shared document alike.
void defineInBothViews() {
    for (WindowHandle window : {state().host.mainView, state().host.secondView}) {
        HostView view(window);
        defineIndicators(view, state().indicators);
    }
}

#ifdef CHROMASIFT_UNICODE
// An empty path means there is no folder to use, and both callers check for it. The buffer starts
// zeroed, so an unanswered message gives that result, and the last element is set to 0 so that the
// text always ends inside the buffer.
std::filesystem::path configFile() {
    HostChar folder[HostPathLength] = {};
    sendMain(NPPM_GETPLUGINSCONFIGDIR, HostPathLength, reinterpret_cast<std::intptr_t>(folder));
    folder[HostPathLength - 1] = 0;
    if (folder[0] == 0) {
        return {};
    }
    return std::filesystem::path(folder) / ConfigFileName;
}

// The reader takes narrow names, which cannot hold every folder name of a wide path: it is given
// the file's name within its folder, which is made the current one for the moment of reading.
bool readAutomaticOption() {
    const std::filesystem::path file = configFile();
    std::error_code error;
    if (file.empty() || !std::filesystem::exists(file, error)) {
        // No file yet means the option was never saved: automatic colouring is on by default.
        return true;
    }
    const std::filesystem::path previous = std::filesystem::current_path(error);
    std::filesystem::current_path(file.parent_path(), error);
    if (error) {
        return true;
    }
    ConfigurationReader reader(ConfigFileName);
    const std::string value = reader.getParameter(AutoColourOption);
    std::filesystem::current_path(previous, error);
    // Only the exact word "off" disables the option; a missing parameter or another spelling such
    // as "Off" leaves it on.
    return value != "off";
}

// Rewrites the whole file, for example with the line "$colourautomatically=off" below the remark.
// A file that cannot be opened raises no error here: the choice then lasts for this session only.
void writeAutomaticOption(bool on) {
    const std::filesystem::path file = configFile();
    if (file.empty()) {
        return;
    }
    std::ofstream out(file, std::ios::out | std::ios::trunc);
    out << "# Chromasift: colour documents that hold colour sequences when they are opened\n"
        << "$" << AutoColourOption << "=" << (on ? "on" : "off") << "\n";
}
#else
// Without CHROMASIFT_UNICODE no file is read or written, so the option starts as on in every
// session.
bool readAutomaticOption() {
    return true;
}
void writeAutomaticOption(bool) {}
#endif

void start() {
    ColourState& colours = state();
    if (colours.started) {
        return;
    }
    // Set before any message is sent, so that a call arriving while the steps below run returns at
    // once instead of reserving indicators a second time.
    colours.started = true;
    int first = 0;
    if (sendMain(NPPM_ALLOCATEINDICATOR, ColourIndicators::count,
                 reinterpret_cast<std::intptr_t>(&first)) != 0) {
        // The editor returns the first of a consecutive block: 9 gives 9 for the text, 10 for the
        // background, 11 for the underline and 12 for the strike.
        colours.indicators = ColourIndicators{first, first + 1, first + 2, first + 3};
    }
    colours.theme = editorTheme();
    colours.automatic = readAutomaticOption();
    // Comes after the indicators are settled, since it defines the numbers held in the state.
    defineInBothViews();
}

// Sets both marks from the current state, the first one for the active view's document. It must
// run after anything that changes that document, its colouring or the option.
void showCheckMarks() {
    ColourState& colours = state();
    if (colours.showColours != nullptr) {
        const bool coloured = colours.documents.isColoured(documentOf(activeView()));
        sendMain(NPPM_SETMENUITEMCHECK, static_cast<std::uintptr_t>(colours.showColours->commandId),
                 coloured ? 1 : 0);
    }
    if (colours.colourAutomatically != nullptr) {
        sendMain(NPPM_SETMENUITEMCHECK,
                 static_cast<std::uintptr_t>(colours.colourAutomatically->commandId),
                 colours.automatic ? 1 : 0);
    }
}

// Draws only the lines in view; the others follow as SCN_UPDATEUI reports scrolling. For a
// document already coloured, add() returns the entry it has.
void colourOn(WindowHandle window) {
    HostView view(window);
    ColourState& colours = state();
    colours.documents.add(documentOf(window), colours.indicators, colours.theme)
        .colourVisible(view);
}

void colourOff(WindowHandle window) {
    HostView view(window);
    const std::intptr_t document = documentOf(window);
    if (DocumentColours* found = state().documents.find(document)) {
        // The ranges go first: remove() destroys the object `found` points to, and with it the
        // indicator numbers needed to clear them.
        found->clear(view);
        state().documents.remove(document);
    }
}

// Whether the scanner finds an SGR sequence (CSI ... "m", ECMA-48 8.3.117) in `text`.
bool holdsSgr(std::string_view text) {
    class SgrFinder : public RunConsumer {
    public:
        explicit SgrFinder(std::string_view text) : text(text) {}
        void run(std::size_t, std::size_t, const ElementStyle&) override {}
        // The shortest match is ESC[m, three bytes. ESC[31m matches too, while ESC[2K fails on its
        // last byte.
        void removed(std::size_t offset, std::size_t length) override {
            const std::string_view sequence = text.substr(offset, length);
            found = found || (sequence.size() >= 3 && sequence[1] == '[' && sequence.back() == 'm');
        }
        bool found = false;

    private:
        std::string_view text;
    };
    SgrFinder finder(text);
    scanRuns(text, ElementStyle::initial(), finder);
    return finder.found;
}

void autoColour(WindowHandle window) {
    ColourState& colours = state();
    const std::intptr_t document = documentOf(window);
    // The order matters: with the option off nothing is inserted, so the document can still be
    // examined once the option is on. The insertion fails for a document already looked at, which
    // keeps a later activation from undoing the user's choice.
    if (!colours.automatic || !colours.decided.insert(document).second ||
        colours.documents.isColoured(document)) {
        return;
    }
    HostView view(window);
    const auto length = static_cast<std::size_t>(view.send(sci::SCI_GETLENGTH));
    // A document of 100 bytes is read whole; of one with 1,000,000 bytes only the first 65,536 are
    // scanned.
    const std::size_t window64k = std::min(length, AutoColourWindow);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the message returns the address as its result
    const auto* text = reinterpret_cast<const char*>(
        view.send(sci::SCI_GETRANGEPOINTER, 0, static_cast<std::intptr_t>(window64k)));
    if (text != nullptr && holdsSgr(std::string_view(text, window64k))) {
        colourOn(window);
    }
}

// When both views show one document, the second pass draws just the lines the first did not,
// because the line marks are shared.
void recolourViews() {
    for (WindowHandle window : {state().host.mainView, state().host.secondView}) {
        if (DocumentColours* found = state().documents.find(documentOf(window))) {
            HostView view(window);
            found->colourVisible(view);
        }
    }
}

void onNotification(const EditorNotification& notification) {
    ColourState& colours = state();
    WindowHandle sender = notification.sender;
    const bool fromView = sender == colours.host.mainView || sender == colours.host.secondView;
    switch (notification.code) {
        case SCN_MODIFIED: {
            if (!fromView || (notification.modificationType &
                              (sci::SC_MOD_INSERTTEXT | sci::SC_MOD_DELETETEXT)) == 0) {
                return;
            }
            const std::intptr_t document = documentOf(sender);
            // Both views of a split report a change of the document they share: take one.
            if (sender == colours.host.secondView &&
                documentOf(colours.host.mainView) == document) {
                return;
            }
            if (DocumentColours* found = colours.documents.find(document)) {
                HostView view(sender);
                found->textChanged(view, notification.position, notification.linesAdded);
            }
            return;
        }
        // Edits recorded under SCN_MODIFIED are settled and drawn here, along with lines that have
        // scrolled into view.
        case SCN_UPDATEUI:
            if (fromView) {
                if (DocumentColours* found = colours.documents.find(documentOf(sender))) {
                    HostView view(sender);
                    found->colourVisible(view);
                }
            }
            return;
        case NPPN_READY:
            start();
            autoColour(activeView());
            showCheckMarks();
            return;
        case NPPN_BUFFERACTIVATED: {
            start();
            WindowHandle view = activeView();
            // The closing notice carries only the buffer id, so the document pointer has to be
            // noted while the buffer is shown.
            colours.bufferDocuments[notification.senderId] = documentOf(view);
            autoColour(view);
            recolourViews();
            showCheckMarks();
            return;
        }
        case NPPN_FILECLOSED: {
            const auto found = colours.bufferDocuments.find(notification.senderId);
            if (found != colours.bufferDocuments.end()) {
                colours.documents.remove(found->second);
                // Forgotten as well, so that a later document with the same pointer value is
                // examined afresh.
                colours.decided.erase(found->second);
                colours.bufferDocuments.erase(found);
            }
            return;
        }
        case NPPN_WORDSTYLESUPDATED:
        case NPPN_DARKMODECHANGED:
            // Before start() there is nothing to refresh, as it reads the theme itself.
            if (colours.started) {
                colours.theme = editorTheme();
                // Marks every line of every coloured document as undrawn; without this,
                // recolourViews() would skip the visible lines as done.
                colours.documents.setTheme(colours.theme);
                defineInBothViews();
                recolourViews();
            }
            return;
        default:
            return;
    }
}

}  // namespace

void setColourHost(const NppData& data, FuncItem* showColours, FuncItem* colourAutomatically) {
    state().host = data;
    state().showColours = showColours;
    state().colourAutomatically = colourAutomatically;
}

// Failures of memory leave the document uncoloured: an exception must not reach the host.
void pfShowColours() try {
    start();
    WindowHandle view = activeView();
    const std::intptr_t document = documentOf(view);
    // Records the user's choice before acting on it, so automatic colouring will not turn a
    // document on again after it was switched off here.
    state().decided.insert(document);
    if (state().documents.isColoured(document)) {
        colourOff(view);
    } else {
        colourOn(view);
    }
    showCheckMarks();
} catch (const std::exception&) {
    // The document may already be registered and partly drawn, so both its ranges and its entry
    // are taken away. Does nothing if it was not registered.
    colourOff(activeView());
}

void pfColourAutomatically() {
    // Loads the saved option first; otherwise the switch would flip the built-in default, and a
    // later start() would overwrite the result.
    start();
    // Open documents keep their present look. Turning the option on affects documents not yet
    // examined, when they are next activated.
    state().automatic = !state().automatic;
    writeAutomaticOption(state().automatic);
    showCheckMarks();
}

// The fields beyond the header are read only for SCN_MODIFIED, since the editor's own
// notifications do not carry them.
void colourNotification(const SCNotification& notification) try {
    // The component's notification begins with the same header the plug-in interface declares.
    onNotification(reinterpret_cast<const EditorNotification&>(notification));
} catch (const std::exception&) {
    // Out of memory: the document stays as it was shown; the host must not see the exception.
}

}  // namespace chromasift::plugin
