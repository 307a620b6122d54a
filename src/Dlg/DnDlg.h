// The dialog kit: dialog windows of the OS layer (OsWindow)
// that keep a list of software-drawn controls, draw them into the window's
// canvas and handle focus, hover and clicks. The splash, the install prompt,
// the repair and disc windows, the error box and the alerts are built from
// it. No UI frame system is involved: these windows exist before it does.
//
// Colours are 32-bit words whose bytes are blue, green, red, alpha
// (0xAARRGGBB); every primitive blends p = (p x (255 - a) + c x a + 128) / 255
// per channel.
//
// Thread rules: a dialog is created, pumped and destroyed on one thread.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Base/os/OsWindow.h"
#include "Base/rtl/Array.h"

// Control flags.
inline constexpr uint32_t kDnCtlPressable = 0x01;
inline constexpr uint32_t kDnCtlDefaultCandidate = 0x04;
inline constexpr uint32_t kDnCtlHoverable = 0x08;
inline constexpr uint32_t kDnCtlTabStop = 0x10;
inline constexpr uint32_t kDnCtlDefault = 0x20;
inline constexpr uint32_t kDnCtlPressed = 0x40;
inline constexpr uint32_t kDnCtlFocus = 0x80;
inline constexpr uint32_t kDnCtlHovered = 0x100;

// Font flags of text drawing.
inline constexpr uint32_t kDnFontCenter = 0x01;
inline constexpr uint32_t kDnFontRight = 0x02;
inline constexpr uint32_t kDnFontVCenter = 0x04;
inline constexpr uint32_t kDnFontBottom = 0x08;
inline constexpr uint32_t kDnFontWrap = 0x10;
inline constexpr uint32_t kDnFontBold = 0x20;
inline constexpr uint32_t kDnFontUnderline = 0x40;  // wins over bold
inline constexpr uint32_t kDnFontMedium = 0x80;     // -18
inline constexpr uint32_t kDnFontLarge = 0x100;     // -22, wins over medium

// Dialog styles.
inline constexpr uint32_t kDnDlgStyleCaption = 0;  // caption and minimise box
inline constexpr uint32_t kDnDlgStyleClose = 1;    // also a close box

// Hover time before a hovered control takes the focus.
inline constexpr uint32_t kDnHoverMs = 500;

// The built-in pictures.
enum DnPictureId : uint32_t {
    kDnPictureLogo = 0,      // 460 x 136
    kDnPictureLogoTall = 1,  // 512 x 360, the logo of Traditional Chinese systems
    kDnPictureEmblem = 2,    // 80 x 64
    kDnPictureFolder = 3,    // 16 x 16
    kDnPictureBand = 4,      // 512 x 84
    kDnPictureCount = 5,
};

// A picture decoded once: width x height pixels, 4 bytes each (blue, green,
// red, and 0 for a transparent pixel, else 255).
struct DnPicture {
    uint32_t width;
    uint32_t height;
    const uint8_t *pixels;
};
// The picture (the logo picks its Traditional Chinese form by code page and
// language). Null only when its data is corrupt.
const DnPicture *DnPictureGet(DnPictureId id);
// DXT1 (BC1) blocks, row by row, into 4-byte pixels as above.
// REQUIRES: width and height multiples of 4; blocks holds width x height / 2
// bytes.
void DnDxt1Decode(const uint8_t *blocks, uint32_t width, uint32_t height, uint8_t *out);

class DnDlg;

// Control kinds.
enum class DnCtlKind : uint32_t {
    kButton,
    kFill,
    kFrame,
    kShimmer,
    kPicture,
    kShadedPicture,
    kBackground,
    kProgressBar,
    kPercentBar,
    kLabel,
    kLink,
};

// The canvas of one paint.
struct DnCanvas {
    uint8_t *pixels;  // 3 bytes a pixel: blue, green, red; rows top-down
    uint32_t width;
    uint32_t height;
};

class DnCtl {
public:
    DnCtl(DnCtlKind kind, uint32_t id, uint32_t flags, PlatRect rect);
    virtual ~DnCtl();
    virtual void Draw(DnDlg &dialog, const DnCanvas &canvas);

    DnCtlKind kind;
    uint8_t *data = nullptr;  // text with its terminator, or binary data
    uint32_t size = 0;
    uint32_t flags;
    uint32_t id;
    int32_t left, top, right, bottom, width, height;
    uint32_t values[3] = {};
    // Alert twins: the link is always underlined and draws a dotted focus
    // rectangle around its text.
    bool alertStyle = false;

    DnCtl(const DnCtl &) = delete;
    DnCtl &operator=(const DnCtl &) = delete;
};

// Controls (owned by the dialog they are added to). Colours as above.
DnCtl *DnCtlButton(uint32_t id, PlatRect rect, uint32_t face, uint32_t textColour, uint32_t fontFlags, const char *text);
DnCtl *DnCtlFill(PlatRect rect, uint32_t colour);
DnCtl *DnCtlFrame(PlatRect rect, uint32_t colour);
DnCtl *DnCtlShimmer(uint32_t id, PlatRect rect, uint32_t bright, uint32_t upper, uint32_t lower);
DnCtl *DnCtlPicture(PlatRect rect, DnPictureId picture);
DnCtl *DnCtlShadedPicture(PlatRect rect, DnPictureId picture);
// REQUIRES: count >= 1.
DnCtl *DnCtlBackground(PlatRect rect, const uint32_t *colours, uint32_t count);
DnCtl *DnCtlProgressBar(uint32_t id, PlatRect rect, uint32_t colour);
DnCtl *DnCtlPercentBar(uint32_t id, PlatRect rect, uint32_t barColour, uint32_t textColour);
DnCtl *DnCtlLabel(uint32_t id, PlatRect rect, uint32_t colour, uint32_t fontFlags, const char *text);
DnCtl *DnCtlLink(uint32_t id, PlatRect rect, uint32_t colour, uint32_t focusColour, uint32_t fontFlags,
                 const char *text);
// The striped background of every downloader screen over rect.
DnCtl *DnCtlStripes(PlatRect rect);
// The logo picture centred in rect (moved back inside the window when it
// would overflow it).
DnCtl *DnCtlLogo(const DnDlg &dialog, PlatRect rect);

class DnDlg : public OsWindow {
public:
    DnDlg(const char *title, uint32_t width, uint32_t height, uint32_t style);
    // Controls are destroyed last first, then the window.
    virtual ~DnDlg();

    void OnIdle() override;
    void OnInput(const OsInputEvent &event) override;
    void OnPaint(uint8_t *pixels, uint32_t width) override;
    virtual void OnDeviceChange(uint32_t arrived) { (void)arrived; }
    virtual void OnControl(uint32_t id) { (void)id; }

    uint32_t fonts[9];  // sizes -15, -18, -22; each normal, bold, underlined
    OsInputEvent event = {};
    CArray<DnCtl *> controls{64};
    uint32_t dirty = 1;
    uint32_t dialogWidth;
    uint32_t dialogHeight;
};

// Appends the controls in order, then gives the focus as DnDlgMoveFocus
// without a move (the first tab stop when none had it).
void DnDlgAdd(DnDlg *dialog, std::initializer_list<DnCtl *> add);
// Destroys every control.
void DnDlgRemoveAll(DnDlg *dialog);
// Focus: without move the control that has it; else the next (or, with
// backwards, the previous) tab stop, wrapping. A pressable focus is also the
// default button; otherwise the first default candidate is.
void DnDlgMoveFocus(DnDlg *dialog, uint32_t move, uint32_t backwards);
// The first control with (flags & mask) == value, null for none.
// REQUIRES: value lies inside mask.
DnCtl *DnDlgFindFlags(DnDlg *dialog, uint32_t mask, uint32_t value);
// The control of id, null for none.
DnCtl *DnDlgFind(DnDlg *dialog, uint32_t id);
// Replaces a control's data (size 0 frees it) and marks the dialog dirty.
// REQUIRES: a control has the id.
void DnDlgSetData(DnDlg *dialog, uint32_t id, const void *data, uint32_t size);
void DnDlgSetText(DnDlg *dialog, uint32_t id, const char *text);
void DnDlgSetValue(DnDlg *dialog, uint32_t id, uint32_t value);
// Draws text with the kit's font flags: one line, or wrapped lines until the
// text ends or the next line would start at or below the rectangle's bottom.
void DnDlgDrawText(DnDlg &dialog, PlatRect rect, uint32_t colour, uint32_t fontFlags, const char *text);

// The blend of one channel.
inline uint8_t DnBlend(uint8_t p, uint8_t c, uint8_t a) {
    return uint8_t((p * (255 - a) + c * a + 128) / 255);
}
// Blends colour over a rectangle of the canvas (clipped to it).
void DnFillRect(const DnCanvas &canvas, PlatRect rect, uint32_t colour);

// The error box: shows text until its OK is pressed or it is gone.
class DnErrorDialog : public DnDlg {
public:
    explicit DnErrorDialog(const char *text);
    void OnControl(uint32_t id) override;
    bool ok = false;
};
