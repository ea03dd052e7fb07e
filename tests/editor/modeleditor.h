/*
 * Answers the component's messages from plain vectors, so the colouring can be tested without a
 * window. Tests change the text through setText, insert and erase, which rebuild the line starts
 * and keep the indicator lanes in step; messages arrive in deliver, which reads that state or
 * writes the lanes. A fill uses the indicator and value chosen by earlier messages, so their order
 * matters as it does in the component. Nothing is notified of an edit: the test passes the
 * returned line count on itself.
 */
#ifndef CHROMASIFT_TESTS_EDITOR_MODELEDITOR_H
#define CHROMASIFT_TESTS_EDITOR_MODELEDITOR_H

// A model of one view of the editing component, for the messages the colouring sends: the
// document's bytes, its lines as the component counts them (after LF, CR LF and a lone CR), the
// value of every indicator at every byte, and a window of visible lines. Every message sent is
// counted, so a test can tell how much work a change caused.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "editorcolours.h"

namespace chromasift::plugin {

// Between calls, each lane in indicators has one value per byte of document, and starts is sorted
// and begins with 0, so there is at least one line.
class ModelEditor : public EditorView {
public:
    explicit ModelEditor(std::string text = {}) { setText(std::move(text)); }

    // Replaces the text and zeroes the known lanes, but leaves the counters, the visible window
    // and the chosen indicator as they were.
    void setText(std::string text) {
        document = std::move(text);
        starts = findLineStarts();
        for (auto& entry : indicators) {
            entry.second.assign(document.size(), 0);
        }
    }
    const std::string& text() const { return document; }

    // Edits as a user makes them; returns linesAdded, as SCN_MODIFIED reports it.
    std::intptr_t insert(std::size_t position, const std::string& text) {
        // Lines are recounted rather than counting line feeds in the new text: an "x" typed
        // between CR and LF adds a line, since the CR then stands alone.
        const std::size_t before = starts.size();
        document.insert(position, text);
        starts = findLineStarts();
        for (auto& entry : indicators) {
            // Inserted text takes the value before it, as the component's runs grow.
            const int value = position > 0 ? entry.second[position - 1] : 0;
            entry.second.insert(entry.second.begin() + static_cast<std::ptrdiff_t>(position),
                                text.size(), value);
        }
        return static_cast<std::intptr_t>(starts.size()) - static_cast<std::intptr_t>(before);
    }
    // The range must lie within the text, since the lane iterators are not clamped to its end. The
    // result is zero or negative: -1 when one line break goes.
    std::intptr_t erase(std::size_t position, std::size_t length) {
        const std::size_t before = starts.size();
        document.erase(position, length);
        starts = findLineStarts();
        for (auto& entry : indicators) {
            const auto from = entry.second.begin() + static_cast<std::ptrdiff_t>(position);
            entry.second.erase(from, from + static_cast<std::ptrdiff_t>(length));
        }
        return static_cast<std::intptr_t>(starts.size()) - static_cast<std::intptr_t>(before);
    }

    int valueAt(int indicator, std::size_t position) { return values(indicator)[position]; }
    // An indicator never used has no lane and counts as clear.
    bool anyIndicator() const {
        for (const auto& entry : indicators) {
            if (std::any_of(entry.second.begin(), entry.second.end(),
                            [](int value) { return value != 0; })) {
                return true;
            }
        }
        return false;
    }

    std::size_t firstVisibleLine = 0;
    std::size_t linesOnScreen = 40;
    std::size_t fills = 0;       // SCI_INDICATORFILLRANGE messages
    std::size_t bytesRead = 0;   // bytes handed out by SCI_GETRANGEPOINTER
    std::map<int, int> styleOf;  // indicator -> the style SCI_INDICSETSTYLE gave it

protected:
    std::intptr_t deliver(unsigned int message, std::uintptr_t wParam,
                          std::intptr_t lParam) override {
        switch (message) {
            case sci::SCI_GETLENGTH:
                return static_cast<std::intptr_t>(document.size());
            case sci::SCI_GETLINECOUNT:
                return static_cast<std::intptr_t>(starts.size());
            case sci::SCI_LINEFROMPOSITION: {
                const auto after = std::upper_bound(starts.begin(), starts.end(), wParam);
                return static_cast<std::intptr_t>(after - starts.begin()) - 1;
            }
            case sci::SCI_POSITIONFROMLINE: {
                if (wParam == starts.size()) {
                    return static_cast<std::intptr_t>(document.size());
                }
                return wParam < starts.size() ? static_cast<std::intptr_t>(starts[wParam]) : -1;
            }
            case sci::SCI_GETRANGEPOINTER:
                // Counts the length asked for, even when the same bytes are read again. The
                // pointer goes straight into document, so it holds only until the next edit.
                bytesRead += static_cast<std::size_t>(lParam);
                return reinterpret_cast<std::intptr_t>(document.data() + wParam);
            case sci::SCI_GETFIRSTVISIBLELINE:
                return static_cast<std::intptr_t>(firstVisibleLine);
            case sci::SCI_LINESONSCREEN:
                return static_cast<std::intptr_t>(linesOnScreen);
            case sci::SCI_DOCLINEFROMVISIBLE:
                // Nothing is folded or wrapped here, so visible and document lines have the same
                // numbers.
                return static_cast<std::intptr_t>(wParam);
            case sci::SCI_GETDOCPOINTER:
                // A constant, so a replaced text cannot be noticed through the document pointer.
                return 0x5c1;
            case sci::SCI_INDICSETSTYLE:
                styleOf[static_cast<int>(wParam)] = static_cast<int>(lParam);
                // Called to create the lane, filled with zeros, as soon as the indicator is
                // defined.
                values(static_cast<int>(wParam));
                return 0;
            case sci::SCI_SETINDICATORCURRENT:
                current = static_cast<int>(wParam);
                return 0;
            case sci::SCI_SETINDICATORVALUE:
                currentValue = static_cast<int>(wParam);
                return 0;
            case sci::SCI_INDICATORFILLRANGE:
                ++fills;
                fill(wParam, static_cast<std::size_t>(lParam), currentValue);
                return 0;
            case sci::SCI_INDICATORCLEARRANGE:
                // Clears the current indicator without touching the chosen value, and does not
                // count as a fill.
                fill(wParam, static_cast<std::size_t>(lParam), 0);
                return 0;
            case sci::SCI_INDICATORVALUEAT:
                return values(static_cast<int>(wParam))[static_cast<std::size_t>(lParam)];
            default:
                return 0;
        }
    }

private:
    // Creates a missing lane at the current length of the text, so reading an unused indicator
    // gives 0. References stay valid while other lanes are added, because a map does not move its
    // entries.
    std::vector<int>& values(int indicator) {
        auto found = indicators.find(indicator);
        if (found == indicators.end()) {
            found = indicators.emplace(indicator, std::vector<int>(document.size(), 0)).first;
        }
        return found->second;
    }
    void fill(std::size_t from, std::size_t length, int value) {
        std::vector<int>& lane = values(current);
        // Cuts the range at the end of the text: from 8 with length 5 in 10 bytes fills two. A
        // start beyond the end fills nothing.
        const std::size_t to = std::min(lane.size(), from + length);
        std::fill(lane.begin() + static_cast<std::ptrdiff_t>(std::min(from, to)),
                  lane.begin() + static_cast<std::ptrdiff_t>(to), value);
    }
    std::vector<std::size_t> findLineStarts() const {
        std::vector<std::size_t> found{0};
        for (std::size_t k = 0; k < document.size(); ++k) {
            // A CR before LF is skipped, so the pair makes one break, after the LF. The test for
            // the end comes first, which makes a CR as the last byte a break of its own.
            const bool crAlone =
                document[k] == '\r' && (k + 1 == document.size() || document[k + 1] != '\n');
            if (document[k] == '\n' || crAlone) {
                found.push_back(k + 1);
            }
        }
        return found;
    }

    std::string document;
    std::vector<std::size_t> starts;
    std::map<int, std::vector<int>> indicators;
    // Kept between messages: a fill applies to whichever indicator and value were set last.
    int current = 0;
    int currentValue = 0;
};

}  // namespace chromasift::plugin

#endif
