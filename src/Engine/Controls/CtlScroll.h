// The scroll bar and the scrolling view.
//
// A scroll bar keeps an integer position inside an integer range with a page
// size and draws two arrows, a track and a thumb. It never moves by itself:
// presses, drags, keys, repeats and glides only ask its parent for a step
// (codes 6 to 9) or a position (code 10), and the parent answers with a
// glide (message 75) or a position (message 78).
//
// A scrolling view holds one content frame inside a clip frame, adds a bar
// for each enabled direction in which the content does not fit, shifts the
// content by the bars' positions and turns bar requests and the wheel into
// glides.
//
// Thread rules: the frame system's thread only; no locks. Misuse asserts.
#pragma once

#include <cstdint>

#include "Engine/Controls/CtlApi.h"

// ---------------------------------------------------------------------------
// Scroll bar
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlScrollHorizontal = 0x2000;  // else vertical
inline constexpr uint32_t kCtlScrollReversed = 0x4000;    // position grows the other way
inline constexpr uint32_t kCtlScrollArrowsOnly = 0x8000;  // no track, no thumb, not stretched
// Requests a bar sends its parent.
enum : uint32_t {
    kCtlScrollStepForward = 6,
    kCtlScrollStepBack = 7,
    kCtlScrollPageForward = 8,
    kCtlScrollPageBack = 9,
    kCtlScrollSetPosition = 10,  // data: the wanted position, already clamped
};
// The parts a press can hit (message 71's answer).
enum : uint32_t {
    kCtlScrollPartNone = 0,
    kCtlScrollPartForwardArrow = 1,
    kCtlScrollPartBackArrow = 2,
    kCtlScrollPartPageForward = 3,
    kCtlScrollPartPageBack = 4,
    kCtlScrollPartThumb = 5,
};
// A bar's state; all zero when the bar does not exist.
struct CtlScrollInfo {
    uint32_t page;
    int32_t minimum, maximum;
    int32_t position;
};
// Message 79's value and CtlScrollGetRange's answer; inclusive.
struct CtlScrollRange {
    int32_t minimum, maximum;
};
// Message 76's value: the half-open span first .. end.
struct CtlScrollSpan {
    int32_t first, end;
};
// Message 70, sent by the bar to its own procedure stack: a procedure above
// the bar fills it; 0 keeps the default (thickness 12, square arrows).
struct CtlScrollMetrics {
    float thickness, arrowLength;
};

uintptr_t CtlScrollProc(const FrameMsg *msg, uintptr_t value, void *out);
CtlScrollRange CtlScrollGetRange(HFrame bar);
// 1 when the page is smaller than the count of the range.
uint32_t CtlScrollIsScrollable(HFrame bar);

// ---------------------------------------------------------------------------
// Scrolling view
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlViewHScrollLow = 0x8000;    // horizontal bar at the low-y side
inline constexpr uint32_t kCtlViewHScrollHigh = 0x40000;  // horizontal bar at the high-y side
inline constexpr uint32_t kCtlViewVScrollLow = 0x10000;   // vertical bar at the low-x side
inline constexpr uint32_t kCtlViewVScrollHigh = 0x20000;  // vertical bar at the high-x side
inline constexpr uint32_t kCtlViewKeepBars = 0x80000;     // bars even when the content fits
inline constexpr uint32_t kCtlViewAlignRight = 0x4000;    // narrow content at the clip's high-x edge
inline constexpr uint32_t kCtlViewAlignBottom = 0x2000;   // low content at the clip's low-y edge
// The notification a view sends when an arrange pass changed the content's
// size; data: CtlViewSizeChange.
inline constexpr uint32_t kCtlViewNotifySize = 0x7fffffff;
// Child ids.
enum : uint32_t { kCtlViewClip = 0, kCtlViewFooter = 1, kCtlViewHBar = 2, kCtlViewVBar = 3 };

// The view's record, in its procedure's data word.
struct CtlViewData {
    int32_t step;  // glide of one arrow click or wheel notch
    HFrame frame;
    uint32_t showBars;  // FrShow's value for the bars
    // The size the last arrange pass gave the content: placements take
    // effect only in the layout pass, so the laid-out size may be stale
    // while a pass that created a bar queues the next one.
    FrSize contentSize;
};
// A content or footer frame to create.
struct CtlViewChildDesc {
    uint32_t style;
    FrProc proc;
    uintptr_t value;
};
struct CtlViewSizeChange {
    FrSize oldSize;
    CtlScrollInfo oldH, oldV;
    FrSize newSize;
    CtlScrollInfo newH, newV;
};

// The creation value is a CtlViewChildDesc for the content, or 0.
uintptr_t CtlViewProc(const FrameMsg *msg, uintptr_t value, void *out);
// The clip frame's only procedure: passes control notifications up.
uintptr_t CtlViewClipProc(const FrameMsg *msg, uintptr_t value, void *out);
// The view's procedure stack is asked for a skin procedure for its bars
// (out: an FrProc, null for none) with this message.
inline constexpr uint32_t kCtlViewMsgSkinProc = 0x7ffffffd;

HFrame CtlViewGetContent(HFrame view);
HFrame CtlViewGetFooter(HFrame view);
void CtlViewGetScrollInfo(HFrame view, CtlScrollInfo *out);
void CtlViewGetHScrollInfo(HFrame view, CtlScrollInfo *out);
void CtlViewCreateContent(HFrame view, uint32_t style, FrProc proc, uintptr_t value);
void CtlViewCreateFooter(HFrame view, uint32_t style, FrProc proc, uintptr_t value);
void CtlViewSetScrollPos(HFrame view, int32_t position);
void CtlViewSetHScrollPos(HFrame view, int32_t position);
void CtlViewSetStep(HFrame view, int32_t step);
void CtlViewShowBars(HFrame view, uint32_t show);
void CtlViewShowFooter(HFrame view, uint32_t show);
// rect: {low x, low y, high x, high y} in content coordinates.
void CtlViewEnsureVisible(HFrame view, const FrRectF *rect);
