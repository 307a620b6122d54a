// The product's look: skins stacked on the frame system's dialogs and
// controls.
//
// A skin is a frame procedure above a control (or pushed onto a dialog's
// frame) that draws the control's parts with the product's art, answers
// the size and inset queries and passes everything else on. It keeps no
// object per frame: its state is the flags word and the data word of its
// own procedure entry, and the control's state beneath it. Art shared by
// every frame of a skin (image lists) is made when the skin is first used
// (class message 5) and released when its last frame goes (class message
// 6). Art is named by archive file ids.
//
// Rectangles are {left, bottom, right, top} with y growing upward. A
// skin's "outer rectangle" is the frame's rectangle in its own client
// coordinates: the client area grown by the insets the frame answers.
//
// Thread rules: the frame system's thread only; no locks. Misuse asserts.
#pragma once

#include <cstdint>

#include "Engine/Controls/CtlApi.h"

// ---------------------------------------------------------------------------
// Dialog frame: UiCtlDlgProc pushed onto a dialog's frame after its own
// procedures, flags in the entry's flags word (FrPushProc, FrSetProcFlags).
// ---------------------------------------------------------------------------
enum UiDlgFlags : uint32_t {
    UI_DLG_CLOSE = 0x01,            // close box at the top-right; Escape closes
    UI_DLG_NO_ESCAPE = 0x02,        // Escape never closes
    UI_DLG_NO_PLACE_NOTIFY = 0x04,  // no UI_MSG_DIALOG_PLACED after a move or resize
    UI_DLG_RESIZE_H = 0x08,         // grip: the width follows (implies a caption)
    UI_DLG_RESIZE_V = 0x10,         // grip: the height follows (implies a caption)
    UI_DLG_THIN = 0x20,             // thin border
    UI_DLG_CAPTION = 0x40,          // caption band with the title; dragging it moves
    UI_DLG_TRANSLUCENT = 0x80,      // caption-less only: background at alpha 80
};

// The skins' own control messages. The tint: the value points to an ARGB
// colour kept in the entry's data word; a non-zero alpha tints the dialog
// or tip, an equal colour changes nothing.
enum UiCtlSkinMsg : uint32_t {
    UI_DLG_MSG_SET_TINT = 0x7FFFFFFF,
};
VD_UI_PAYLOAD(UI_DLG_MSG_SET_TINT, const uint32_t *)

// Sees every message of the dialog first. Answers the non-client insets
// and hit test, draws the border, caption, tint and close box, closes on
// Escape (unless flag preference 69 says Escape never closes dialogs) and
// broadcasts UI_MSG_DIALOG_PLACED when the user ended a move or resize.
uintptr_t UiCtlDlgProc(const FrameMsg *msg, uintptr_t value, void *out);
// The title (and "  [key]" when the key text is not empty) into the caption
// band of the outer rectangle, on content layer 3. During the frame's draw.
void UiCtlDlgDrawCaption(HFrame frame, uint32_t flags, const FrRectF &outer);
// Escape (key 9, no modifiers) as the dialog's hotkey when it has a close
// box, allows Escape, and flag preference 69 is clear; else not.
void UiCtlDlgUpdateEscapeKey(HFrame frame, uint32_t hasClose, uint32_t escapeAllowed);
// Sends UI_DLG_MSG_SET_TINT.
void UiCtlSetTint(HFrame frame, uint32_t color);

// The frame system's message box with the product's buttons and text view:
// a frame created with it stacks DlgMsgProc beneath.
uintptr_t UiCtlMsgBoxProc(const FrameMsg *msg, uintptr_t value, void *out);
// The scrolling view (CtlViewProc beneath) with the product's scroll bars.
uintptr_t UiCtlViewProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// Buttons: UiCtlBtnProc over CtlBtnProc (style 0x20000 a framed push
// button, 0x8000 a check box), UiCtlBtnFlatProc over UiCtlBtnProc.
// ---------------------------------------------------------------------------
enum UiBtnFlags : uint32_t {
    kUiBtnAlternate = 0x01,    // the other textures and insets
    kUiBtnMinWidth100 = 0x02,  // measured at least 100 wide
    kUiBtnMinWidth120 = 0x04,  // else at least 120 wide
};
uintptr_t UiCtlBtnProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlBtnFlatProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// Tool tips and tip panels; title banners (over CtlTextProc); panels.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kUiTipClose = 0x01;  // a close box at the top-right
uintptr_t UiCtlTipProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlTitleProc(const FrameMsg *msg, uintptr_t value, void *out);
enum UiPanelFlags : uint32_t {
    kUiPanelOverlay = 0x01,  // drawn on layer 9 when the request asks for it; insets the control's
    kUiPanelA = 0x02,
    kUiPanelB = 0x04,
    kUiPanelInset = 0x08,
    kUiPanelC = 0x10,
    kUiPanelFaded = 0x20,  // white at alpha 128
};
uintptr_t UiCtlPanelProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// Text entry and choices: the edit box, the scroll bar, lists, selectable
// rows, drop lists, tabbed pages and the input method's windows. Each names
// the controls' proc of its kind as its base, so that a frame created with
// it is that control in the product's look.
// ---------------------------------------------------------------------------
// Windows create edit boxes with UiCtlEditProc (CtlEditProc beneath); it
// pushes UiCtlEditBoxProc, the look: the background by focus and
// read-only state, the caret, the selection, the input method's state icon,
// the text, the Caps Lock warning's tip and the input method's windows.
uintptr_t UiCtlEditProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlEditBoxProc(const FrameMsg *msg, uintptr_t value, void *out);
// The state icon's cell for the input layer's language and conversion
// values (EvtGetImeLanguageKind, EvtGetImeStatus): kUiImeIconNone while the
// language shows no icon (0, or 5 while an edit takes the input method),
// kUiImeIconUnknown for values the icon list has no cell for.
enum : int32_t { kUiImeIconNone = -1, kUiImeIconUnknown = -2 };
int32_t UiCtlEditImeCell(uint32_t language, uint32_t conversion);

// The scroll bar (CtlScrollProc); style 0x2000 (horizontal) has art of its
// own. Lists, views, edits and the candidate window push it on their bars.
uintptr_t UiCtlScrollProc(const FrameMsg *msg, uintptr_t value, void *out);
// The multi-column list (CtlListProc): its bar, margins, row texts and
// the selected row's border.
uintptr_t UiCtlListProc(const FrameMsg *msg, uintptr_t value, void *out);
// The selectable text row (CtlTextSelectableProc).
uintptr_t UiCtlSelectableProc(const FrameMsg *msg, uintptr_t value, void *out);
// The drop-down list (CtlDropListProc) and its open list (UiCtlListProc).
uintptr_t UiCtlDropListProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlDropOpenListProc(const FrameMsg *msg, uintptr_t value, void *out);
// Tabbed pages (CtlPageProc); the page control pushes the frame proc on
// its pages and the tab proc on their tab buttons.
uintptr_t UiCtlPageProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlPageFrameProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlPageTabProc(const FrameMsg *msg, uintptr_t value, void *out);
// The input method's reading and candidate windows (CtlImeReadingProc,
// CtlImeCandProc) on the product's panel, and the candidate window's parts:
// the page buttons, the rows, the page label.
uintptr_t UiCtlImeReadingProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlImeCandProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlImeCandNextProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlImeCandPrevProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlImeCandRowProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiCtlImeCandIndexProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// Small controls: the hide-UI check button and the hover fade (window
// classes), the web link, the expand button and the hint panel (skins).
// ---------------------------------------------------------------------------
// The hide-UI check button over UiCtlBtnProc: checked, it hides the whole
// interface and the cursor after 1 s without input and a 10 s countdown on
// its label; a key, mouse button or mouse movement brings them back and
// starts over. One lives at a time: a new one destroys the previous one's
// frame. Message 71 (value 1 or 0) sets the check without a notification.
uintptr_t UiCtlHideUiProc(const FrameMsg *msg, uintptr_t value, void *out);
// Pushed onto a panel: alpha 0.7, faded to 1.0 over 0.2 s while the mouse is
// over the panel or one of its children, and back when it leaves.
uintptr_t UiCtlHoverFadeProc(const FrameMsg *msg, uintptr_t value, void *out);

// The web link over CtlTextBtnProc: the creation value is a link index
// 0..25; a click opens its page. Message 81 (value: an index) shows
// another link.
inline constexpr uint32_t kUiUrlLinkCount = 26;
enum UiUrlMsg : uint32_t { kUiUrlMsgSetLink = 81 };
uintptr_t UiCtlUrlProc(const FrameMsg *msg, uintptr_t value, void *out);
void UiCtlUrlSetLink(HFrame frame, uint32_t index);
// A link's web page id and text id. REQUIRES: index < 26.
uint32_t UiCtlUrlPage(uint32_t index);
uint32_t UiCtlUrlText(uint32_t index);

// The expand button over UiCtlBtnProc: a check button that toggles itself,
// drawn from four 16 x 16 cells.
uintptr_t UiCtlBtnExpandProc(const FrameMsg *msg, uintptr_t value, void *out);
// (checked ? 2 : 0) + (under the mouse ? 1 : 0).
uint32_t UiCtlBtnExpandCell(uint32_t checked, uint32_t hover);

// The hint panel: a background of three looks and an optional close box
// (non-client code 2).
enum UiHintFlags : uint32_t {
    kUiHintClose = 0x01,
    kUiHintLookA = 0x02,
    kUiHintLookB = 0x04,  // without kUiHintLookA
};
uintptr_t UiCtlHintProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// Timed message boxes over UiCtlMsgBoxProc, dressed with UiCtlDlgProc.
// ---------------------------------------------------------------------------
// The network wait: FrCreate(parent, style, id, DlgNetCancelProc, 0, name).
// Hidden for its first 3 s, then shown with the focus; its one button
// reaches the parent as code 7 and the box stays until its creator
// destroys it.
uintptr_t DlgNetCancelProc(const FrameMsg *msg, uintptr_t value, void *out);
// The countdown: FrCreate(parent, style, id, DlgTimeoutProc, encoded text,
// name), UiCtlDlgProc pushed, the button labels set, then FrSetTimer(box,
// seconds, 0). Each second the text shows the seconds left (text 1416); at
// 0 the parent hears code 9 and the box is destroyed. A late timer takes
// the seconds that passed at once.
uintptr_t DlgTimeoutProc(const FrameMsg *msg, uintptr_t value, void *out);

// A translucent material of one colour (0xAARRGGBB) for an image control or
// a quad; the caller closes it.
HGrMaterial UiSkinColorMaterial(uint32_t color);
