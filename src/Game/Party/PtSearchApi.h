// The party search's pages: the listing rows and the party list with its
// five category groups.
//
// A listing is the party client's PyCliSearchEntry: valueA its category,
// valueB its flag word, number and byte1 its district number and region,
// byte2 its party size, byte3 its hero count, name its leader, byte4..6
// the leader's professions and level, value its sort key.
//
// Thread rules: the UI thread of the game's event context; no locks.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

struct PyCliSearchEntry;

// What the search pages ask of the floors above them; the program
// registers it. Null: text 3 for the professions.
struct PtSearchServices {
    const char16_t *(*professionText)(uint32_t primary, uint32_t secondary, int32_t level);  // encoded
    const char16_t *(*agentProfessionText)(uint32_t agent);                                 // encoded, with the level
};
void PtSearchSetServices(const PtSearchServices *services);
// The services registered, or null.
const PtSearchServices *PtSearchGetServices();

// ---------------------------------------------------------------------------
// The listing row (creation value: a pointer to the listing id). Style
// kPtSearchRowTip makes the tip version: a stacked card with the status
// line. Request bits: kPtSearchFromBit that party asked to join the own
// party, kPtSearchToBit the own party asked to join it.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kPtSearchRowTip = 0x1000;
inline constexpr uint32_t kPtSearchFromBit = 1, kPtSearchToBit = 2;
enum : uint32_t {
    kPtSearchRowIcon = 0,
    kPtSearchRowName = 1,
    kPtSearchRowStatus = 2,
    kPtSearchRowSize = 3,
    kPtSearchRowDistrict = 4,
    kPtSearchRowDescription = 5,
    kPtSearchRowBackdrop = 6,
};
// Control messages: kPtSearchRowDeselect / kPtSearchRowSelect the list's
// selection; kPtSearchRowSize the own party's size changed;
// kPtSearchRowOwn and kPtSearchRowRefresh everything anew;
// kPtSearchRowRequests {const PtSearchRequests *}; kPtSearchRowChanged
// (bit 0 the size, bit 1 the description, 0 everything).
enum PtSearchRowMsg : uint32_t {
    kPtSearchRowDeselect = 70,
    kPtSearchRowSelect = 71,
    kPtSearchRowSizeChanged = 72,
    kPtSearchRowOwn = 73,
    kPtSearchRowRefresh = 74,
    kPtSearchRowRequests = 75,
    kPtSearchRowChanged = 76,
};
// The request bits become value | (bits & ~mask).
struct PtSearchRequests {
    uint32_t value;
    uint32_t mask;
};
VD_UI_PAYLOAD(kPtSearchRowRequests, const PtSearchRequests *)
uintptr_t PtSearchPartyProc(const FrameMsg *msg, uintptr_t value, void *out);
uint32_t PtSearchPartyRowRequests(HFrame row);
uint32_t PtSearchPartyRowListing(HFrame row);

// The colours of a row's texts (A, B, G, R from the high byte down).
inline constexpr uint32_t kPtSearchColour = 0xFFF0F0F0, kPtSearchOwnColour = 0xFFA0A0A0;
inline constexpr uint32_t kPtSearchSelectedColour = 0xFFFFEAB8, kPtSearchOwnSelectedColour = 0xFFB4B4B4;
uint32_t PtSearchRowColour(uint32_t own, uint32_t selected);
// The size line's text: by fit (0 own or room, 1 full, 2 too many) and
// column (0 no heroes, 1 heroes in a tip, 2 heroes in a row).
uint32_t PtSearchSizeTextId(uint32_t own, uint32_t ownMembers, uint32_t size, uint32_t limit, uint32_t heroes,
                            uint32_t tip);
// The icon's cell for the request bits; -1 hides it.
int32_t PtSearchIconCell(uint32_t requests);
// The row order inside a group: both requests, a request to, a request
// from, none; then the smaller sort key. 1 when a belongs after b.
uint32_t PtSearchRowAfter(uint32_t requestsA, uint32_t keyA, uint32_t requestsB, uint32_t keyB);

// ---------------------------------------------------------------------------
// The party list: the column header (child kPtSearchListHeader) and the
// view (kPtSearchListView) of the five groups, keyed by category in the
// display order. Control messages: kPtSearchListQuery (out u32) the
// selected listing; kPtSearchListOwnSize the own party's size;
// kPtSearchListRegion the region preference changed. The window hears
// kPtSearchNotifyActivated when a row is double-pressed and
// kPtSearchNotifySelected {listing id} when the selection changes.
// ---------------------------------------------------------------------------
enum : uint32_t { kPtSearchListHeader = 0, kPtSearchListView = 1 };
enum PtSearchListMsg : uint32_t { kPtSearchListQuery = 70, kPtSearchListOwnSize = 71, kPtSearchListRegion = 72 };
inline constexpr uint32_t kPtSearchNotifyActivated = 6, kPtSearchNotifySelected = 7;
// The preference that shows the listings of other regions, and each
// category's collapse preference.
inline constexpr uint32_t kPtSearchPrefAllRegions = 43;
uint32_t PtSearchCategoryPref(uint32_t category);
uintptr_t PtSearchPartyListProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t PtSearchPartyHeaderProc(const FrameMsg *msg, uintptr_t value, void *out);

// A group (creation value: a pointer to its category): its header
// (child kPtSearchGroupHeader) and its list of rows (kPtSearchGroupRows).
enum : uint32_t { kPtSearchGroupHeader = 0, kPtSearchGroupRows = 1 };
enum PtSearchGroupMsg : uint32_t {
    kPtSearchGroupAdd = 70,
    kPtSearchGroupAddQuiet = 71,
    kPtSearchGroupOwnListing = 72,
    kPtSearchGroupOwnSize = 73,
    kPtSearchGroupSort = 74,
    kPtSearchGroupShownCount = 75,
    kPtSearchGroupRemove = 76,
    kPtSearchGroupSelectFirst = 77,
    kPtSearchGroupRequests = 78,
    kPtSearchGroupSelect = 79,
    kPtSearchGroupRowsChanged = 80,
    kPtSearchGroupRefilter = 81,
    kPtSearchGroupChanged = 82,
};
// kPtSearchGroupRequests' record.
struct PtSearchGroupRequests {
    uint32_t listing;
    PtSearchRequests requests;
};
// kPtSearchGroupChanged's record; the out word answers whether the group
// holds the listing.
struct PtSearchGroupChange {
    uint32_t listing;
    uint32_t changed;
};
VD_UI_PAYLOAD(kPtSearchGroupRequests, const PtSearchGroupRequests *)
VD_UI_PAYLOAD(kPtSearchGroupChanged, const PtSearchGroupChange *)
// The group's caption as it was last given (encoded), null before any.
const char16_t *PtSearchGroupCaption(HFrame group);
uintptr_t PtSearchPartyCategoryProc(const FrameMsg *msg, uintptr_t value, void *out);
// A listing hidden by the region filter.
uint32_t PtSearchIsHidden(const PyCliSearchEntry &entry, uint32_t requests);

// ---------------------------------------------------------------------------
// The own listing's description (child kPtSearchDescEdit, at most
// kPySearchDescriptionChars - 1 characters) and category (the drop list
// kPtSearchDescCategory, the categories in display order). Control
// messages: kPtSearchDescCopy {const PtSearchDescCopy *} copies at most
// maximum characters (terminator included) of the text; kPtSearchDescLength
// and kPtSearchDescGetCategory answer through out (u32); kPtSearchDescLoad
// (1 clears the text) reloads from the own listing. The window hears
// kPtSearchDescNotifyEnter on Enter and kPtSearchDescNotifyCategory
// {category} when the player picks one.
// ---------------------------------------------------------------------------
enum : uint32_t { kPtSearchDescEdit = 0, kPtSearchDescCategory = 1 };
enum PtSearchDescMsg : uint32_t {
    kPtSearchDescCopy = 70,
    kPtSearchDescLength = 71,
    kPtSearchDescGetCategory = 72,
    kPtSearchDescLoad = 73,
};
struct PtSearchDescCopy {
    uint32_t maximum;
    char16_t *buffer;
};
VD_UI_PAYLOAD(kPtSearchDescCopy, const PtSearchDescCopy *)
inline constexpr uint32_t kPtSearchDescNotifyEnter = 6, kPtSearchDescNotifyCategory = 7;
// The drop list's item of a category; -1 for one outside the order.
int32_t PtSearchCategoryIndex(uint32_t category);
uintptr_t PtSearchDescriptionProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// Game window 47 "PartySearch": the parties, heroes and henchmen tabs, the
// action buttons of the selected row, the list-my-party check box with
// the description, the region check box and the status line.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kPtSearchBtnAccept = 0,
    kPtSearchBtnAddHero = 1,
    kPtSearchBtnAddHenchman = 2,
    kPtSearchBtnDecline = 3,
    kPtSearchBtnClose = 4,
    kPtSearchBtnJoin = 5,
    kPtSearchBtnRemove = 6,
    kPtSearchBtnWithdraw = 7,
    kPtSearchBtnWhisper = 8,
    kPtSearchBtnVote = 9,
    kPtSearchChkRegion = 10,
    kPtSearchChkListed = 11,
    kPtSearchDescription = 12,
    kPtSearchTabs = 13,
    kPtSearchStatus = 14,
};
enum : uint32_t { kPtSearchTabParties = 0, kPtSearchTabHeroes = 1, kPtSearchTabHenchmen = 2, kPtSearchTabCount = 3 };
// Page messages: kPtSearchPageSelection (out u32) the page's selection,
// kPtSearchPageOwnSize the own party's size, kPtSearchPageRegion the
// region preference changed (the parties page's own messages).
inline constexpr uint32_t kPtSearchPageSelection = kPtSearchListQuery, kPtSearchPageOwnSize = kPtSearchListOwnSize;
// What the window asks of the floors above it; the program registers it.
// Null entries: pages without content, the tab kept by the window alone.
struct PtSearchPages {
    FrProc heroes, henchmen;
    uint32_t *(*rememberedTab)();  // the game-view context's word, 0..2
};
void PtSearchSetPages(const PtSearchPages *pages);
// 1 when the current map lets parties list themselves.
uint32_t PtSearchMapAllowed();
uintptr_t PartySearchProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The heroes and henchmen tabs: a selecting list of rows keyed by hero
// number or henchman agent, each marked while in the own party. Control
// message kPtSearchPageSelection answers the selected key (out u32). The
// window hears kPtSearchNotifyActivated on a double press and
// kPtSearchNotifySelected {key or 0}.
// ---------------------------------------------------------------------------
enum : uint32_t { kPtSearchMemberName = 0, kPtSearchMemberMarker = 1, kPtSearchMemberBackdrop = 2 };
inline constexpr uint32_t kPtSearchMemberInParty = 73;  // a row's mark: 1 in the own party
uint32_t PtSearchMemberNameColour(uint32_t selected, uint32_t inParty);
uint32_t PtSearchMemberMarkerColour(uint32_t selected);
uintptr_t PtSearchHeroListProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t PtSearchHenchmanListProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t PtSearchHeroProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t PtSearchHenchmanProc(const FrameMsg *msg, uintptr_t value, void *out);
// The row's in-party mark (0 for no row of these kinds).
uint32_t PtSearchMemberInParty(HFrame row);
