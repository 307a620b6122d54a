// The downloader's dialog kit: controls, drawing, focus and input.
#include "Dlg/DnDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Base/exe/ExeApi.h"
#include "Dlg/DlgApi.h"

namespace {

// Keeps a dialog as an ordered list of controls, painted first to last into a 24-bit canvas and
// searched last to first for the mouse, so list order is stacking order. Input changes flag bits
// on the controls (pressed, focus, default, hovered) and sets dirty; OnIdle turns dirty into one
// repaint. A press only marks a control, and the release that follows calls the dialog's OnControl
// with its id. Controls carry their text or number in an owned byte buffer, which the DnDlgSet
// functions replace by id. The dialog owns its controls and deletes them with itself.
constexpr int32_t kFontSizes[3] = {-15, -18, -22};
// The striped background: stripes two pixels wide.
constexpr uint32_t kStripes[4] = {0xFF737373, 0xFF737373, 0xFF7D7D7D, 0xFF7D7D7D};
constexpr uint32_t kDlgBlack = 0xFF000000;

// Colours are 0xAARRGGBB, while canvas bytes run blue, green, red; these four pick the channels
// apart for that order.
uint8_t B(uint32_t c) {
    return uint8_t(c);
}
uint8_t G(uint32_t c) {
    return uint8_t(c >> 8);
}
uint8_t R(uint32_t c) {
    return uint8_t(c >> 16);
}
uint8_t A(uint32_t c) {
    return uint8_t(c >> 24);
}

// A rectangle wholly outside the canvas comes back with its right or bottom at or before its left
// or top. Callers rely on their loops then running zero times.
PlatRect Clip(const DnCanvas &canvas, PlatRect r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, int32_t(canvas.width));
    r.bottom = std::min(r.bottom, int32_t(canvas.height));
    return r;
}

// Rows are packed at three bytes a pixel with no padding. There is no bounds check, so the caller
// must have clipped x and y.
uint8_t *At(const DnCanvas &canvas, int32_t x, int32_t y) {
    return canvas.pixels + (size_t(y) * canvas.width + size_t(x)) * 3;
}

// Checks bounds for every pixel, so Dots can pass outlines that stick out of the canvas.
void Put(const DnCanvas &canvas, int32_t x, int32_t y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= int32_t(canvas.width) || y >= int32_t(canvas.height))
        return;
    uint8_t *p = At(canvas, x, y);
    const uint8_t a = A(colour);
    p[0] = DnBlend(p[0], B(colour), a);
    p[1] = DnBlend(p[1], G(colour), a);
    p[2] = DnBlend(p[2], R(colour), a);
}

// colour with each channel moved by delta, clamped to 0..255; alpha kept.
uint32_t Shift(uint32_t colour, int32_t delta) {
    uint32_t out = colour & 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        // Clamping keeps one channel from spilling into the next: 0xD4 + 64 is 276 and becomes
        // 255.
        const int32_t v = std::clamp(int32_t((colour >> s) & 255) + delta, 0, 255);
        out |= uint32_t(v) << s;
    }
    return out;
}

uint32_t Halve(uint32_t colour) {
    // The mask drops the bit that each channel's shift pushes into the channel below it; without
    // it an odd red would add 128 to green.
    return (colour & 0xFF000000u) | ((colour >> 1) & 0x007F7F7Fu);
}

// A dotted rectangle outline: every second pixel of each edge.
void Dots(const DnCanvas &canvas, PlatRect r, uint32_t colour) {
    for (int32_t x = r.left; x < r.right; x += 2) {
        Put(canvas, x, r.top, colour);
        Put(canvas, x, r.bottom - 1, colour);
    }
    for (int32_t y = r.top; y < r.bottom; y += 2) {
        Put(canvas, r.left, y, colour);
        Put(canvas, r.right - 1, y, colour);
    }
}

// Must match the order in which the DnDlg constructor adds the fonts: three styles for each size.
// Medium bold is 1 * 3 + 1 = entry 4. Large wins over medium, and underline wins over bold, so no
// font is both bold and underlined.
uint32_t FontIndex(const DnDlg &dialog, uint32_t fontFlags) {
    const uint32_t size = (fontFlags & kDnFontLarge) ? 2 : (fontFlags & kDnFontMedium) ? 1 : 0;
    const uint32_t style = (fontFlags & kDnFontUnderline) ? 2 : (fontFlags & kDnFontBold) ? 1 : 0;
    return dialog.fonts[size * 3 + style];
}

const char *Text(const DnCtl &c) {
    return c.data ? reinterpret_cast<const char *>(c.data) : "";
}

// Copies data into the control's buffer. The buffer is reused when the size is unchanged, as with
// every DnDlgSetValue on a bar; otherwise it is freed before the copy, so data must not point into
// it. Size 0 leaves a null buffer.
void SetOwned(DnCtl *c, const void *data, uint32_t size) {
    if (size != c->size) {
        MemFree(c->data);
        c->data = size ? static_cast<uint8_t *>(MEM_ALLOC(size, 0)) : nullptr;
        c->size = size;
    }
    if (size)
        memcpy(c->data, data, size);
}

// Null is stored as an empty string, so the buffer still holds a terminator and Text can read it.
void SetText(DnCtl *c, const char *text) {
    if (!text)
        text = "";
    SetOwned(c, text, uint32_t(strlen(text) + 1));
}

void DrawButton(DnDlg &dialog, const DnCtl &c, const DnCanvas &canvas) {
    const bool pressed = c.flags & kDnCtlPressed;
    const bool isDefault = c.flags & kDnCtlDefault;
    // The bevel widths depend on both states. A raised button has one light line and two shadow
    // lines; a pressed one has two dark upper lines if it is not the default, and one line on each
    // side if it is.
    const int32_t hi = (pressed && !isDefault) ? 2 : 1;
    const int32_t lo = (pressed && isDefault) ? 1 : 2;
    const int32_t light = pressed ? -64 : 64;
    const uint32_t face = c.values[0];
    PlatRect r = {c.left, c.top, c.right, c.bottom};
    if (isDefault) {
        DnFillRect(canvas, {r.left, r.top, r.right, r.top + 1}, kDlgBlack);
        DnFillRect(canvas, {r.left, r.bottom - 1, r.right, r.bottom}, kDlgBlack);
        DnFillRect(canvas, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, kDlgBlack);
        DnFillRect(canvas, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, kDlgBlack);
        // The black border takes one pixel on each side, and the bevel is drawn inside what
        // remains.
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    DnFillRect(canvas, r, face);
    const uint32_t highlight = Shift(face, light);
    DnFillRect(canvas, {r.left, r.top, r.right, r.top + hi}, highlight);
    DnFillRect(canvas, {r.left, r.top, r.left + hi, r.bottom}, highlight);
    const uint32_t shadow = Shift(face, -64);
    for (int32_t k = 0; k < lo; ++k) {
        // The outermost of two shadow lines is darker still.
        const uint32_t colour = (lo == 2 && k == 0) ? Halve(shadow) : shadow;
        DnFillRect(canvas, {r.left, r.bottom - 1 - k, r.right, r.bottom - k}, colour);
        DnFillRect(canvas, {r.right - 1 - k, r.top, r.right - k, r.bottom - 1 - k}, colour);
    }
    // A pressed button's text moves one pixel right and down, so it seems to sink with the face.
    const int32_t push = pressed ? 1 : 0;
    DnDlgDrawText(dialog, {r.left + push, r.top + push, r.right + push, r.bottom + push}, c.values[1],
                  c.values[2] | kDnFontCenter | kDnFontVCenter, Text(c));
    // The dots sit four pixels inside the edges, so a button of eight pixels or less has no room
    // for them.
    if ((c.flags & kDnCtlFocus) && c.width > 8 && c.height > 8)
        Dots(canvas, {c.left + 4, c.top + 4, c.right - 4, c.bottom - 4}, kDlgBlack);
}

// Lights a diagonal band 127 pixels wide over what is already painted, so the control must come
// after the ones it shines on. Only pixels with every channel between lower and upper are changed,
// which leaves pictures and text of other colours alone. At position 0 the band lies wholly before
// the top left corner and nothing is lit.
void DrawShimmer(const DnCtl &c, const DnCanvas &canvas) {
    const uint32_t bright = c.values[0], upper = c.values[1], lower = c.values[2];
    uint32_t position = 0;
    if (c.data && c.size >= 4)
        memcpy(&position, c.data, 4);
    // Ramp entry k adds k x (bright - upper) / 63 to each channel.
    int32_t ramp[64][3];
    for (int32_t k = 0; k < 64; ++k)
        for (int ch = 0; ch < 3; ++ch) {
            const int32_t span = int32_t((bright >> (8 * ch)) & 255) - int32_t((upper >> (8 * ch)) & 255);
            // Entry 63 adds the whole difference, which turns a pixel of the upper colour into
            // exactly bright. With upper 125 and bright 255, entry 63 adds 130 and entry 31 adds
            // 63.
            ramp[k][ch] = k * span / 63;
        }
    const PlatRect r = Clip(canvas, {c.left, c.top, c.right, c.bottom});
    // Signed 64-bit, because pos - 128 goes below zero for small positions.
    const int64_t pos = position;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            // The distance along the diagonal from the control's corner; pixels with an equal sum
            // light up together.
            const int64_t s = (y - c.top) + (x - c.left);
            if (!(pos - 128 < s && s < pos))
                continue;
            uint8_t *p = At(canvas, x, y);
            bool grey = true;
            for (int ch = 0; ch < 3; ++ch) {
                const uint32_t lo = (lower >> (8 * ch)) & 255, hi = (upper >> (8 * ch)) & 255;
                grey = grey && p[ch] >= lo && p[ch] <= hi;
            }
            if (!grey)
                continue;
            // The band peaks at pos - 64. For pos 200 the peak is at s = 136, where d is 0 and
            // entry 63 is used; at s = 199 d is 63 and entry 0 adds nothing.
            const int64_t d = s > pos - 64 ? s - (pos - 64) : (pos - 64) - s;
            const int32_t *add = ramp[63 - std::min<int64_t>(d, 63)];
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = uint8_t(std::clamp(int32_t(p[ch]) + add[ch], 0, 255));
        }
}

// Repeats the picture to fill the control, counting from the control's own corner, so clipping at
// the canvas edge does not shift the tiles. Alpha works as a switch: zero skips the pixel and any
// other value draws it fully. The shaded form multiplies picture and canvas, so white leaves the
// canvas as it is and black makes it black.
void DrawPicture(const DnCtl &c, const DnCanvas &canvas, bool shaded) {
    const DnPicture *pic = DnPictureGet(DnPictureId(c.values[0]));
    if (!pic)
        return;
    const PlatRect r = Clip(canvas, {c.left, c.top, c.right, c.bottom});
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            const uint8_t *m = pic->pixels + (size_t((y - c.top) % pic->height) * pic->width +
                                              size_t((x - c.left) % pic->width)) * 4;
            if (!m[3])
                continue;  // transparent
            uint8_t *p = At(canvas, x, y);
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = shaded ? uint8_t((m[ch] * p[ch] + 128) / 255) : m[ch];
        }
}

void DrawBackground(const DnCtl &c, const DnCanvas &canvas) {
    // The number of colours. It must be at least one because it divides below, which
    // DnCtlBackground asserts.
    const uint32_t n = c.size / 4;
    const PlatRect r = Clip(canvas, {c.left, c.top, c.right, c.bottom});
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            uint32_t colour;
            // The column is taken from the canvas x, not from the control's left edge, so
            // neighbouring backgrounds with the same colours line up. Each colour fills a whole
            // column.
            memcpy(&colour, c.data + (uint32_t(x) % n) * 4, 4);
            Put(canvas, x, y, colour);
        }
}

// Reads the number that DnDlgSetValue stored. A buffer shorter than four bytes counts as 0, and
// memcpy avoids any demand on its alignment.
uint32_t Value(const DnCtl &c) {
    uint32_t v = 0;
    if (c.data && c.size >= 4)
        memcpy(&v, c.data, 4);
    return v;
}

void DrawFrame(const DnCanvas &canvas, PlatRect r, uint32_t colour) {
    DnFillRect(canvas, {r.left, r.top, r.right, r.top + 2}, colour);
    DnFillRect(canvas, {r.left, r.bottom - 2, r.right, r.bottom}, colour);
    // The side bars stop short of the corners, so a translucent colour is not blended there twice.
    DnFillRect(canvas, {r.left, r.top + 2, r.left + 2, r.bottom - 2}, colour);
    DnFillRect(canvas, {r.right - 2, r.top + 2, r.right, r.bottom - 2}, colour);
}

void DrawPercent(DnDlg &dialog, const DnCtl &c, const DnCanvas &canvas) {
    const uint32_t value = std::min(Value(c), 100u);
    DrawFrame(canvas, {c.left, c.top, c.right, c.bottom}, c.values[0]);
    const int32_t inner = std::max(0, c.width - 4);
    // Rounds to the nearest pixel inside the two-pixel frame. A control 104 wide has 100 inside,
    // so 37 % ends the fill 37 pixels after the frame. The upper limit keeps the fill out of the
    // right edge.
    const int32_t right = std::min(c.left + 2 + int32_t((int64_t(inner) * value + 50) / 100), c.right - 2);
    DnFillRect(canvas, {c.left + 2, c.top + 2, right, c.bottom - 2}, c.values[0]);
    char text[16];
    snprintf(text, sizeof text, "%u%%", value);
    DnDlgDrawText(dialog, {c.left, c.top, c.right, c.bottom}, c.values[1],
                  kDnFontCenter | kDnFontVCenter | kDnFontBold, text);
}

void DrawLink(DnDlg &dialog, const DnCtl &c, const DnCanvas &canvas) {
    uint32_t fontFlags = c.values[2];
    uint32_t colour;
    if (c.alertStyle) {
        // Alert links show hover by colour and focus by dots; the other links show focus by colour
        // and hover by an underline.
        colour = (c.flags & kDnCtlHovered) ? c.values[1] : c.values[0];
    } else {
        colour = (c.flags & kDnCtlFocus) ? c.values[1] : c.values[0];
        if (c.flags & kDnCtlHovered)
            fontFlags |= kDnFontUnderline;
    }
    DnDlgDrawText(dialog, {c.left, c.top, c.right, c.bottom}, colour, fontFlags, Text(c));
    if (c.alertStyle && (c.flags & kDnCtlFocus)) {
        const uint32_t font = FontIndex(dialog, fontFlags);
        // The box follows the measured text, as the control's rectangle is often much wider.
        const int32_t w = int32_t(OsWindowTextWidth(&dialog, font, Text(c)));
        const int32_t h = int32_t(OsWindowFontHeight(&dialog, font));
        Dots(canvas, {c.left, c.top, c.left + w, c.top + h}, kDlgBlack);
    }
}

// The values land in the order listed, and the draw functions read them by index. A new control
// kind has to keep both sides in step.
DnCtl *Make(DnCtlKind kind, uint32_t id, uint32_t flags, PlatRect rect, std::initializer_list<uint32_t> values) {
    auto *c = new DnCtl(kind, id, flags, rect);
    uint32_t i = 0;
    for (uint32_t v : values)
        c->values[i++] = v;
    return c;
}

// Searches from the last control back, since later controls are painted over earlier ones. A
// control lacking one of needFlags is passed over, so a label on top does not block a button below
// it. Right and bottom edges are outside.
DnCtl *TopmostAt(DnDlg *dialog, int32_t x, int32_t y, uint32_t needFlags) {
    for (uint32_t i = dialog->controls.count; i-- > 0;) {
        DnCtl *c = dialog->controls[i];
        if ((c->flags & needFlags) == needFlags && x >= c->left && x < c->right && y >= c->top && y < c->bottom)
            return c;
    }
    return nullptr;
}

void Press(DnDlg *dialog, DnCtl *c) {
    if (!c)
        return;
    c->flags |= kDnCtlPressed;
    dialog->dirty = 1;
}

// Calls OnControl for a pressed control, then clears every pressed state.
void Activate(DnDlg *dialog, DnCtl *c) {
    // Read before the loop clears the flags. A release over another control, or over none, finds
    // no pressed flag there and so cancels the press.
    const bool fire = c && (c->flags & kDnCtlPressed);
    for (DnCtl *k : dialog->controls)
        k->flags &= ~kDnCtlPressed;
    dialog->dirty = 1;
    // Comes last because the handler may remove the controls, c included; nothing here uses them
    // afterwards.
    if (fire)
        dialog->OnControl(c->id);
}

}  // namespace

// ---------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------

DnCtl::DnCtl(DnCtlKind k, uint32_t i, uint32_t f, PlatRect r)
    : kind(k), flags(f), id(i), left(r.left), top(r.top), right(r.right), bottom(r.bottom),
      width(r.right - r.left), height(r.bottom - r.top) {}

DnCtl::~DnCtl() {
    MemFree(data);
}

void DnCtl::Draw(DnDlg &dialog, const DnCanvas &canvas) {
    const PlatRect r = {left, top, right, bottom};
    switch (kind) {
    case DnCtlKind::kButton:
        DrawButton(dialog, *this, canvas);
        break;
    case DnCtlKind::kFill:
        DnFillRect(canvas, r, values[0]);
        break;
    case DnCtlKind::kFrame:
        DrawFrame(canvas, r, values[0]);
        break;
    case DnCtlKind::kShimmer:
        DrawShimmer(*this, canvas);
        break;
    case DnCtlKind::kPicture:
        DrawPicture(*this, canvas, false);
        break;
    case DnCtlKind::kShadedPicture:
        DrawPicture(*this, canvas, true);
        break;
    case DnCtlKind::kBackground:
        DrawBackground(*this, canvas);
        break;
    case DnCtlKind::kProgressBar: {
        const uint32_t v = std::min(Value(*this), 4096u);
        // The product is 64-bit so that it cannot overflow, and the width is cut down to whole
        // pixels: 400 wide at 1024 gives 100.
        DnFillRect(canvas, {left, top, left + int32_t(int64_t(width) * v / 4096), bottom}, values[0]);
        break;
    }
    case DnCtlKind::kPercentBar:
        DrawPercent(dialog, *this, canvas);
        break;
    case DnCtlKind::kLabel:
        DnDlgDrawText(dialog, r, values[0], values[1], Text(*this));
        break;
    case DnCtlKind::kLink:
        DrawLink(dialog, *this, canvas);
        break;
    }
}

DnCtl *DnCtlButton(uint32_t id, PlatRect rect, uint32_t face, uint32_t textColour, uint32_t fontFlags,
                   const char *text) {
    // Buttons are not hoverable by default, so the pointer alone gives them no focus; AlertButton
    // adds that flag itself.
    DnCtl *c = Make(DnCtlKind::kButton, id, kDnCtlPressable | kDnCtlTabStop, rect, {face, textColour, fontFlags});
    SetText(c, text);
    return c;
}

DnCtl *DnCtlFill(PlatRect rect, uint32_t colour) {
    return Make(DnCtlKind::kFill, 0, 0, rect, {colour});
}

DnCtl *DnCtlFrame(PlatRect rect, uint32_t colour) {
    return Make(DnCtlKind::kFrame, 0, 0, rect, {colour});
}

DnCtl *DnCtlShimmer(uint32_t id, PlatRect rect, uint32_t bright, uint32_t upper, uint32_t lower) {
    DnCtl *c = Make(DnCtlKind::kShimmer, id, 0, rect, {bright, upper, lower});
    // A starting value of four bytes makes the control draw as empty until the first
    // DnDlgSetValue, which then fits the same buffer.
    const uint32_t zero = 0;
    SetOwned(c, &zero, 4);
    return c;
}

DnCtl *DnCtlPicture(PlatRect rect, DnPictureId picture) {
    return Make(DnCtlKind::kPicture, 0, 0, rect, {picture});
}

DnCtl *DnCtlShadedPicture(PlatRect rect, DnPictureId picture) {
    return Make(DnCtlKind::kShadedPicture, 0, 0, rect, {picture});
}

DnCtl *DnCtlBackground(PlatRect rect, const uint32_t *colours, uint32_t count) {
    ASSERTMSG(colours && count >= 1, "DnCtl: a background needs a colour");
    DnCtl *c = Make(DnCtlKind::kBackground, 0, 0, rect, {});
    SetOwned(c, colours, count * 4);
    return c;
}

DnCtl *DnCtlProgressBar(uint32_t id, PlatRect rect, uint32_t colour) {
    DnCtl *c = Make(DnCtlKind::kProgressBar, id, 0, rect, {colour});
    const uint32_t zero = 0;
    SetOwned(c, &zero, 4);
    return c;
}

DnCtl *DnCtlPercentBar(uint32_t id, PlatRect rect, uint32_t barColour, uint32_t textColour) {
    DnCtl *c = Make(DnCtlKind::kPercentBar, id, 0, rect, {barColour, textColour});
    const uint32_t zero = 0;
    SetOwned(c, &zero, 4);
    return c;
}

DnCtl *DnCtlLabel(uint32_t id, PlatRect rect, uint32_t colour, uint32_t fontFlags, const char *text) {
    DnCtl *c = Make(DnCtlKind::kLabel, id, 0, rect, {colour, fontFlags});
    SetText(c, text);
    return c;
}

DnCtl *DnCtlLink(uint32_t id, PlatRect rect, uint32_t colour, uint32_t focusColour, uint32_t fontFlags,
                 const char *text) {
    DnCtl *c = Make(DnCtlKind::kLink, id, kDnCtlPressable | kDnCtlHoverable | kDnCtlTabStop, rect,
                    {colour, focusColour, fontFlags});
    SetText(c, text);
    return c;
}

DnCtl *DnCtlStripes(PlatRect rect) {
    return DnCtlBackground(rect, kStripes, 4);
}

DnCtl *DnCtlLogo(const DnDlg &dialog, PlatRect rect) {
    const DnPicture *pic = DnPictureGet(kDnPictureLogo);
    // Without the picture the size is zero and the control is an empty rectangle, which
    // DrawPicture ignores.
    const int32_t w = pic ? int32_t(pic->width) : 0, h = pic ? int32_t(pic->height) : 0;
    int32_t left = (rect.left + rect.right - w) / 2;
    int32_t top = (rect.top + rect.bottom - h) / 2;
    // A picture larger than its place stays inside the window.
    left = std::max(0, std::min(left, int32_t(dialog.dialogWidth) - w));
    // The order of min and max lets the top edge win. A picture 400 high in a window of 360 gives
    // min(top, -40), then 0, and the bottom is cut at 360.
    top = std::max(0, std::min(top, int32_t(dialog.dialogHeight) - h));
    const int32_t right = std::min(left + w, int32_t(dialog.dialogWidth));
    const int32_t bottom = std::min(top + h, int32_t(dialog.dialogHeight));
    return DnCtlPicture({left, top, right, bottom}, kDnPictureLogo);
}

void DnFillRect(const DnCanvas &canvas, PlatRect rect, uint32_t colour) {
    const PlatRect r = Clip(canvas, rect);
    const uint8_t a = A(colour);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t *p = At(canvas, r.left, y);
        for (int32_t x = r.left; x < r.right; ++x, p += 3) {
            p[0] = DnBlend(p[0], B(colour), a);
            p[1] = DnBlend(p[1], G(colour), a);
            p[2] = DnBlend(p[2], R(colour), a);
        }
    }
}

// Draws one line, or with the wrap flag as many as start above the bottom of rect. The alignment
// bits go to the window layer unchanged, so the kDnFont values must agree with their kOsText
// partners. The colour's alpha byte is dropped.
void DnDlgDrawText(DnDlg &dialog, PlatRect rect, uint32_t colour, uint32_t fontFlags, const char *text) {
    const uint32_t font = FontIndex(dialog, fontFlags);
    const uint32_t step = OsWindowFontHeight(&dialog, font) + OsWindowLineGap(&dialog, font);
    const uint32_t osFlags = fontFlags & (kOsTextCenter | kOsTextRight | kOsTextVCenter | kOsTextBottom | kOsTextWrap);
    PlatRect line = rect;
    const char *p = text;
    do {
        const char *next = p;
        OsWindowDrawText(&dialog, {font, colour & 0xFFFFFFu, line, osFlags, p, &next});
        // The window layer reports in next where the following line begins. If it made no progress
        // the loop has to stop, or it would draw the same text again.
        if (!(fontFlags & kDnFontWrap) || next == p)
            break;
        p = next;
        line.top += int32_t(step);
    } while (*p && line.top < rect.bottom);
}

// ---------------------------------------------------------------------------
// Dialogs
// ---------------------------------------------------------------------------

DnDlg::DnDlg(const char *title, uint32_t width, uint32_t height, uint32_t style)
    : dialogWidth(width), dialogHeight(height) {
    // The window has to exist before fonts can be added to it. The style order in the loop (plain,
    // bold, underlined) is the one FontIndex counts on.
    OsWindowCreate(this, title, width, height, style);
    for (uint32_t size = 0; size < 3; ++size) {
        fonts[size * 3 + 0] = OsWindowAddFont(this, kFontSizes[size], 0, 0);
        fonts[size * 3 + 1] = OsWindowAddFont(this, kFontSizes[size], 1, 0);
        fonts[size * 3 + 2] = OsWindowAddFont(this, kFontSizes[size], 0, 1);
    }
}

DnDlg::~DnDlg() {
    // The controls are deleted while the array still holds them, then the array's storage goes,
    // and the window goes last.
    DnDlgRemoveAll(this);
    ArrayDestroy(&controls);
    OsWindowDestroy(this);
}

void DnDlg::OnIdle() {
    if (dirty) {
        // Cleared before the repaint, so a change made while painting marks the dialog again
        // instead of being lost.
        dirty = 0;
        OsWindowRepaint(this);
    }
}

void DnDlg::OnPaint(uint8_t *pixels, uint32_t width) {
    const DnCanvas canvas = {pixels, width, OsWindowGetHeight(this)};
    for (DnCtl *c : controls)
        c->Draw(*this, canvas);
}

void DnDlg::OnInput(const OsInputEvent &e) {
    event = e;
    switch (e.type) {
    case kOsInputDeviceChange:
        if (e.value == 1)
            OnDeviceChange(1);
        break;
    case kOsInputKeyDown:
        if (e.value == kKeyEnter || e.value == kKeySpace) {
            // Stops a pending hover timer, which could otherwise move the focus just after the
            // user turned to the keyboard.
            OsWindowKillTimer(this);
            DnCtl *focus = DnDlgFindFlags(this, kDnCtlFocus | kDnCtlPressable, kDnCtlFocus | kDnCtlPressable);
            // Only Enter falls back to the default control; Space without a focused control
            // presses nothing.
            if (!focus && e.value == kKeyEnter)
                focus = DnDlgFindFlags(this, kDnCtlDefault, kDnCtlDefault);
            Press(this, focus);
        } else if (e.value == kKeyTab || (e.value >= kKeyDown && e.value <= kKeyUp)) {
            OsWindowKillTimer(this);
            // While a control is held down the focus stays put.
            if (DnDlgFindFlags(this, kDnCtlPressed, kDnCtlPressed))
                break;
            bool backwards = e.value == kKeyLeft || e.value == kKeyUp;
            if (e.value == kKeyTab)
                backwards = OsInputShiftIsDown(kKeyShift) != 0;
            DnDlgMoveFocus(this, 1, backwards);
        }
        break;
    case kOsInputKeyUp:
        // Keyboard releases act on whatever control is pressed, wherever the focus or pointer is.
        if (e.value == kKeyEnter || e.value == kKeySpace)
            Activate(this, DnDlgFindFlags(this, kDnCtlPressed | kDnCtlPressable, kDnCtlPressed | kDnCtlPressable));
        break;
    case kOsInputButtonDown:
        OsWindowKillTimer(this);
        Press(this, TopmostAt(this, e.x, e.y, kDnCtlPressable));
        break;
    case kOsInputMouseMove: {
        DnCtl *over = TopmostAt(this, e.x, e.y, kDnCtlHoverable);
        DnCtl *old = DnDlgFindFlags(this, kDnCtlHovered, kDnCtlHovered);
        if (over != old) {
            if (old)
                old->flags &= ~kDnCtlHovered;
            if (over) {
                over->flags |= kDnCtlHovered;
                // Restarted only when the hovered control changes, so movement within one control
                // does not delay its focus.
                OsWindowSetTimer(this, kDnHoverMs);
            } else {
                OsWindowKillTimer(this);
            }
            dirty = 1;
        }
        break;
    }
    case kOsInputButtonUp:
        Activate(this, TopmostAt(this, e.x, e.y, kDnCtlPressable));
        break;
    case kOsInputTimer: {
        DnCtl *hovered = DnDlgFindFlags(this, kDnCtlHovered, kDnCtlHovered);
        // The pointer has rested long enough, so the focus moves to the hovered control. A further
        // tick finds it there already and changes nothing.
        if (hovered && !(hovered->flags & kDnCtlFocus)) {
            for (DnCtl *c : controls)
                c->flags &= ~kDnCtlFocus;
            hovered->flags |= kDnCtlFocus;
            dirty = 1;
        }
        break;
    }
    default:
        break;
    }
}

// The dialog takes ownership of the controls, and later ones are painted over earlier ones.
// Several calls may build up one screen: the closing call keeps an existing focus or gives it to
// the first tab stop.
void DnDlgAdd(DnDlg *dialog, std::initializer_list<DnCtl *> add) {
    ASSERT(dialog);
    for (DnCtl *c : add)
        ArrayPush(&dialog->controls, c);
    DnDlgMoveFocus(dialog, 0, 0);
}

void DnDlgRemoveAll(DnDlg *dialog) {
    while (dialog->controls.count)
        delete ArrayPop(&dialog->controls);
    dialog->dirty = 1;
}

// One pass notes the tab stops around the focused control and clears every focus and default flag;
// the flags are then set anew. With move 0 the focus stays where it was. The walk wraps: with tab
// stops A, B, C, forward from C finds no after and takes A, and backwards from A finds no before
// and takes C. Without any focus both directions start at A.
void DnDlgMoveFocus(DnDlg *dialog, uint32_t move, uint32_t backwards) {
    DnCtl *candidate = nullptr, *first = nullptr, *last = nullptr, *before = nullptr, *focused = nullptr,
          *after = nullptr;
    for (DnCtl *c : dialog->controls) {
        if ((c->flags & kDnCtlDefaultCandidate) && !candidate)
            candidate = c;
        if (c->flags & kDnCtlTabStop) {
            if (!first)
                first = c;
            // Tested before focused is set further down, so the focused control cannot become its
            // own successor.
            if (focused && !after)
                after = c;
            // Keeps being replaced until the focused control is met, which leaves the nearest tab
            // stop ahead of it.
            if (!focused && !(c->flags & kDnCtlFocus))
                before = c;
            last = c;
        }
        if ((c->flags & kDnCtlFocus) && !focused)
            focused = c;
        c->flags &= ~(kDnCtlFocus | kDnCtlDefault);
    }
    if (focused && !(focused->flags & kDnCtlTabStop))
        before = nullptr;  // only a tab stop has neighbours among the tab stops
    DnCtl *next;
    if (!move)
        next = focused ? focused : first;
    else if (!backwards)
        next = (focused && after) ? after : first;
    else
        next = (focused && before) ? before : (focused ? last : first);
    if (next) {
        next->flags |= kDnCtlFocus;
        // A focused control that can be pressed is also the default. Otherwise the first candidate
        // takes that mark, so Enter still has something to press.
        if (next->flags & kDnCtlPressable)
            next->flags |= kDnCtlDefault;
        else if (candidate)
            candidate->flags |= kDnCtlDefault;
    } else if (candidate) {
        candidate->flags |= kDnCtlDefault;
    }
    dialog->dirty = 1;
}

// Returns the first control in list order whose bits under mask equal value. Pass the same bits
// twice to require them all. A bit outside the mask could never match, hence the assertion.
DnCtl *DnDlgFindFlags(DnDlg *dialog, uint32_t mask, uint32_t value) {
    ASSERTMSG(!(value & ~mask), "DnDlg: flag value outside its mask");
    for (DnCtl *c : dialog->controls)
        if ((c->flags & mask) == value)
            return c;
    return nullptr;
}

// Decorations share id 0 and the first match wins, so a control that is to be updated needs an id
// of its own.
DnCtl *DnDlgFind(DnDlg *dialog, uint32_t id) {
    for (DnCtl *c : dialog->controls)
        if (c->id == id)
            return c;
    return nullptr;
}

// Changing the size is allowed, but data must suit the control's kind: terminated text for labels,
// links and buttons, four bytes for bars and the shimmer.
void DnDlgSetData(DnDlg *dialog, uint32_t id, const void *data, uint32_t size) {
    DnCtl *c = DnDlgFind(dialog, id);
    ASSERTMSG(c, "DnDlg: no control has this id");
    SetOwned(c, data, size);
    dialog->dirty = 1;
}

void DnDlgSetText(DnDlg *dialog, uint32_t id, const char *text) {
    if (!text)
        text = "";
    DnDlgSetData(dialog, id, text, uint32_t(strlen(text) + 1));
}

void DnDlgSetValue(DnDlg *dialog, uint32_t id, uint32_t value) {
    DnDlgSetData(dialog, id, &value, 4);
}

// ---------------------------------------------------------------------------
// The error box
// ---------------------------------------------------------------------------

DnErrorDialog::DnErrorDialog(const char *text) : DnDlg("Vendral", 512, 360, kDnDlgStyleCaption) {
    // Listed back to front. The box's alpha of 0xF0 lets a little of the stripes and logo through,
    // and the button covers part of the label's area. It is the only tab stop, so it gets the
    // focus and Enter or Space presses it.
    DnDlgAdd(this, {DnCtlStripes({0, 0, 512, 360}), DnCtlLogo(*this, {28, 50, 488, 186}),
                    DnCtlFill({32, 158, 480, 294}, 0xF0804040), DnCtlFrame({32, 158, 480, 294}, 0xFF000000),
                    DnCtlLabel(0, {36, 162, 476, 290}, 0xFFFFFFFF, kDnFontWrap | kDnFontBold, text),
                    DnCtlButton(1, {388, 258, 468, 282}, 0xFFD4D0C8, 0xFF000000, 0, ConstTxtEmbGet(13))});
}

void DnErrorDialog::OnControl(uint32_t id) {
    // Only sets the flag; the loop in DnShowError deletes the dialog once the input call has
    // returned.
    if (id == 1)
        ok = true;
}

void DnShowError(const char *text) {
    // Also in the log: a headless run has nobody to read the box.
    LogPrintf(2, "%s", text);
    auto *dialog = new DnErrorDialog(text);
    // Blocks the caller until OK is pressed or the pump returns zero. The short sleep keeps the
    // loop from using a whole processor core.
    while (!dialog->ok && OsWindowPump(0))
        ExeIoSleep(10);
    delete dialog;
}
