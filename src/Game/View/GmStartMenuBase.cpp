// The start menu's entries: their names, when each is listed and when it
// can be opened, the keys that open them, and whether an entry's shortcut is
// docked on the screen.
#include <cmath>

#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Game/View/GmViewInt.h"
#include "Text/TextApi.h"

namespace gm_start {

// One row of the menu. avail is a bit mask whose bits are tested by the Shown and Enabled
// functions below, and slot is the preference window in which the place of the entry's docked
// shortcut is kept.
struct Entry {
    uint32_t text;
    uint32_t avail;
    uint32_t action;
    uint32_t icon;
    uint32_t slot;
};
// The position in this table is the entry number, so rows can't be moved freely: entry 2 has a
// second name and entry 14 a party check. Entries 10 and 11 share action 194 and slot 45, entries
// 13 and 14 share action 191 and slot 47; the avail bits keep the two of a pair from being listed
// together.
const Entry kEntries[kGmStartEntryCount] = {
    {843, 0x48, 184, 2, 35},   {844, 0x48, 138, 0, 36},  {35893, 0x40, 143, 3, 37}, {846, 0, 135, 9, 38},
    {847, 0, 185, 8, 39},      {848, 0, 186, 7, 40},     {69098, 0, 228, 17, 41},   {849, 0x48, 139, 1, 42},
    {850, 0, 140, 6, 43},      {851, 0x4, 182, 12, 44},  {852, 0x480, 194, 14, 45}, {853, 0x100, 194, 15, 45},
    {854, 0, 141, 11, 46},     {855, 0x10, 191, 13, 47}, {47732, 0x1200, 191, 13, 47}, {856, 0x40, 142, 5, 49},
    {1151, 0x2000, 189, 10, 50},
};
constexpr uint32_t kType5DeckText = 79967;
constexpr uint32_t kEntryPartySearch = 14;
constexpr uint32_t kMapCheckFlag = 0x40000, kMapNoFactionFlag = 0x80000;
constexpr uint32_t kMapTypeNoMap = 4;
constexpr uint32_t kDockHidden = 0x2;

// An entry past the table asserts and, should the assertion return, reads row 0, so the reference
// is valid for whatever number comes in.
const Entry &At(uint32_t entry) {
    ASSERTMSG(entry < kGmStartEntryCount, "GmStartMenu: an entry past the menu");
    return kEntries[entry < kGmStartEntryCount ? entry : 0];
}

// Both conditions must hold: the map flag counts for nothing outside instance type 1.
uint32_t MapCheck() {
    return MsCliGetInstanceType() == 1 && (MsCliGetMapFlags() & kMapCheckFlag);
}

}  // namespace gm_start

TextString GmStartMenuEntryName(uint32_t entry) {
    using namespace gm_start;
    if (entry == 2 && MsCliMapIsType5())
        return TextEncodeId(kType5DeckText);
    return TextEncodeId(At(entry).text);
}

// A set bit can only take the entry off the list, so an avail of 0 is listed everywhere. While
// observing, entry 10 (0x480) drops out by 0x80 and entry 11 (0x100) takes its place. Bits that
// belong to the Enabled test are ignored here.
uint32_t GmStartMenuEntryShown(uint32_t entry) {
    using namespace gm_start;
    const uint32_t f = At(entry).avail;
    const uint32_t b = MsCliGetInstanceFlagB(), c = MsCliGetInstanceFlagC();
    const uint32_t type = MsCliGetInstanceType(), observing = MsCliIsObserving();
    if ((f & 0x1) && !b)
        return 0;
    // Either of the two instance flags is enough; the entry goes when both are clear.
    if ((f & 0x2) && !b && !c)
        return 0;
    if ((f & 0x10) && type != 1)
        return 0;
    if ((f & 0x200) && type != 0)
        return 0;
    if ((f & 0x100) && !observing)
        return 0;
    if ((f & 0x80) && observing)
        return 0;
    return 1;
}

// Works like the Shown test on the remaining bits: entry 0 (0x48) is refused to an observer by
// 0x40, and in instance type 1 on a type 5 map by 0x8.
uint32_t GmStartMenuEntryEnabled(uint32_t entry) {
    using namespace gm_start;
    const uint32_t f = At(entry).avail;
    const uint32_t type = MsCliGetInstanceType();
    if ((f & 0x800) && !MapCheck())
        return 0;
    if ((f & 0x400) && type != 0)
        return 0;
    if ((f & 0x40) && MsCliIsObserving())
        return 0;
    if ((f & 0x4) && MsCliGetMapType() == kMapTypeNoMap)
        return 0;
    if ((f & 0x1000) && (MsCliGetMapFlags() & kMapNoFactionFlag))
        return 0;
    if (f & 0x2000) {
        uint32_t index = 0;
        // The hook is asked when the map check has failed, with the search starting at index 0;
        // one entry found is enough.
        if (!MapCheck() && !GmViewHook().charUsedEntryNext(&index))
            return 0;
    }
    if ((f & 0x8) && type == 1 && MsCliMapIsType5())
        return 0;
    return 1;
}

uint32_t GmStartMenuEntryAvail(uint32_t entry) {
    using namespace gm_start;
    if (!GmStartMenuEntryShown(entry) || !GmStartMenuEntryEnabled(entry))
        return 0;
    return entry != kEntryPartySearch || PyCliGetOwnPartyId() != 0;
}

// Either output may be null. The key search starts from a fresh iterator, so the first key found
// for the action is the one reported, or kGmStartNoKey when there is none.
void GmStartMenuEntryKey(uint32_t entry, uint32_t *action, uint32_t *key) {
    using namespace gm_start;
    const uint32_t a = At(entry).action;
    uint32_t iterator = 0, found = 0;
    if (action)
        *action = a;
    if (key)
        *key = FrKeyFindNext(a, &iterator, &found) ? found : kGmStartNoKey;
}

// Steps through the entries that share an action, with *index as the caller's position, starting
// at 0. For action 191 the calls return 13, then 14, then kGmStartEntryCount; *index goes to 1,
// then 2, and stays there.
uint32_t GmStartMenuEntryFromAction(uint32_t action, uint32_t *index) {
    using namespace gm_start;
    uint32_t seen = 0;
    for (uint32_t e = 0; e < kGmStartEntryCount; ++e) {
        if (kEntries[e].action != action)
            continue;
        if (seen++ == *index) {
            ++*index;
            return e;
        }
    }
    return kGmStartEntryCount;
}

uint32_t GmStartMenuEntrySlot(uint32_t entry) {
    return gm_start::At(entry).slot;
}

uint32_t GmStartMenuEntryIcon(uint32_t entry) {
    return gm_start::At(entry).icon;
}

// The hidden bit alone decides; the shown bit is not looked at, since an undocked record carries
// both.
uint32_t GmStartMenuIsDocked(uint32_t entry) {
    PrefWindowRecord record{};
    PrefGetWindow(GmStartMenuEntrySlot(entry), &record);
    return (record.flags & gm_start::kDockHidden) ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Docked shortcuts: an entry's icon standing on the game view, its place in
// the entry's placement slot.
// ---------------------------------------------------------------------------
namespace gm_start {

constexpr uint32_t kDockShown = 0x1;
constexpr uint32_t kUndocked = 0x3;  // shown bit and the hidden (not docked) bit
constexpr float kShortcutSide = 24.0f;

// Creating a shortcut replaces any frame standing on its id.
HFrame CreateShortcut(uint32_t entry, HFrame parent, uint32_t childId) {
    if (const HFrame old = FrGetChild(parent, int32_t(childId)))
        FrDestroy(old);
    return FrCreate(parent, 0, childId, GmStartIconProc, entry, nullptr);
}

// One axis of the drop rule: the near edge (its distance |p|), the far
// edge (|p + size - extent|), or none when the centre is nearer than both.
uint32_t AxisAnchor(float p, float size, float extent, uint32_t nearBit, uint32_t farBit) {
    // With size 24 and extent 800, p = 10 gives distances 10, 766 and 378 and takes the near edge;
    // p = 700 gives 700, 76 and 312 and takes the far one; p = 390 gives 390, 386 and 2 and takes
    // none.
    const float toNear = std::fabs(p), toFar = std::fabs(p + size - extent);
    const float toCentre = std::fabs(p + size / 2 - extent / 2);
    // The comparisons are strict, so a tie with the centre goes to an edge, and a tie between the
    // edges goes to the near one.
    if (toCentre < toNear && toCentre < toFar)
        return 0;
    return toFar < toNear ? farBit : nearBit;
}

}  // namespace gm_start

// The axes are judged apart and their bits joined: a drop near a corner gets two anchors, one in
// the middle gets 0. The near edge of y is the bottom, as y grows upwards.
uint32_t GmStartMenuDockAnchors(const FrPoint &p, const FrSize &frame, const FrSize &parent) {
    using namespace gm_start;
    return AxisAnchor(p.x, frame.w, parent.w, kFrAnchorLeft, kFrAnchorRight) |
           AxisAnchor(p.y, frame.h, parent.h, kFrAnchorBottom, kFrAnchorTop);
}

// Puts the shortcut where its saved record says and writes nothing back. It doesn't ask whether
// the entry is docked.
void GmStartMenuDockPlace(uint32_t entry, HFrame parent, uint32_t childId) {
    using namespace gm_start;
    const HFrame shortcut = CreateShortcut(entry, parent, childId);
    if (!shortcut)
        return;
    PrefWindowRecord record{};
    PrefGetWindow(GmStartMenuEntrySlot(entry), &record);
    FrPlacement placement{};
    PrefWindowToPlacement(&record, &placement);
    FrSetPlacement(shortcut, &placement);
}

void GmStartMenuDockDrop(uint32_t entry, HFrame parent, uint32_t childId, const FrPoint &point) {
    using namespace gm_start;
    const HFrame shortcut = CreateShortcut(entry, parent, childId);
    if (!shortcut)
        return;
    FrSize size{};
    FrMeasureUnbounded(&size, shortcut);
    // An icon that measures to nothing still gets a square of 24, so there is something to place
    // and to anchor.
    if (size.w <= 0 || size.h <= 0)
        size = {kShortcutSide, kShortcutSide};
    FrSize parentSize{};
    FrPoint unused{};
    FrSize client{};
    FrGetRects(parent, &unused, &parentSize, &client, nullptr);
    const FrInsets in = FrGetInsets(parent);
    // The anchors are judged against the area inside the insets; with insets of 4 on both sides a
    // parent 800 wide counts as 792.
    const FrSize inside{parentSize.w - in.left - in.right, parentSize.h - in.bottom - in.top};
    const uint32_t anchors = GmStartMenuDockAnchors(point, size, inside);
    FrSetRectAnchored(shortcut, &point, &size, anchors);
    FrPlacement placement{};
    // The placement is read back from the anchored frame, so the saved record matches what was
    // just set on screen.
    FrGetPlacement(shortcut, &placement);
    const uint32_t slot = GmStartMenuEntrySlot(entry);
    PrefWindowRecord record{};
    PrefWindowFromPlacement(slot, &placement, &record);
    // Shown and docked: the hidden bit clear, the anchors as converted.
    record.flags = (record.flags & ~kDockHidden) | kDockShown;
    PrefSetWindow(slot, &record);
}

// The record is written even when no shortcut stands, so the entry counts as undocked either way.
void GmStartMenuDockRemove(uint32_t entry, HFrame parent, uint32_t childId) {
    using namespace gm_start;
    if (const HFrame shortcut = FrGetChild(parent, int32_t(childId)))
        FrDestroy(shortcut);
    const PrefWindowRecord record{kUndocked, 0, 0, 0, 0};
    PrefSetWindow(GmStartMenuEntrySlot(entry), &record);
}
