// StyleTable: interning styles, storing their tags padded for block copies, remembering
// transitions in two-way sets, and starting afresh when full.
#include "styletable.h"

#include <algorithm>
#include <cstring>

namespace chromasift {

StyleTable::StyleTable(bool remembers) : ids(IdSlots) {
    if (remembers) {
        transitions.resize(TransitionSlots);
        // Room for the usual tags of a full table: growing the stores while a log brings new
        // styles would copy them again and again. Untouched pages cost no memory.
        entries.reserve(MaxStyles);
        tagText.reserve(MaxStyles * TagBlocksPerStyle * OutputBuffer::Block);
    }
    tagText.assign(OutputBuffer::Block, '\0');
}

void StyleTable::setTags(Id id, std::string_view open, std::string_view close) {
    entries[id].openTag = storeTag(open);
    entries[id].closeTag = storeTag(close);
}

StyleTable::TagPlace StyleTable::storeTag(std::string_view text) {
    TagPlace place;
    place.length = static_cast<std::uint32_t>(text.size());
    place.offset = OutputBuffer::storePadded(tagText, text);
    return place;
}

void StyleTable::remember(const Key& key, Id to) {
    // The newest transition of a set goes first, the others move one way down, the oldest out.
    Transition* const set = &transitions[setOf(key)];
    std::copy_backward(set, set + Ways - 1, set + Ways);
    Transition& slot = set[0];
    slot.key = key;
    slot.to = to;
    const std::string_view close =
        key.from() == AnyStyle ? std::string_view() : closeTag(key.from());
    const std::string_view open = openTag(to);
    slot.textLength = static_cast<std::uint32_t>(close.size() + open.size());
    if (slot.textFits()) {
        // A key from AnyStyle has no close tag, and memcpy takes no null pointer, not even for
        // no bytes.
        if (!close.empty()) {
            std::memcpy(slot.text, close.data(), close.size());
        }
        std::memcpy(slot.text + close.size(), open.data(), open.size());
    }
}

StyleTable::Id StyleTable::intern(const ElementStyle& style, bool& added) {
    const std::uint64_t mixed = static_cast<std::uint64_t>(style.hash()) * GoldenMultiplier;
    const auto hash = static_cast<std::uint32_t>(mixed >> 32);
    std::size_t slot = hash & (IdSlots - 1);
    for (; ids[slot].id != NoStyle; slot = (slot + 1) & (IdSlots - 1)) {
        if (ids[slot].hash == hash && entries[ids[slot].id].style == style) {
            added = false;
            return ids[slot].id;
        }
    }
    if (entries.size() == MaxStyles) {
        startAfresh();
        slot = hash & (IdSlots - 1);
    }
    const Id id = static_cast<Id>(entries.size());
    // Built in place: a temporary would be stored in pieces and read back whole, which stalls.
    entries.emplace_back().style = style;
    ids[slot] = IdSlot{id, hash};
    added = true;
    return id;
}

void StyleTable::startAfresh() {
    entries.clear();
    std::fill(ids.begin(), ids.end(), IdSlot());
    std::fill(transitions.begin(), transitions.end(), Transition());
    tagText.resize(OutputBuffer::Block);
    ++restarts;
}

}  // namespace chromasift
