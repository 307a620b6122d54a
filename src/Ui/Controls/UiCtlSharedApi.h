// The product's shared controls of the game windows, the vendors and the
// store: the re-authentication prompt, the map picture, the tool-tip button
// and the account-feature queries; the drop menu with its toggle button,
// entry rows and the chat's auto-completion pop-up; the web link to a link
// table page or the reference site; the group header and the separator; the
// shy text, bullet, stat, header and key texts and the labelled edit box;
// the guild tabard display and its shared registry; the animated selection
// band, the slider skin and the titled panel.
//
// Each is a frame procedure (a window class bound by UiCtlInstance, or a
// skin that keeps no object) created with FrCreate or pushed with
// FrPushProc; their control messages are the enums below, each typed so
// that UiArg reads its payload.
//
// Thread rules: the frame system's thread only; no locks. Misuse asserts.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Engine/Controls/CtlApi.h"

// ---------------------------------------------------------------------------
// Re-authentication prompt, map picture, tool-tip button, account features
// ---------------------------------------------------------------------------
// A text (484) and a button (485): the button opens the re-authentication
// dialog as child 2 and stays disabled until the dialog reports 6 (left
// without logging in). Passes nothing on.
uintptr_t UiReauthProc(const FrameMsg *msg, uintptr_t value, void *out);
// A map's picture, square, with a caption (style 0x2000: none) on the
// product panel (style 0x1000: none). Creation value: a pointer to the map
// id (877 none); message 70 (the map id) shows another map.
inline constexpr uint32_t kUiMapPictureNone = 877;
enum UiMapPictureMsg : uint32_t { kUiMapPictureMsgShow = 70 };
VD_UI_PAYLOAD(kUiMapPictureMsgShow, uint32_t)
uintptr_t UiMapPictureProc(const FrameMsg *msg, uintptr_t value, void *out);
// The picture's archive file of a map (map 0: 164483; 0 for none).
// REQUIRES: map < 877.
uint32_t UiMapPictureFile(uint32_t map);
// A product button inside the product tip's look. Creation value: the
// button's encoded caption; messages 70 and up go to the button; its codes
// above 5 reach the owner.
uintptr_t UiCtlTipButtonProc(const FrameMsg *msg, uintptr_t value, void *out);

// The account features shown to the player, five kinds (0..4); kind 5: not
// shown.
inline constexpr uint32_t kUiAccountFeatureKinds = 5;
uint32_t UiAccountFeatureKindOf(uint32_t featureId);
// The remaining amount of the kind's features; REQUIRES: kind <= 4.
uint32_t UiAccountFeatureGetCount(uint32_t kind);
// The kind's name text id; REQUIRES: kind <= 4.
uint32_t UiAccountFeatureGetName(uint32_t kind);

// ---------------------------------------------------------------------------
// Drop menu
// ---------------------------------------------------------------------------
// Creation value of the menu: the button's proc and creation value.
struct UiDropMenuCreate {
    FrProc buttonProc;
    uintptr_t buttonValue;
};
// What an entry row's creation value points at: the row's proc (null:
// UiCtlDropMenuEntryProc), an icon proc and its creation value, the label
// (encoded) or null.
struct UiDropMenuRow {
    FrProc rowProc;
    FrProc iconProc;
    uintptr_t iconValue;
    const char16_t *label;
};
// An entry (messages 70 and 71): the user value the owner hears with code 7
// when it is chosen, and its row.
struct UiDropMenuEntry {
    uint32_t userValue;
    UiDropMenuRow row;
};
enum UiDropMenuMsg : uint32_t {
    kUiDropMenuMsgAdd = 70,          // an entry row (the list must be open)
    kUiDropMenuMsgAddDisabled = 71,  // the same, disabled
    kUiDropMenuMsgAddSeparator = 72, // out: the row's proc, or null for the separator
    kUiDropMenuMsgButton = 73,       // out: HFrame, the button
    kUiDropMenuMsgRefill = 74,       // an open list emptied; the owner hears 6
    kUiDropMenuMsgCheck = 75,        // the button's checked state, unnotified
};
VD_UI_PAYLOAD(kUiDropMenuMsgAdd, const UiDropMenuEntry *)
VD_UI_PAYLOAD(kUiDropMenuMsgAddDisabled, const UiDropMenuEntry *)
VD_UI_PAYLOAD(kUiDropMenuMsgAddSeparator, UiNoData)
VD_UI_PAYLOAD(kUiDropMenuMsgButton, UiNoData)
VD_UI_PAYLOAD(kUiDropMenuMsgRefill, UiNoData)
VD_UI_PAYLOAD(kUiDropMenuMsgCheck, uint32_t)
// The menu: child 0 the button, child 1 the list while open. The owner
// hears 6 when the list opens (or is emptied by 74) and fills it, and 7
// with the chosen entry's user value.
uintptr_t UiCtlDropMenuProc(const FrameMsg *msg, uintptr_t value, void *out);
// The toggle button (CUiCtlToggleBtn): a click flips its check and tells 7
// (checked) or 6 (unchecked); it draws through message 1 with parts 1 or 2
// (background), 4 or 5 (glyph) and 3 (highlight), for a proc above it to
// supply. Creation value: a pointer to the glyph value, or null.
enum UiToggleBtnMsg : uint32_t {
    kUiToggleBtnMsgHighlight = 70,
    kUiToggleBtnMsgGlyph = 71,
    kUiToggleBtnMsgCheck = 72,
};
VD_UI_PAYLOAD(kUiToggleBtnMsgHighlight, uint32_t)
VD_UI_PAYLOAD(kUiToggleBtnMsgGlyph, uint32_t)
VD_UI_PAYLOAD(kUiToggleBtnMsgCheck, uint32_t)
inline constexpr uint32_t kUiToggleBtnPlain = 0x1000;  // no background, mouse-transparent
enum UiToggleBtnPart : uint32_t {
    kUiTogglePartChecked = 1,
    kUiTogglePartUnchecked = 2,
    kUiTogglePartHighlight = 3,
    kUiTogglePartGlyphChecked = 4,
    kUiTogglePartGlyphUnchecked = 5,
};
// The glyph value travels as the part request's state word.
uintptr_t UiCtlToggleBtnProc(const FrameMsg *msg, uintptr_t value, void *out);
// The default entry row: an icon and a label, coloured by state, bordered
// under the mouse; a click tells 6.
uintptr_t UiCtlDropMenuEntryProc(const FrameMsg *msg, uintptr_t value, void *out);
// The chat's auto-completing edit in the product's look; its candidate
// pop-up opens upwards while the edit lies in the lower half of its parent.
uintptr_t UiCtlAutoCompleteProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlAutoCompletePopupProc(const FrameMsg *msg, uintptr_t value, void *out);
// 1 when the frame's vertical centre lies in the lower half of its parent.
uint32_t UiCtlIsInLowerHalf(HFrame frame);

// ---------------------------------------------------------------------------
// Web link
// ---------------------------------------------------------------------------
// A location link's argument (message 73).
struct UiWebLinkLocation {
    uint32_t mapId;       // < 877
    uint32_t explorable;  // 0 or 1
};
enum UiWebLinkMsg : uint32_t {
    kUiWebLinkMsgUrl = 70,         // a link table id, 1..51
    kUiWebLinkMsgQuest = 71,       // a quest id, < 1440
    kUiWebLinkMsgGuild = 72,       // a guild name, not empty
    kUiWebLinkMsgLocation = 73,    // UiWebLinkLocation
    kUiWebLinkMsgSkill = 74,       // a skill id, <= 3421
    kUiWebLinkMsgProfession = 75,  // a profession, <= 10
    kUiWebLinkMsgGetLabel = 76,    // out: CArray<char16_t>, the label
    kUiWebLinkMsgIsSet = 77,       // out: uint32_t, the set flag
    kUiWebLinkMsgSetLabel = 78,    // the label, encoded
};
VD_UI_PAYLOAD(kUiWebLinkMsgUrl, uint32_t)
VD_UI_PAYLOAD(kUiWebLinkMsgQuest, uint32_t)
VD_UI_PAYLOAD(kUiWebLinkMsgGuild, const char16_t *)
VD_UI_PAYLOAD(kUiWebLinkMsgLocation, const UiWebLinkLocation *)
VD_UI_PAYLOAD(kUiWebLinkMsgSkill, uint32_t)
VD_UI_PAYLOAD(kUiWebLinkMsgProfession, uint32_t)
VD_UI_PAYLOAD(kUiWebLinkMsgGetLabel, UiNoData)
VD_UI_PAYLOAD(kUiWebLinkMsgIsSet, UiNoData)
VD_UI_PAYLOAD(kUiWebLinkMsgSetLabel, const char16_t *)
inline constexpr uint32_t kUiWebLinkTall = 0x1000;  // measured 8 higher
// A text button (text 3 until 78) that opens its address with a click
// (UiOpenUrl: UI_MSG_OPEN_URL); its tip shows the address. From creation
// it links to the link table's id 4. Ids the server hands out (a quest, a
// skill) that lie outside their range leave the link as it was, logged.
uintptr_t UiCtlWebLinkProc(const FrameMsg *msg, uintptr_t value, void *out);
// The link's address (empty when the frame is no web link).
void UiCtlWebLinkGetAddress(HFrame frame, char *out, uint32_t outSize);

// ---------------------------------------------------------------------------
// Group header and separator
// ---------------------------------------------------------------------------
// "CheckOpen" (the expand button) and "TxtName" (the name); the owner hears
// 6 with 1 (opened) or 0 (closed) and 7 from the name's 8. Creation value:
// the encoded name. Style 0x2000: the name passes the mouse; 0x1000: no
// button and a dead name.
enum UiGroupHeaderMsg : uint32_t {
    kUiGroupHeaderMsgIsOpen = 70,   // out: uint32_t
    kUiGroupHeaderMsgGetName = 71,  // out: CArray<char16_t>
    kUiGroupHeaderMsgSetOpen = 72,  // unnotified
    kUiGroupHeaderMsgSetName = 73,  // encoded
};
VD_UI_PAYLOAD(kUiGroupHeaderMsgIsOpen, UiNoData)
VD_UI_PAYLOAD(kUiGroupHeaderMsgGetName, UiNoData)
VD_UI_PAYLOAD(kUiGroupHeaderMsgSetOpen, uint32_t)
VD_UI_PAYLOAD(kUiGroupHeaderMsgSetName, const char16_t *)
inline constexpr uint32_t kUiGroupHeaderNamePassive = 0x2000;
inline constexpr uint32_t kUiGroupHeaderFixed = 0x1000;
uintptr_t UiCtlGroupHeaderProc(const FrameMsg *msg, uintptr_t value, void *out);
// A thin line: style 0x4000 vertical, 0x2000 the wide look, 0x1000 the
// other thin image.
inline constexpr uint32_t kUiSeparatorAlt = 0x1000;
inline constexpr uint32_t kUiSeparatorWide = 0x2000;
inline constexpr uint32_t kUiSeparatorVertical = 0x4000;
uintptr_t UiCtlSeparatorProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// Text, bullet, stat, header and key texts, labelled edit
// ---------------------------------------------------------------------------
// A static text that fades to 0.2 while the mouse is over a watched
// sibling (message 78: its child id; -1 none).
enum UiTextShyMsg : uint32_t { kUiTextShyMsgWatch = 78 };
VD_UI_PAYLOAD(kUiTextShyMsgWatch, int32_t)
uintptr_t UiCtlTextShyProc(const FrameMsg *msg, uintptr_t value, void *out);
// A 10 x 10 bullet; message 74 with 0 shows the second cell.
enum UiBulletMsg : uint32_t { kUiBulletMsgValue = 74 };
VD_UI_PAYLOAD(kUiBulletMsgValue, uint32_t)
uintptr_t UiCtlBulletProc(const FrameMsg *msg, uintptr_t value, void *out);
// A label and a value on a panel.
enum UiStatMsg : uint32_t {
    kUiStatMsgLabel = 70,   // encoded
    kUiStatMsgValue = 71,   // encoded
    kUiStatMsgNumber = 72,  // a signed number: text 4 (n) or 5 (-n)
};
VD_UI_PAYLOAD(kUiStatMsgLabel, const char16_t *)
VD_UI_PAYLOAD(kUiStatMsgValue, const char16_t *)
VD_UI_PAYLOAD(kUiStatMsgNumber, int32_t)
uintptr_t UiCtlStatProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlStatValueProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlStatValuePanelProc(const FrameMsg *msg, uintptr_t value, void *out);
// Header text (font 8; style 0x20000: half a line above and below) and
// key text (font 3).
uintptr_t UiCtlHeaderTextProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlKeyTextProc(const FrameMsg *msg, uintptr_t value, void *out);
// An edit box (child 0) with a label to its left (child 1). Messages 70 to
// 81 are the edit box's; 82 answers the label's unbounded size, 83 goes to
// the label as its 77.
struct UiLabeledEditCreate {
    uint32_t editStyle;
    const char16_t *label;  // encoded
};
enum UiLabeledEditMsg : uint32_t {
    kUiLabeledEditMsgLabelSize = 82,  // out: FrSize
    kUiLabeledEditMsgLabel77 = 83,
};
VD_UI_PAYLOAD(kUiLabeledEditMsgLabelSize, UiNoData)
VD_UI_PAYLOAD(kUiLabeledEditMsgLabel77, uintptr_t)
uintptr_t UiCtlLabeledEditProc(const FrameMsg *msg, uintptr_t value, void *out);
FrSize UiCtlLabeledEditGetLabelSize(HFrame frame);

// ---------------------------------------------------------------------------
// Tabard display and its registry
// ---------------------------------------------------------------------------
// The whole description of a tabard picture: the emblem colour id, the
// flags and the emblem design (zero without one). Compared and hashed whole.
inline constexpr uint32_t kUiTabardNoDesign = 0x1;
inline constexpr uint32_t kUiTabardSecondKind = 0x2;
inline constexpr uint32_t kUiTabardOverlay = 0x4;
struct UiTabardKey {
    uint32_t color;
    uint32_t flags;
    uint32_t design[7];
};
static_assert(sizeof(UiTabardKey) == 36);
// Finds or makes the key's entry, counts one more use, returns its id (>= 1).
uint32_t UiTabardAcquire(const UiTabardKey &key);
// One use less; the last closes the entry's material and frees its id.
void UiTabardRelease(uint32_t id);
// REQUIRES (all): id in use.
UiTabardKey UiTabardGetKey(uint32_t id);
// A new handle (the caller closes it), or null before the first draw.
HGrMaterial UiTabardGetMaterial(uint32_t id);
// The entry keeps its own handle. REQUIRES: material.
void UiTabardSetMaterial(uint32_t id, HGrMaterial material);
// The display (CUiCtlTabard): style 0x1000 follows the own guild's emblem,
// 0x2000 the second emblem kind, 0x4000 the overlay. Creation value and
// message 70: a UiTabardShow (or null at creation).
inline constexpr uint32_t kUiTabardOwnGuild = 0x1000;
inline constexpr uint32_t kUiTabardStyleSecondKind = 0x2000;
inline constexpr uint32_t kUiTabardStyleOverlay = 0x4000;
struct UiTabardShow {
    uint32_t color;
    const uint32_t *design;  // 7 words, or null for none
};
enum UiTabardMsg : uint32_t { kUiTabardMsgShow = 70 };
VD_UI_PAYLOAD(kUiTabardMsgShow, const UiTabardShow *)
uintptr_t UiCtlTabardProc(const FrameMsg *msg, uintptr_t value, void *out);
// The picture's rectangle in a w x h frame: 1:2, centred.
FrQuadRect UiTabardPictureRect(float w, float h);

// ---------------------------------------------------------------------------
// Animated selection, slider skin, titled panel
// ---------------------------------------------------------------------------
// A band whose texture runs around the frame's edge (one turn every 2 s;
// style 0x1000 narrower and one turn every 5 s).
inline constexpr uint32_t kUiAnimSelectionSlow = 0x1000;
uintptr_t UiCtlAnimSelectionProc(const FrameMsg *msg, uintptr_t value, void *out);
// The band's ten vertices of geoset 0 or 1 over the unit square: x, y, u, v.
struct UiAnimBandVertex {
    float x, y, u, v;
};
void UiAnimSelectionBand(float width, uint32_t geoset, UiAnimBandVertex out[10]);
// The track and thumb of the frame system's slider by enabled state.
uintptr_t UiCtlSliderSkinProc(const FrameMsg *msg, uintptr_t value, void *out);
// A panel with its title strip along the bottom edge.
uintptr_t UiCtlTitledPanelProc(const FrameMsg *msg, uintptr_t value, void *out);
