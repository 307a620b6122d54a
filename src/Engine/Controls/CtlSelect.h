// Selectable rows: the selectable text item, the list whose rows are whole
// child frames (with its single selection), and the frame that carries a
// dragged 3D model under the pointer.
//
// An item never selects or deselects itself: it asks its parent (codes 7
// and 6) and the parent answers with messages 71 (select) and 70
// (deselect). The list of child frames is such a parent when its selecting
// procedure is stacked on it.
//
// Thread rules: the frame system's thread only; no locks. Misuse asserts.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/FrApi.h"

// ---------------------------------------------------------------------------
// Selectable text. The creation value is an encoded text or null.
// Messages: 70 deselect, 71 select, 72 number (out: CtlTextSelectableNumber),
// 73 selectable (out u32), 74 selected (out u32), 75 shown text (out: the
// array, replaced), 76 number (value: CtlTextSelectableNumber *), 77
// selectable, 78 encoded text, 79 literal text, 80 and 81 the text and number
// requests (FrTextParams), 82 the background request (FrDrawParams).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlSelActivateOnRelease = 0x2000;  // code 8 on release over the item, not on press
inline constexpr uint32_t kCtlSelSingleLine = 0x4000;         // one line; a line high even without a text
inline constexpr uint32_t kCtlSelSelectOnHover = 0x8000;      // code 7 as the pointer comes over it
// Notification codes.
inline constexpr uint32_t kCtlSelNotifyLost = 6;       // unselectable or disabled while selected
inline constexpr uint32_t kCtlSelNotifyWanted = 7;     // asks to be selected
inline constexpr uint32_t kCtlSelNotifyActivated = 8;  // data: the mouse message record
inline constexpr uint32_t kCtlSelNotifyDecoded = 9;    // data: the slot
// The background colours (ARGB): selected with and without the pointer
// over it, and not selected with it; not selected without it draws none.
inline constexpr uint32_t kCtlSelColorSelectedOver = 0xFF969696;
inline constexpr uint32_t kCtlSelColorSelected = 0xFF808080;
inline constexpr uint32_t kCtlSelColorOver = 0xFF404040;

struct CtlTextSelectableNumber {
    int32_t number;  // -1: none
    float width;     // of the number's column
};

uintptr_t CtlTextSelectableProc(const FrameMsg *msg, uintptr_t value, void *out);
// 0 also when the frame does not answer.
uint32_t CtlTextSelectableIsSelectable(HFrame frame);
// The shown text and its terminator; a lone terminator while the text is
// not decoded or when the frame does not answer.
void CtlTextSelectableGetText(HFrame frame, CArray<char16_t> *out);
void CtlTextSelectableSetNumber(HFrame frame, int32_t number, float width);
// A row order for lists of child frames: 1 when a's shown text sorts after
// b's by StrCompareNumeric.
uint32_t CtlTextSelectableCompare(HFrame a, HFrame b);

// ---------------------------------------------------------------------------
// Drag model: the frame that follows the pointer while a model is dragged
// (FrCursorFrameCreate). Hit tests pass through it. The creation value and
// message 70's value point to an HGrModel word (null or a null handle: no
// model); the frame keeps its own handle.
// ---------------------------------------------------------------------------
uintptr_t CtlDragModelProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// List of child frames: rows are child frames (addressed by child id) in
// sibling order, stacked from the top at the list's width. CtlFrameListProc
// is a base procedure; CtlFrameListSelProc stacked on it (it names it as
// its base) adds one selection. Rows' notifications of code 6 and up reach
// the list's parent as code 6 with a CtlFrameListNotify *.
// Selection codes to the parent: 7 cleared, 8 selected (data: the row id).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlListHiddenRowsCount = 0x2000;  // hidden rows are arranged and measured
inline constexpr uint32_t kCtlListWidestRow = 0x4000;        // desired width: the widest row
inline constexpr uint32_t kCtlListSelMoves = 0x8000;         // a lost selection moves to a neighbour
inline constexpr uint32_t kCtlListSelFirst = 0x10000;        // the first row added is selected
inline constexpr uint32_t kCtlListNotifyCleared = 7;
inline constexpr uint32_t kCtlListNotifySelected = 8;

// Rows relative to a row (messages 73 and 74) and moves (message 79).
enum : uint32_t { kCtlRowNext = 0, kCtlRowPrevious = 1, kCtlRowFirst = 2, kCtlRowLast = 3 };
enum : uint32_t { kCtlRowMoveAfter = 0, kCtlRowMoveBefore = 1, kCtlRowMoveStart = 2, kCtlRowMoveEnd = 3 };

// The caller's procs (messages 82, 83, 84): arrange and measure get the
// rows that count, in list order; compare answers non-zero when x belongs
// after y.
using CtlFrameListArrangeProc = void (*)(HFrame list, const CArray<HFrame> *rows, const FrArrangedMsg *arranged);
using CtlFrameListMeasureProc = void (*)(HFrame list, const CArray<HFrame> *rows, const FrMeasureRecord *measure);
using CtlFrameListCompareProc = uint32_t (*)(HFrame x, HFrame y);

struct CtlFrameListRow {  // message 71; out: HFrame
    uint32_t style;
    uint32_t childId;
    FrProc proc;
    uintptr_t param;
};
struct CtlFrameListRelative {  // messages 73 and 74
    uint32_t mode;
    uint32_t rowId;
    HFrame *outRow;   // may be null; 0 when there is none
    uint32_t *outId;  // may be null; 0 when there is none
};
struct CtlFrameListMove {  // message 79
    uint32_t rowId;
    uint32_t mode;
    uint32_t otherId;
};
struct CtlFrameListShow {  // message 85
    uint32_t rowId;
    uint32_t show;
};
struct CtlFrameListSelection {  // message 87's answer
    uint32_t selected;
    uint32_t rowId;
};
// A row's notification as the list's parent receives it (code 6's data).
struct CtlFrameListNotify {
    HFrame sender;
    uint32_t childId;
    uint32_t code;
    uintptr_t data;
    void *out;
};

uintptr_t CtlFrameListProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t CtlFrameListSelProc(const FrameMsg *msg, uintptr_t value, void *out);
// The new row; a list with a compare proc puts it in its sorted place.
HFrame CtlFrameListAddRow(HFrame list, uint32_t style, uint32_t childId, FrProc proc, uintptr_t param);
void CtlFrameListGetRowRelative(HFrame list, uint32_t mode, uint32_t rowId, HFrame *outRow, uint32_t *outId);
// Only rows whose own hidden flag is clear count.
void CtlFrameListGetShownRowRelative(HFrame list, uint32_t mode, uint32_t rowId, HFrame *outRow, uint32_t *outId);
// {x0, y0, x1, y1} in root coordinates; zeros when the list does not answer.
void CtlFrameListGetRowRect(HFrame list, uint32_t rowId, float *rect);
void CtlFrameListMoveRow(HFrame list, uint32_t rowId, uint32_t mode, uint32_t otherId);
void CtlFrameListShowRow(HFrame list, uint32_t rowId, uint32_t show);
// 1 when a row is selected; its id goes to *rowId (0 without one).
uint32_t CtlFrameListGetSelection(HFrame list, uint32_t *rowId);
