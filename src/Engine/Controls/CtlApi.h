// The controls library: the rules every control shares.
//
// A control is a frame whose behaviour is a procedure of its own kind pushed
// on the frame's procedure stack. A focusable control names CtlDefProc as its
// base (message 4), which names FrBaseProc in turn; a frame that groups
// controls for the keyboard focus (a dialog, a screen) pushes
// CtlDefGroupProc. Each control kind numbers its own messages from 70 up;
// the same number means different things in different kinds, and a message
// nobody on the stack knows has no effect. A control reports to its parent
// with FrNotifyParent and codes from 6 up (6 clicked or activated, 7 checked
// or selected, 8 unchecked or released, 9 to 11 kind-specific).
//
// Window objects (CCtl and classes derived from it) are bound to frames by
// the CtlInstance template (CtlInstance.h); each owns a Ui::CLayout that
// measures and arranges its frame's children in nested columns and rows.
//
// Thread rules: the frame system's thread only; no locks. Misuse asserts.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/FrApi.h"

// ---------------------------------------------------------------------------
// Style bits the shared behaviour reads, and notification codes
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlStyleFocusable = 0x1000;  // takes the focus: click-to-focus and Tab
inline constexpr uint32_t kCtlStyleOwnEnable = 32;      // not enabled or disabled with its group
inline constexpr uint32_t kCtlNotifyClicked = 6;
inline constexpr uint32_t kCtlNotifyChecked = 7;
inline constexpr uint32_t kCtlNotifyUnchecked = 8;

// ---------------------------------------------------------------------------
// Shared senders: one routine per message number and shape, used by every
// control kind whose message of that number has that shape. Getters clear
// their answer word first, so a frame that does not answer yields 0.
// ---------------------------------------------------------------------------
void CtlMsg70(HFrame frame);
void CtlMsg72(HFrame frame);
void CtlMsg73(HFrame frame);
void CtlMsg79(HFrame frame);
void CtlMsg80(HFrame frame);
void CtlMsg86(HFrame frame);
void CtlMsg71Set(HFrame frame, uintptr_t value);
void CtlMsg72Set(HFrame frame, uintptr_t value);
void CtlMsg73Set(HFrame frame, uintptr_t value);
void CtlMsg74Set(HFrame frame, uintptr_t value);
void CtlMsg75Set(HFrame frame, uintptr_t value);
void CtlMsg76Set(HFrame frame, uintptr_t value);
void CtlMsg77Set(HFrame frame, uintptr_t value);
void CtlMsg78Set(HFrame frame, uintptr_t value);
void CtlMsg79Set(HFrame frame, uintptr_t value);
void CtlMsg81Set(HFrame frame, uintptr_t value);
void CtlMsg82Set(HFrame frame, uintptr_t value);
void CtlMsg83Set(HFrame frame, uintptr_t value);
void CtlMsg84Set(HFrame frame, uintptr_t value);
void CtlMsg88Set(HFrame frame, uintptr_t value);
// The answer written through the out pointer.
uint32_t CtlMsg71Get(HFrame frame);
uint32_t CtlMsg72Get(HFrame frame);
uint32_t CtlMsg73Get(HFrame frame);
uint32_t CtlMsg74GetOut(HFrame frame);
uint32_t CtlMsg77Get(HFrame frame);
// The answer word's address travels as the value (no out pointer).
uint32_t CtlMsg74Get(HFrame frame);
uint32_t CtlMsg76Get(HFrame frame);
// The caller's value goes out; the answer comes through the out pointer.
uint32_t CtlMsg74GetBy(HFrame frame, uintptr_t value);
uint32_t CtlMsg75GetBy(HFrame frame, uintptr_t value);
uint32_t CtlMsg76GetBy(HFrame frame, uintptr_t value);
uint32_t CtlMsg78GetBy(HFrame frame, uintptr_t value);

// ---------------------------------------------------------------------------
// Default procedures and focus traversal
// ---------------------------------------------------------------------------
// Every focusable control: no default background, Tab and Shift+Tab inside
// its group, click-to-focus for style 0x1000.
uintptr_t CtlDefProc(const FrameMsg *msg, uintptr_t value, void *out);
// A group of controls: hands its focus to its first focusable control and
// never keeps it; enables and disables its descendants with itself.
uintptr_t CtlDefGroupProc(const FrameMsg *msg, uintptr_t value, void *out);

// Offered each candidate in traversal order; 1 accepts it and ends the walk.
using CtlFocusAccept = uint32_t (*)(HFrame frame);
inline constexpr uint32_t kCtlFocusBackward = 0x1;
inline constexpr uint32_t kCtlFocusSkipStart = 0x2;
// From start to the next (or previous) control that accept takes, inside
// start's nearest group (wrapping there) or the whole tree without one.
// Returns 1 when a frame was accepted.
uint32_t CtlDefFocusStep(HFrame start, uint32_t flags, CtlFocusAccept accept);
// Results of CtlDefFocusSearch.
enum CtlSearchResult : uint32_t {
    kCtlSearchNone = 0,      // nothing accepted
    kCtlSearchAccepted = 1,  // accept took a frame
    kCtlSearchStopped = 2,   // the walk reached the stop mark
};
// Children depth first before the frame itself; direction as flags bit 0.
CtlSearchResult CtlDefFocusSearch(HFrame frame, HFrame stop, uint32_t flags, CtlFocusAccept accept);
// The accept used throughout: focuses a frame with style 0x1000.
uint32_t CtlFocusAcceptFocusable(HFrame frame);
// FrEnable on every descendant, skipping the subtrees of style 32.
void CtlDefEnableTree(HFrame frame, uint32_t state);

// ---------------------------------------------------------------------------
// Push button (also the check and the radio button, by style)
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlBtnEscape = 0x2000;  // Escape with priority
inline constexpr uint32_t kCtlBtnEnter = 0x4000;   // Enter, numpad Enter (priority) and Space
inline constexpr uint32_t kCtlBtnCheck = 0x8000;   // a click toggles the checked state
inline constexpr uint32_t kCtlBtnClickOnPress = 0x10000;
inline constexpr uint32_t kCtlBtnNoBox = 0x20000;
inline constexpr uint32_t kCtlBtnRadio = 0x40000;
inline constexpr uint32_t kCtlBtnGroupStart = 0x80000;     // first radio button of its group
inline constexpr uint32_t kCtlBtnMinWidthMask = 0x300000;  // 3, 4.5 or 6 line heights
inline constexpr uint32_t kCtlBtnEnterPlain = 0x400000;    // Enter, numpad Enter and Space without priority
// Message 80's answer: a product proc above the button draws a check box.
struct CtlBtnBoxMetrics {
    float height, width, gap;
};
// The param is the encoded label, or null.
uintptr_t CtlBtnProc(const FrameMsg *msg, uintptr_t value, void *out);
void CtlBtnSetText(HFrame frame, const char16_t *encoded);
void CtlBtnSetPlainText(HFrame frame, const char16_t *text);
// The key id a label's "_" names, or 0 when it names none.
uint32_t CtlBtnLabelHotkey(const char16_t *label);

// ---------------------------------------------------------------------------
// Text button: one clickable line of text (links)
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlTextBtnClickOnPress = 0x2000;
inline constexpr uint32_t kCtlTextBtnKeepModels = 0x4000;  // models kept and tinted (message 78)
inline constexpr uint32_t kCtlTextBtnColor = 0xFF64BEEB;
inline constexpr uint32_t kCtlTextBtnOverColor = 0xFF78D2FF;
// Message 73's request.
struct CtlTextBuffer {
    char16_t *buffer;
    uint32_t capacity;  // characters, the terminator included
};
// Message 80's request.
struct CtlTextLiteral {
    const char16_t *text;
    uint32_t maximum;  // characters, the terminator not included
};
// The param is the encoded text, or null.
uintptr_t CtlTextBtnProc(const FrameMsg *msg, uintptr_t value, void *out);
void CtlTextBtnGetText(HFrame frame, char16_t *buffer, uint32_t capacity);
void CtlTextBtnSetTextFlags(HFrame frame, uint32_t flags);
void CtlTextBtnSetText(HFrame frame, const char16_t *encoded);
void CtlTextBtnSetPlainText(HFrame frame, const char16_t *text, uint32_t maximum);

// ---------------------------------------------------------------------------
// The layout helper: a frame's children in nested columns and rows
// ---------------------------------------------------------------------------
namespace Ui {

class CLayout {
public:
    enum Kind : uint32_t { kColumn = 0, kChild = 1, kSpacer = 2, kRow = 3 };
    // Size modes of SetSize, and the mode bits they set.
    enum : uint32_t { kAtMost = 0, kAtLeast = 1, kExactly = 2 };
    enum : uint8_t { kModeAtMost = 1, kModeAtLeast = 2, kModeExactly = 4, kModeKeepSpace = 8 };

    // One node, from the program-wide pool.
    struct SizeNode {
        // mode 0 at most (a component of 0 becomes unbounded), 1 at least,
        // 2 exactly; the size leaves out the margins except at most.
        virtual void SetSize(const FrSize &size, uint32_t mode);
        virtual void SetMargins(float left, float bottom, float right, float top);
        // A hidden child keeps its place.
        virtual void SetKeepSpace(uint32_t keep);
        virtual ~SizeNode() = default;

        uint32_t id = 0;  // child id, or a spacer's amount
        FrSize size{};
        uint8_t mode = 0;
        float margins[4] = {};  // left, bottom, right, top
        uint32_t placement = 0;
        uint32_t kind = 0;
    };

    CLayout();
    CLayout(const CLayout &) = delete;
    CLayout &operator=(const CLayout &) = delete;
    virtual ~CLayout();

    // The spacer's flags for arrange and measure: without 0x80 the
    // horizontal flags go, without 0x100 the vertical ones.
    virtual uint32_t FilterSpacerFlags(uint32_t flags) const;

    HFrame frame = 0;
    // Prefix order: a group, its members, then a null entry.
    CArray<SizeNode *> nodes{64};
};

}  // namespace Ui

inline constexpr float kCtlLayoutUnbounded = 100000.0f;

void CtlLayoutConstruct(Ui::CLayout *layout);
void CtlLayoutDestruct(Ui::CLayout *layout);
void CtlLayoutClear(Ui::CLayout *layout);
// Placement flags from modes: horizontal 0 left, 1 centre, 2 right, 3 fill
// width; vertical 0 top, 1 centre, 2 bottom, 3 fill height; consume adds the
// consume bit of each axis that is not centred.
uint32_t CtlLayoutFlags(uint32_t horizontal, uint32_t vertical, uint32_t consume);
Ui::CLayout::SizeNode *CtlLayoutBeginColumn(Ui::CLayout *layout, uint32_t horizontal, uint32_t vertical,
                                            uint32_t consume);
Ui::CLayout::SizeNode *CtlLayoutBeginRow(Ui::CLayout *layout, uint32_t horizontal, uint32_t vertical, uint32_t consume);
// Ends the innermost open group.
void CtlLayoutEnd(Ui::CLayout *layout);
Ui::CLayout::SizeNode *CtlLayoutAddChild(Ui::CLayout *layout, uint32_t childId, uint32_t horizontal, uint32_t vertical,
                                         uint32_t consume);
// horizontal and vertical are placement flags (4 left, 8 right; 1 bottom,
// 0x10 top); the spacer consumes amount along them.
Ui::CLayout::SizeNode *CtlLayoutAddSpace(Ui::CLayout *layout, uint32_t amount, uint32_t horizontal, uint32_t vertical);
void CtlLayoutArrange(Ui::CLayout *layout, const FrRectF *rect);
// available: a component of exactly 0 is unbounded.
void CtlLayoutMeasure(Ui::CLayout *layout, FrSize *out, const FrSize *available);

// ---------------------------------------------------------------------------
// Window objects
// ---------------------------------------------------------------------------
// The base of every object bound to a frame by CtlInstance. The destructor
// is not virtual: the template destroys the concrete class.
class CCtl {
public:
    CCtl() = default;
    CCtl(const CCtl &) = delete;
    CCtl &operator=(const CCtl &) = delete;
    ~CCtl() = default;

    // Called once at creation, after OnCreate; the layout is empty.
    virtual void InitLayout(Ui::CLayout *layout);

    HFrame frame = 0;
    Ui::CLayout layout;
};

// The object in the data word of the message's procedure entry; asserts
// that both exist.
CCtl *CtlInstanceGet(const FrameMsg *msg);
// For hand-written procedures on message 11: runs CCtl's destructor on the
// object in the data word, frees it and clears the word (only clears an
// empty word).
void CtlInstanceFree(const FrameMsg *msg);

// ---------------------------------------------------------------------------
// Text edit: one line of editable text (style 0x80000 asks for the
// multi-line kind). Notifications: 6 text changed, 7 focus gained, 8 focus
// lost, 9 Enter, 10 Escape, 11 Tab. Messages: 70 read-only (out), 71 text
// into a buffer (value = its size), 72 length (out), 73 character marks, 74
// maximum length, 75 read-only, 76 encoded hint, 77 selection, 78 text, 79
// text drawing (FrTextParams). A proc stacked on the edit may answer 1
// (elements), 79, 80 (CtlEditCapsWarning) and 81 (CtlEditImeProcs).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlEditLetters = 0x2000;
inline constexpr uint32_t kCtlEditLower = 0x4000;
inline constexpr uint32_t kCtlEditUpper = 0x8000;
inline constexpr uint32_t kCtlEditWordCaps = 0xC000;
inline constexpr uint32_t kCtlEditNoPaste = 0x10000;
inline constexpr uint32_t kCtlEditIme = 0x20000;
inline constexpr uint32_t kCtlEditNoScrollBar = 0x40000;
inline constexpr uint32_t kCtlEditMultiLine = 0x80000;
inline constexpr uint32_t kCtlEditCollapseBlanks = 0x100000;
inline constexpr uint32_t kCtlEditNoLineFeed = 0x200000;
inline constexpr uint32_t kCtlEditNoBlanks = 0x400000;
inline constexpr uint32_t kCtlEditDigits = 0x800000;
inline constexpr uint32_t kCtlEditPassword = 0x1000000;
inline constexpr uint32_t kCtlEditKeepSelection = 0x2000000;
inline constexpr uint32_t kCtlEditNotifyEnter = 9;
inline constexpr uint32_t kCtlEditNotifyEscape = 10;
inline constexpr uint32_t kCtlEditNotifyTab = 11;
// Message 80's answer: the Caps Lock warning's static text (its creation
// value; 0: no warning) and a proc pushed on it, or null.
struct CtlEditCapsWarning {
    uintptr_t textParam;
    FrProc extraProc;
};
// Message 81's answer, pre-filled with the defaults; a null proc leaves
// that window out.
struct CtlEditImeProcs {
    FrProc candidates;
    FrProc reading;
    FrProc scroll;
};
// Message 73's value: one highlight value per character.
struct CtlEditMarks {
    uint32_t count;
    const uint32_t *values;
};
// Message 77's value.
struct CtlEditSelection {
    uint32_t caret, anchor;
};
uintptr_t CtlEditProc(const FrameMsg *msg, uintptr_t value, void *out);
uint32_t CtlEditIsReadOnly(HFrame frame);
// REQUIRES: buffer not null; capacity counts the terminator.
void CtlEditGetText(HFrame frame, char16_t *buffer, uint32_t capacity);
uint32_t CtlEditGetLength(HFrame frame);
void CtlEditSetSelection(HFrame frame, uint32_t caret, uint32_t anchor);
// REQUIRES: text not null.
void CtlEditSetText(HFrame frame, const char16_t *text);
// ---------------------------------------------------------------------------
// Auto-complete edit: CtlEditAutoCompleteProc names CtlEditProc as its base,
// so a frame created with it is a text edit that offers candidate texts in
// a drop-down (child 0) and completes the typed text. Message 82 sets the
// candidates; message 83 asks the frame's own procedures for the drop-down's
// metrics (pre-filled with the defaults).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlEditDropOnFocus = 0x4000000;  // the drop-down opens with the focus, even empty
struct CtlEditDropMetrics {
    FrProc rowProc;   // the rows' procedure
    FrProc dropProc;  // the drop-down's procedure, created with a CtlViewChildDesc
    float xOffset, widthAddition, yOffsetAbove, yOffsetBelow, maxHeight;
};
// Message 82's value: texts each ended by 0, count characters in all.
struct CtlEditCandidates {
    const char16_t *texts;
    uint32_t reserved;
    uint32_t count;
};
uintptr_t CtlEditAutoCompleteProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The edit's input-method windows: the reading window (child 2) and the
// candidate window (child 1). Message 70 takes the report; both read their
// strings only inside the units the report counts.
// ---------------------------------------------------------------------------
// The reading window's message 70: up to 20 strings (more count as 20) one
// after another, each terminated.
struct ImeReadingInfo {
    uint32_t rowFlag;  // non-zero: side by side; 0: one per line
    uint32_t count;
    int32_t selected;  // highlighted in a column
    uint32_t reserved;
    const char16_t *strings;
    uint32_t stringUnits;  // units behind strings
};
// The candidate window's message 70: one page of the input method's list.
struct ImeCandInfo {
    uint32_t listFlag;     // 0: a row with page buttons and a page label; else a column with a scroll bar
    uint32_t total;        // candidates in the whole list
    uint32_t firstNumber;  // shown before the page's first item (10 shows as 0)
    int32_t selected;      // index in the whole list, -1 none
    uint32_t pageStart;
    uint32_t pageSize;  // at most 10
    uint32_t onPage;    // at most 10
    uint32_t reserved;
    const char16_t *texts;  // the page's candidates one after another, each terminated
    uint32_t textUnits;     // units behind texts
};
// Message 71, which the candidate window sends to its own procedures before
// it creates, arranges and measures its children; pre-filled with the
// defaults below, which stand when nobody answers.
struct ImeCandParts {
    FrProc nextProc;    // child 0: CtlBtnProc labelled ">"
    FrProc prevProc;    // child 1: CtlBtnProc labelled "<"
    FrProc itemProc;    // children 2 to 11: CtlTextSelectableProc, its number centred
    FrProc scrollProc;  // child 13: CtlScrollProc
    FrProc labelProc;   // child 14: CtlTextProc
    float prevGap;      // 2
    float scrollGap;    // 0
    float labelGap;     // 6
    float rowNumberWidth;     // 16
    float columnMinWidth;     // 60
    float columnNumberWidth;  // 24
};
// Turns the frame system's reports into the windows' message 70 values.
ImeReadingInfo CtlImeReadingInfoFrom(const FrImeReadingMsg *report);
ImeCandInfo CtlImeCandInfoFrom(const FrImeCandidateMsg *report);
uintptr_t CtlImeReadingProc(const FrameMsg *msg, uintptr_t value, void *out);
// The candidate window's choices go to the input method: a pressed item
// selects its candidate and closes the list, the page buttons press Page
// Down and Page Up, the scroll bar selects the first candidate of a page.
uintptr_t CtlImeCandProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// Progress bar: a value (70 read, 72 set, 75 set as a percentage) out of a
// maximum (71 read, 74 set), animated by a rate (73, CtlProgressSetRate) in
// whole steps a tick; 76 sets an encoded label (null clears it), unless a
// number style shows "n%" or "n / m" instead. Notifies 6 when an animation
// stops. Message 78 draws the bar (a stacked proc may answer it); 79 takes
// display flags (bits 0-1 the bar, bit 2 the text).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlProgressPercent = 0x2000;
inline constexpr uint32_t kCtlProgressCount = 0x4000;
// Message 78's record.
struct CtlProgressBarDraw {
    uint32_t layers;  // the layers being drawn
    float local[4];   // left, bottom, right, top
    float visible[4];
    uint32_t value, maximum;
    const char16_t *text;  // null when there is none
};
uintptr_t CtlProgressProc(const FrameMsg *msg, uintptr_t value, void *out);
void CtlProgressSetRate(HFrame frame, float rate);

// ---------------------------------------------------------------------------
// Marked-up text (CtlTextMlInt.h holds the layout engine): an encoded text
// whose decoded form is markup, laid out in runs, with image children and a
// text button per line piece of a link. Messages: 70 decode again (with the
// edit notification on), 71 a link's text, 72 decoded text, 73 encoded text,
// 74 link colour, 75 link text flags, 76 hover colour, 77 text colour, 78
// edit notification, 79 text flags, 81 encoded text, 82 encoded text with
// image file names. Notifications: 6 the links (style 0x4000), 7 a link
// clicked (data: its id), 8 the decoded text to rewrite (out: the array),
// 9 a decoded text arrived (data: the slot).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlTextMlSingleLine = 0x2000;
inline constexpr uint32_t kCtlTextMlReportLinks = 0x4000;  // links go to the parent, not on screen
inline constexpr uint32_t kCtlTextMlLinkClickOnPress = 0x8000;
struct CtlTextMlLink {
    int32_t linkId;
    const char16_t *text;  // owned by the control
};
// Notification 6's data.
struct CtlTextMlLinkList {
    const CtlTextMlLink *links;  // null when there are none
    uint32_t count;
};
// Message 71's value (the buffer is the out pointer).
struct CtlTextMlLinkQuery {
    int32_t linkId;
    uint32_t size;  // characters, the terminator included
};
// Message 82's value: image tags with a value n show the file names[n].
struct CtlTextMlImages {
    const char16_t *text;
    uint32_t count;
    const char16_t *const *names;
};
uintptr_t CtlTextMlProc(const FrameMsg *msg, uintptr_t value, void *out);
void CtlTextMlSetText(HFrame frame, const char16_t *encoded);
// Empty the array, then append the text and its terminator.
void CtlTextMlGetText(HFrame frame, CArray<char16_t> *out);
void CtlTextMlGetRawText(HFrame frame, CArray<char16_t> *out);
// The pieces of a link's text, joined, into buffer (size characters).
void CtlTextMlGetLinkText(HFrame frame, int32_t linkId, char16_t *buffer, uint32_t size);
// Replaces the bullet of list items: with a texture name, a material of it
// and the bullet's art size, view position, placed size and offset; null
// removes the bullet.
void CtlTextMlSetBullet(const char16_t *name, const FrSize *artSize, const FrPoint *viewPos, const FrSize *size,
                        const FrPoint *offset);

// ---------------------------------------------------------------------------
// Slider: an integer value over a range (70 sets it, CtlSliderRange), 71
// sets the value, 72 reads it (out), 73 answers the metrics (out). Drawn as
// element 1 (track, layer 4) and element 2 (thumb, layer 5). Keys Down and
// Right step up, Left and Up step down. Notifications: 6 pressed, 7 the
// value changed (data: the value), 8 released (data: the final value). The
// creation value is a CtlSliderRange, or null for an empty range.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlSliderVertical = 0x2000;  // the value grows upward
struct CtlSliderRange {
    int32_t minimum, maximum;
};
// Message 73's answer; a skin proc above the slider may answer it first.
struct CtlSliderMetrics {
    float trackThickness, thumbHeight, thumbWidth;
};
uintptr_t CtlSliderProc(const FrameMsg *msg, uintptr_t value, void *out);
void CtlSliderSetRange(HFrame frame, int32_t minimum, int32_t maximum);
// REQUIRES: minimum <= value <= maximum.
void CtlSliderSetValue(HFrame frame, int32_t value);
int32_t CtlSliderGetValue(HFrame frame);

// ---------------------------------------------------------------------------
// Message box: an optional icon (child 0), a scrolling marked-up text (child
// 1, a view whose content is a CtlTextMl), an optional check box (child 3)
// and one to three buttons (children 2, 4, 5, 6) chosen by style. A popup
// with a dimming backdrop that groups its controls for the keyboard focus.
// Notifies 6 a link (data: its id), 7 button 2, 8 the check box (data: 1
// checked, 0 not), 9 to 11 buttons 4 to 6; then destroys itself unless
// style 0x100000. Messages: 70 skin query (out: DlgMsgSkin, answered by a
// procedure above the box), 71 check box state (out: word), 72 encoded
// text, 73 label of button 2, 74 check box state without notification, 75
// check box label, 76 to 78 labels of buttons 4 to 6, 79 icon (CtlImgImage).
// The creation value is the encoded text, or 0.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kDlgMsgCheckBox = 0x2000;
inline constexpr uint32_t kDlgMsgButtonsThree = 0x4000;  // with 0x10000: buttons 6 and 4 (and 2 with 0x1000)
inline constexpr uint32_t kDlgMsgButtonsCancel = 0x1000;
inline constexpr uint32_t kDlgMsgButtonsFive = 0x8000;
inline constexpr uint32_t kDlgMsgButtonsMany = 0x10000;
inline constexpr uint32_t kDlgMsgIconCell2 = 0x20000;
inline constexpr uint32_t kDlgMsgIconCell1 = 0x40000;
inline constexpr uint32_t kDlgMsgIconCell0 = 0x80000;
inline constexpr uint32_t kDlgMsgStayOpen = 0x100000;
inline constexpr uint32_t kDlgMsgWide = 0x400000;
// Message 70's answer: procedures pushed on the buttons and on the text
// view; null pushes nothing.
struct DlgMsgSkin {
    FrProc buttonProc;
    FrProc viewProc;
};
uintptr_t DlgMsgProc(const FrameMsg *msg, uintptr_t value, void *out);
// The icons' image list (a second handle is kept until the quit event).
// REQUIRES: list not null.
void DlgMsgSetIcons(HFrameImageList list);

// ---------------------------------------------------------------------------
// Multi-column list: rows of cells drawn into one frame, one cell a column;
// a cell holds an encoded text (decoded in the current language), icons from
// the list's image list, a value, a user value, two colours and a data
// block. It scrolls by whole rows with a scroll bar (child 0), keeps one
// selected row, tracks the pointer cell by cell and may show a header row
// (row 0). Row indices include the header row. The creation value is a
// CtlListCreate or null (one column of width 1.0).
//
// Messages: 70 add a row (one CtlListCellDesc per column), 71 remove every
// row but the header, 72 remove a row (-1 the selected one), 73 mark cells
// dirty (CtlListCellRef), 74 find (CtlListCellDesc; out in its row), 75 hit
// test (CtlListHitTest), 76 read a cell (CtlListCellDesc), 77 row count
// (out u32), 79 first row (out i32), 80 selected row (out i32), 81 and 83 a
// row's point to the parent as codes 10 and 16 (CtlListRowPoint), 82 move a
// row (CtlListMove), 84 image list (HFrameImageList or 0), 85 change a cell
// (CtlListCellDesc), 86 first row, 87 a proc pushed onto the bar, 88 select
// without notification, 89-91 text requests for the selected, selectable and
// unselectable rows (FrTextParams). The list sends itself 78 for its
// metrics (out: CtlListMetrics, zeroed; it does not answer it).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlListHeader = 0x2000;       // row 0 from the creation record's header cells
inline constexpr uint32_t kCtlListBarLow = 0x4000;       // scroll bar on the low-x side
inline constexpr uint32_t kCtlListNoSelection = 0x8000;  // selecting does nothing
inline constexpr uint32_t kCtlListReversed = 0x10000;    // rows from the low-y edge; scrolling runs the other way
inline constexpr uint32_t kCtlListOwnerDrawn = 0x20000;  // the parent draws (9) and measures (11) every cell
inline constexpr uint32_t kCtlListBarAlways = 0x40000;   // the scroll bar is always shown

// Which fields of a CtlListCellDesc count.
enum : uint32_t {
    kCtlListDescData = 0x1,
    kCtlListDescValue = 0x2,
    kCtlListDescImages = 0x4,
    kCtlListDescRow = 0x8,  // adding: the first descriptor's row is the insertion row
    kCtlListDescUser = 0x10,
    kCtlListDescText = 0x20,
    kCtlListDescColors = 0x40,  // the text drawn directly in the first colour (both are kept and read back)
};
// Value bits (the first cell's bit 0 rules the row).
inline constexpr uint32_t kCtlListValueUnselectable = 0x1;
inline constexpr uint32_t kCtlListValueTextOption = 0x2;  // the text is laid out with option 16

// Notification codes to the parent.
enum : uint32_t {
    kCtlListNotifyActivated = 6,     // double press: CtlListActivateEvent
    kCtlListNotifyRemoved = 7,       // data: the row index, before its cells go
    kCtlListNotifyPressed = 8,       // CtlListPressEvent
    kCtlListNotifyDrawCell = 9,      // owner-drawn: CtlListDrawCellEvent
    kCtlListNotifyRowPoint = 10,     // message 81: CtlListRowPoint
    kCtlListNotifyMeasureCell = 11,  // owner-drawn: CtlListMeasureCellEvent
    kCtlListNotifyDragEnd = 12,      // 12-15 for drag messages 36, 37, 38, 40: CtlListPointerEvent
    kCtlListNotifyDragMove = 13,
    kCtlListNotifyDrop = 14,
    kCtlListNotifyDragOver = 15,
    kCtlListNotifyRowPoint2 = 16,  // message 83: CtlListRowPoint
    kCtlListNotifySelection = 17,  // data: the selected row, -1 none
    kCtlListNotifyEnter = 18,      // CtlListCellEvent
    kCtlListNotifyLeave = 19,      // CtlListCellEvent
};

// Adds, finds, reads and changes cells; flags say which fields count.
// Reading writes the text, image indices and data into the caller's
// buffers that text, images and data point to.
struct CtlListCellDesc {
    uint32_t flags;
    uint32_t dataSize;
    const void *data;
    uint32_t value;
    uint32_t imageCount;
    const uint32_t *images;
    int32_t row;     // adding: the insertion row (flag 8); find: out; read: -1 the selected row, out -1 none
    int32_t column;  // read, change and find
    uint32_t userValue;
    uint32_t textCapacity;  // read: characters of the caller's buffer
    const char16_t *text;
    uint32_t colors[2];
};
// Message 9's value: column count - 1 width fractions (the last column takes
// the rest of 1.0) and, with style 0x2000, one header descriptor a column.
struct CtlListCreate {
    uint32_t columnCount;
    const float *widths;
    const CtlListCellDesc *header;
};
// Message 78's answer; all zero unless a proc above the list answers.
struct CtlListMetrics {
    FrProc barProc;  // pushed onto the scroll bar on message 10
    float lowXMargin, lowYMargin, highXMargin, highYMargin;
    float rowGap;
    float columnGap;
};
struct CtlListCellRef {  // message 73
    int32_t row, column;
};
struct CtlListHitTest {  // message 75; -1, -1 outside
    float x, y;
    int32_t row, column;
};
struct CtlListMove {  // message 82
    int32_t from, to;
};
// Messages 81 and 83 and notifications 10 and 16: the point in the
// parent's coordinates (the list's for 81 and 83).
struct CtlListRowPoint {
    int32_t row;
    uint32_t unused;
    float x, y;
};
struct CtlListActivateEvent {  // code 6; the point in the parent's coordinates
    int32_t row, column;
    float x, y;
};
struct CtlListCellEvent {  // codes 18 and 19
    int32_t row, column;
    uint32_t userValue;
    float x, y;          // in the parent's coordinates
    float cellX, cellY;  // from the cell's origin
};
struct CtlListPressEvent {  // code 8
    CtlListCellEvent cell;
    float width, height;  // of the cell
    uint32_t captured;
    uint32_t modifiers;
};
struct CtlListPointerEvent {  // codes 12 to 15
    int32_t row;              // -1 outside the rows
    uint32_t userValue;
    float x, y;
    float cellX, cellY;  // from the row's first cell
    const FrDragMsg *drag;
};
struct CtlListDrawCellEvent {  // code 9
    int32_t row, column;
    float rect[4];
    CArray<HGrModel> *models;
    uint32_t textOptions;
};
struct CtlListMeasureCellEvent {  // code 11
    int32_t row, column;
    FrSize available;
    FrSize *out;
};

struct CtlListCell;

// The list object, in the proc's data word from message 9 to 11.
class CCtlList {
public:
    explicit CCtlList(HFrame listFrame);
    CCtlList(const CCtlList &) = delete;
    CCtlList &operator=(const CCtlList &) = delete;
    // rect: left, bottom, right, top; options: the text layout options.
    virtual void DrawCell(const FrPoint &pos, int32_t column, int32_t row, const float *rect, uint32_t options,
                          CArray<HGrModel> *models);
    virtual void MeasureCell(FrSize *out, int32_t column, int32_t row, const FrSize &available);
    virtual ~CCtlList();

    FrSize size{};
    FrSize area{};
    HFrameImageList imageList{};
    int32_t page = 1;
    int32_t firstRow = 0;
    CArray<CArray<CtlListCell *> *> rows{16};
    float barSpace = 0.0f;
    int32_t selectedRow = -1;
    int32_t hoverColumn = -1, hoverRow = -1;
    int32_t visibleRows = 0;
    CArray<float> columnWidths{64};
    HFrame frame = 0;
    FrPoint lastPointer{};  // of the last pointer move, for the leave code when the pointer goes
    // Only the rows modelsFrom .. modelsTo - 1 (and the header) may hold
    // models: those of the last draw, or every row after rows moved.
    int32_t modelsFrom = 0, modelsTo = 0x7FFFFFFF;
};

// Style 0x20000: the parent draws and measures the cells.
class CCtlListOwnerDraw : public CCtlList {
public:
    using CCtlList::CCtlList;
    void DrawCell(const FrPoint &pos, int32_t column, int32_t row, const float *rect, uint32_t options,
                  CArray<HGrModel> *models) override;
    void MeasureCell(FrSize *out, int32_t column, int32_t row, const FrSize &available) override;
};

uintptr_t CtlListProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// Tabbed pages: pages (children with the page id, 0 and up) and their tab
// buttons (child id = the complement of the page id), one page shown at a
// time. Messages: 70 add a page (CtlPageAdd; out: the page frame), 71 and
// 72 disable and enable a page's tab, 73 current page id (out, -1 none), 74
// page frame of a page id (out), 75 page id of a tab id (out), 76 whether a
// page's tab is enabled (out), 77 show a page without notification, 78 the
// metrics the control asks its own stack for (out: CtlPageMetrics; value 1
// while the tab row is hidden). Notifications: 6 the user chose a page
// (data: page id), 7 a page notified (data: CtlPageNotice *).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlPageHideLoneTab = 0x2000;  // no tab row while fewer than two tabs
inline constexpr uint32_t kCtlPageFitHeight = 0x8000;    // desired height: the current page's
inline constexpr uint32_t kCtlPageFitWidth = 0x10000;    // desired width: the current page's
inline constexpr uint32_t kCtlPageWrapTabs = 0x20000;    // tabs wrap into rows instead of narrowing
struct CtlPageAdd {
    uintptr_t tabParam;  // the tab button's creation value (its encoded label)
    uint32_t pageStyle;
    int32_t pageId;  // 0 and up
    FrProc pageProc;
    uintptr_t pageParam;
};
// Message 78's answer, zero-filled before asking.
struct CtlPageMetrics {
    FrProc pageArt, tabArt;  // pushed on every page and tab (null: an empty level)
    float leftMargin, tabGap, spacing, tabHeight, minTabWidth;
};
// Notification 7's data.
struct CtlPageNotice {
    int32_t pageId;
    uint32_t code;
    uintptr_t data;
};
uintptr_t CtlPageProc(const FrameMsg *msg, uintptr_t value, void *out);
HFrame CtlPageAddPage(HFrame frame, const CtlPageAdd *add);
// REQUIRES: tabId < 0.
int32_t CtlPageTabToPage(HFrame frame, int32_t tabId);

// ---------------------------------------------------------------------------
// Drop-down list: shows its selected item's text and, opened, a list of all
// items (child 0, a CtlList popup) below it, or above it where the screen
// ends. Items are encoded texts, each with a value; the creation value is
// null or encoded texts one after another, each ended by 0, the whole ended
// by an empty text (value 0, not marked). Messages: 70 and 71 add an item
// (CtlDropListItem; 71 marks it), 72 remove all, 73 close, 74 item count
// and 76 selected index (value: address of the answer word), 77 an item's
// decoded text (CtlDropListTextRequest), 78 an item's value (value: index;
// out: u32), 79 open (with style 0x1000 also the focus and the first claim
// on typed characters), 80 the open list's height limit (value: const float
// *), 81 select without notification (-1: the last item), 82 sort proc, 83
// set a value (CtlDropListValue), 84 text drawing (FrTextParams). The drop
// list asks its own stack 75 for the open list (CtlDropListOpen) and 84 to
// draw its text. Notifications: 6 the user changed the selection (data: the
// index), 7 the open list closed, 8 the user opened the list. Style 0x1000
// (focusable) adds typed search while open; style 0x2000 draws the open
// list's rows with text option 16.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlDropListRowOption = 0x2000;
inline constexpr uint32_t kCtlDropNotifySelected = 6;
inline constexpr uint32_t kCtlDropNotifyClosed = 7;
inline constexpr uint32_t kCtlDropNotifyOpened = 8;
// Non-zero when item a (decoded text, value) belongs after item b.
using CtlDropListSortProc = uint32_t (*)(const char16_t *a, uint32_t valueA, const char16_t *b, uint32_t valueB);
struct CtlDropListItem {  // messages 70 and 71
    const char16_t *text;  // encoded
    uint32_t value;
};
struct CtlDropListTextRequest {  // message 77
    uint32_t index;
    uint32_t maximum;  // characters of the buffer, the terminator included
    char16_t *buffer;
};
struct CtlDropListValue {  // message 83
    int32_t index;  // -1: the last item
    uint32_t value;
};
// Message 75's answer, zero-filled before asking: the open list's proc (null:
// a CtlList on a black background) and its placement against the drop list.
struct CtlDropListOpen {
    FrProc proc;
    float xOffset, widthAddition, yOffsetBelow, yOffsetAbove;
};
uintptr_t CtlDropListProc(const FrameMsg *msg, uintptr_t value, void *out);
// REQUIRES: text not null.
void CtlDropListAddItem(HFrame frame, const char16_t *text, uint32_t value);
void CtlDropListAddMarkedItem(HFrame frame, const char16_t *text, uint32_t value);
// REQUIRES: index below the item count; buffer holds maximum characters.
void CtlDropListGetItemText(HFrame frame, uint32_t index, uint32_t maximum, char16_t *buffer);
uint32_t CtlDropListGetItemValue(HFrame frame, uint32_t index);
void CtlDropListSetMaxHeight(HFrame frame, float height);
void CtlDropListSetItemValue(HFrame frame, int32_t index, uint32_t value);
// REQUIRES: frame not 0.
uint32_t CtlDropListIsOpen(HFrame frame);
