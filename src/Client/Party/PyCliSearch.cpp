// The party search list: listings by id, the own listing and its two link
// sets, the search messages 0x1dd-0x1e4 and the search requests 177-181.
#include "Client/Party/PyCliSearch.h"

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Party/PyCliInt.h"
#include "Client/Party/PyCliMsg.h"

namespace {

PyCliSearch *PySearch() {
    PyCliContext *context = PyCliFindContext();
    return context ? context->search : nullptr;
}

// The id is itself the index into entries, so the array has null slots wherever an id has no
// listing.
PyCliSearchEntry *PySearchEntryAt(const PyCliSearch *search, uint32_t id) {
    return search && id < search->entries.count ? search->entries.data[id] : nullptr;
}

// Setting grows the words to hold the bit; clearing the last word's last
// bit trims the words (BitArraySetBits drops trailing zero words), so a set
// without bits has none.
void PySearchLinkSet(CBitArray *links, uint32_t id, uint32_t value) {
    // Clearing a bit beyond the stored words has nothing to do, and returning here keeps the set
    // from being touched for it. With two words, ids up to 63 are stored, so clearing id 70 (word
    // 2) stops here.
    if (!value && id / 32 >= links->count)
        return;
    BitArraySetBits(links, id, 1, value);
}

// The listing a search message names, null (logged with the handler's
// name) when its slot is empty or beyond the list.
PyCliSearchEntry *PySearchNamed(const char *handler, uint32_t id) {
    PyCliSearchEntry *entry = PySearchEntryAt(PySearch(), id);
    if (!entry)
        LogRateLimited(2, __FILE__, __LINE__, "%s: listing %u is not present, message dropped", handler, id);
    return entry;
}

// The list owns its entries: each is deleted before the array of pointers goes. Empty slots are
// harmless, as deleting null does nothing.
void PySearchFreeEntries(PyCliSearch *search) {
    for (PyCliSearchEntry *entry : search->entries)
        delete entry;
    ArrayDestroy(&search->entries);
}

// Without a context this reads as not the leader, so the requests that depend on it send nothing.
uint32_t PySearchLeader() {
    PyCliContext *context = PyCliFindContext();
    return context && (context->parties.stateFlags & kPyStateLeader) ? 1 : 0;
}

// 0x1dd and 0x1de: a link from a to b sets or clears a bit only when one
// side is the own listing.
void PySearchLink(const char *handler, uint32_t a, uint32_t b, uint32_t value) {
    // Both listings must exist, even though only one bit changes. Passing this test also proves
    // that the search object exists, so it is used below without a null test.
    if (!PySearchNamed(handler, a) || !PySearchNamed(handler, b))
        return;
    PyCliSearch *search = PySearch();
    uint32_t other;
    CBitArray *links;
    uint32_t uiMsg;
    // The bit set is always that of the other side. With own listing 5, a link from 5 to 9 changes
    // bit 9 of the outgoing set and one from 9 to 5 changes bit 9 of the incoming set. A link
    // between two foreign listings is ignored.
    if (a == search->ownId) {
        other = b;
        links = &search->outgoingLinks;
        uiMsg = UI_MSG_PARTY_SEARCH_OUTGOING_ADDED;
    } else if (b == search->ownId) {
        other = a;
        links = &search->incomingLinks;
        uiMsg = UI_MSG_PARTY_SEARCH_INCOMING_ADDED;
    } else {
        return;
    }
    PySearchLinkSet(links, other, value);
    // Adding names the direction through its message, while removal posts the same message for
    // both. It is posted even if the bit already had this value.
    PyCliPost(value ? uiMsg : UI_MSG_PARTY_SEARCH_LINK_REMOVED, {other});
}

}  // namespace

PyCliSearch::~PyCliSearch() {
    PySearchFreeEntries(this);
}

PyCliSearch *PyCliSearchCreate() {
    return new PyCliSearch;
}

// Deletes the listings but keeps the search object, unlike PyCliSearchDestroy. Pointers obtained
// from PyCliSearchGetEntry or PyCliSearchNext are invalid afterwards.
void PyCliSearchReset(PyCliSearch *search) {
    PySearchFreeEntries(search);
}

void PyCliSearchDestroy(PyCliSearch *search) {
    delete search;
}

// An id past the stored words reads as 0, which matches sets that drop their trailing zero words.
// Id 70 is bit 6 of word 2.
uint32_t PyCliSearchLinkTest(const CBitArray *links, uint32_t id) {
    const uint32_t word = id / 32;
    return word < links->count ? (links->data[word] >> (id % 32)) & 1 : 0;
}

// ---------------------------------------------------------------------------
// Queries and requests
// ---------------------------------------------------------------------------
const PyCliSearchEntry *PyCliSearchGetEntry(uint32_t id) {
    return PySearchEntryAt(PySearch(), id);
}

// Walks the listings in ascending id order, skipping empty slots. With listings 2 and 5 and a
// cursor of 0, the calls return 2 (cursor 3), then 5 (cursor 6), then null with the cursor left
// where it was.
const PyCliSearchEntry *PyCliSearchNext(uint32_t *cursor) {
    const PyCliSearch *search = PySearch();
    if (!search)
        return nullptr;
    for (uint32_t id = *cursor; id < search->entries.count; ++id) {
        if (search->entries.data[id]) {
            *cursor = id + 1;
            return search->entries.data[id];
        }
    }
    return nullptr;
}

// Returns 0 both without a search object and when the own id is 0; PyCliSearchSend181 treats that
// as having no listing.
uint32_t PyCliSearchGetOwnId() {
    const PyCliSearch *search = PySearch();
    return search ? search->ownId : 0;
}

uint32_t PyCliSearchIsIncoming(uint32_t id) {
    const PyCliSearch *search = PySearch();
    return search ? PyCliSearchLinkTest(&search->incomingLinks, id) : 0;
}

uint32_t PyCliSearchIsOutgoing(uint32_t id) {
    const PyCliSearch *search = PySearch();
    return search ? PyCliSearchLinkTest(&search->outgoingLinks, id) : 0;
}

// Only the leader may send this. An id without a listing is sent as 0 and doesn't stop the
// request.
void PyCliSearchAdvertise(uint32_t value, const char16_t *description, uint32_t id) {
    if (!PySearchLeader())
        return;
    PyCliMsgSend177(value, description, PyCliSearchGetEntry(id) ? id : 0);
}

void PyCliSearchWithdraw() {
    if (PySearchLeader())
        PyCliMsgSendEmpty(178);
}

// Requests for an id with no listing here are dropped without a message or a log line.
void PyCliSearchSend179(uint32_t id) {
    if (PyCliSearchGetEntry(id))
        PyCliMsgSendWord(179, id);
}

void PyCliSearchSend180(uint32_t id) {
    if (PyCliSearchGetEntry(id))
        PyCliMsgSendWord(180, id);
}

void PyCliSearchSend181(uint32_t value) {
    if (PyCliSearchGetOwnId())
        PyCliMsgSendWord(181, value);
}

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------
void PyCliOnMsg1dd(uint32_t a, uint32_t b) {
    PySearchLink("PyCliOnMsg1dd", a, b, 1);
}

void PyCliOnMsg1de(uint32_t a, uint32_t b) {
    PySearchLink("PyCliOnMsg1de", a, b, 0);
}

void PyCliOnMsg1df(uint32_t id, uint32_t number, uint32_t byte1, uint32_t byte2, uint32_t byte3, uint32_t valueA,
                   uint32_t valueB, const char16_t *description, const char16_t *name, uint32_t byte4, uint32_t byte5,
                   uint32_t byte6, uint32_t value) {
    // Checked before the list is sized, since id + 1 decides how many slots are needed: this caps
    // the growth a single message can cause and keeps the sum from wrapping to 0.
    if (id >= kPyCliMaxListingId) {
        LogRateLimited(2, __FILE__, __LINE__, "PyCliOnMsg1df: listing id %u is beyond the bound, message dropped", id);
        return;
    }
    PyCliSearch *search = PySearch();
    if (!search)
        return;
    // Slot id exists only with at least id + 1 slots, so listing 9 needs 10.
    ArraySetCount(&search->entries, id + 1, 1);
    // A reference to the slot, so that the assignment below stores the new entry in the list
    // itself.
    PyCliSearchEntry *&slot = search->entries.data[id];
    // Recorded before the slot is filled, because afterwards a new listing looks the same as an
    // updated one. An existing entry is overwritten in place, so pointers to it stay valid.
    const bool added = !slot;
    if (added)
        slot = new PyCliSearchEntry{};
    PyCliSearchEntry *entry = slot;
    entry->id = id;
    entry->number = number;
    entry->byte1 = byte1;
    entry->byte2 = byte2;
    entry->byte3 = byte3;
    entry->valueA = valueA;
    entry->valueB = valueB;
    StrCopyW(entry->description, description, kPySearchDescriptionChars);
    StrCopyW(entry->name, name, kPySearchNameChars);
    entry->byte4 = byte4;
    entry->byte5 = byte5;
    entry->byte6 = byte6;
    entry->value = value;
    // Fields are not compared with their old values, so an update reports all of them as changed.
    // The posted pointer still belongs to the list.
    if (added)
        PyCliPost(UI_MSG_PARTY_SEARCH_ADDED, {reinterpret_cast<uintptr_t>(entry)});
    else
        PyCliPost(UI_MSG_PARTY_SEARCH_CHANGED, {reinterpret_cast<uintptr_t>(entry), kPySearchChangedAll});
}

void PyCliOnMsg1e0(uint32_t id) {
    PyCliSearch *search = PySearch();
    if (!search)
        return;
    search->ownId = id;
    // Both link sets are relative to the own listing, so bits gathered under the previous id would
    // be wrong for the new one.
    ArrayDestroy(&search->outgoingLinks);
    ArrayDestroy(&search->incomingLinks);
    PyCliPost(UI_MSG_PARTY_SEARCH_OWN_SET, {id});
}

void PyCliOnMsg1e1(uint32_t id) {
    PyCliSearchEntry *entry = PySearchNamed("PyCliOnMsg1e1", id);
    if (!entry)
        return;
    PyCliSearch *search = PySearch();
    // Tested before clearing, so a listing linked in both directions posts one removal and an
    // unlinked one posts none. This happens while the listing still exists.
    if (PyCliSearchLinkTest(&search->incomingLinks, id) || PyCliSearchLinkTest(&search->outgoingLinks, id)) {
        PySearchLinkSet(&search->incomingLinks, id, 0);
        PySearchLinkSet(&search->outgoingLinks, id, 0);
        PyCliPost(UI_MSG_PARTY_SEARCH_LINK_REMOVED, {id});
    }
    delete entry;
    // The slot is emptied, not taken out, because removing it would shift the later listings away
    // from their ids.
    search->entries.data[id] = nullptr;
    // Carries the id and not the entry pointer, since the entry has already been deleted.
    PyCliPost(UI_MSG_PARTY_SEARCH_REMOVED, {id});
}

void PyCliOnMsg1e2(uint32_t id, uint32_t byte2, uint32_t byte3) {
    PyCliSearchEntry *entry = PySearchNamed("PyCliOnMsg1e2", id);
    if (!entry)
        return;
    // Posts a change even when both bytes are the same as before, unlike PyCliOnMsg1e4.
    entry->byte2 = byte2;
    entry->byte3 = byte3;
    PyCliPost(UI_MSG_PARTY_SEARCH_CHANGED, {reinterpret_cast<uintptr_t>(entry), kPySearchChangedBytes});
}

void PyCliOnMsg1e4(uint32_t id, uint32_t valueA, uint32_t valueB) {
    PyCliSearchEntry *entry = PySearchNamed("PyCliOnMsg1e4", id);
    if (!entry)
        return;
    // Must be worked out before the new values are stored, or nothing would ever differ. If only
    // valueB differs, the mask holds just that flag; if neither does, it is 0 and nothing is
    // posted.
    const uint32_t mask = (entry->valueA != valueA ? kPySearchChangedValueA : 0) |
                          (entry->valueB != valueB ? kPySearchChangedValueB : 0);
    entry->valueA = valueA;
    entry->valueB = valueB;
    if (mask)
        PyCliPost(UI_MSG_PARTY_SEARCH_CHANGED, {reinterpret_cast<uintptr_t>(entry), mask});
}
