// The party search list's own record, held by the party client's context:
// the listings by id, the own listing's id and the two link sets between it
// and the others. Only the party client and its tests include this header.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Agent/AgApi.h"

// Listing ids size the list: an id at or past this bound (the one the
// character and item clients put on their tables) is logged and dropped,
// so one hostile id cannot make the list grow without end.
inline constexpr uint32_t kPyCliMaxListingId = kAgMaxAgentId + 1;

struct PyCliSearch {
    PyCliSearch() = default;
    ~PyCliSearch();
    PyCliSearch(const PyCliSearch &) = delete;
    PyCliSearch &operator=(const PyCliSearch &) = delete;

    uint32_t ownId = 0;        // 0 = none
    CBitArray outgoingLinks;   // listings the own one is linked to
    CBitArray incomingLinks;   // listings linked to the own one
    CArray<PyCliSearchEntry *> entries{16};  // by listing id; null = none
};

// The hooks the party context calls: a new empty list; its entries freed
// (the own id and the link sets stay, as a left game leaves them); all of
// it freed.
PyCliSearch *PyCliSearchCreate();
void PyCliSearchReset(PyCliSearch *search);
void PyCliSearchDestroy(PyCliSearch *search);

// Bit id of a link set; a bit beyond the words reads 0.
uint32_t PyCliSearchLinkTest(const CBitArray *links, uint32_t id);
