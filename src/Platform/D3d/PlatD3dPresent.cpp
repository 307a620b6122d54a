// Presentation: format conversion for display, the letterbox rectangle and
// the headless presenter that keeps each window's last frame.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "Platform/D3d/PlatD3d8.h"

namespace {

// Turns a device frame into tightly packed 32-bit pixels with opaque alpha, and routes frames to
// whichever presenter is installed. A null global presenter selects a process-wide fallback, which
// converts each frame into a per-window copy under a mutex so another thread can fetch it later.
// Installed presenters can call the same converter, which keeps no state of its own. The letterbox
// arithmetic stands apart and depends only on its arguments.
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
// Repeating the top bits in the vacated low bits makes the full range reach both ends: 63 gives
// 252 | 3 = 255, and 32 gives 128 | 2 = 130.
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
inline uint32_t Expand4(uint32_t v) { return v * 17; }

// 32-bit pixels with the alpha byte set, in one pass the compiler vectorises
// (the rows never overlap).
void OpaqueRow(const uint8_t *__restrict from, uint32_t *__restrict to, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t v;
        // The source is a byte pointer with no alignment promise, so each pixel is loaded through
        // memcpy.
        memcpy(&v, from + size_t(x) * 4, 4);
        to[x] = v | 0xFF000000u;
    }
}

class CHeadlessPresenter final : public CPlatD3dPresenter {
  public:
    bool Present(const PlatD3dFrame &frame) override {
        std::lock_guard<std::mutex> lock(m_lock);
        Shown &shown = m_frames[frame.window];
        // The converter writes width * height pixels without a bounds check, so the buffer must
        // have its size before data() is taken.
        shown.pixels.resize(size_t(frame.width) * frame.height);
        shown.width = frame.width;
        shown.height = frame.height;
        return PlatD3dFrameToArgb(frame, shown.pixels.data());
    }
    void Unbind(PlatWindow *window) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_frames.erase(window);
    }
    // Copies the stored frame out under the lock, so the caller's pixels stay valid after a later
    // Present or Unbind. Null outputs are skipped; false means nothing is stored for the window.
    bool Frame(PlatWindow *window, std::vector<uint32_t> *pixels, uint32_t *width, uint32_t *height) {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_frames.find(window);
        if (it == m_frames.end())
            return false;
        if (pixels)
            *pixels = it->second.pixels;
        if (width)
            *width = it->second.width;
        if (height)
            *height = it->second.height;
        return true;
    }

  private:
    struct Shown {
        std::vector<uint32_t> pixels;
        uint32_t width = 0;
        uint32_t height = 0;
    };
    std::mutex m_lock;
    // The window pointer serves only as a key here and is never dereferenced.
    std::map<PlatWindow *, Shown> m_frames;
};

CHeadlessPresenter &Headless() {
    static CHeadlessPresenter *presenter = new CHeadlessPresenter;  // outlives every device
    return *presenter;
}

// Not owned: nothing here deletes the presenter, so whoever installs one must keep it alive while
// it is set.
std::atomic<CPlatD3dPresenter *> g_presenter{nullptr};

}  // namespace

void PlatD3dSetPresenter(CPlatD3dPresenter *presenter) {
    g_presenter = presenter;
}

CPlatD3dPresenter *PlatD3dGetPresenter() {
    CPlatD3dPresenter *p = g_presenter;
    return p ? p : &Headless();
}

// Reads the fallback presenter even when another one is installed; frames sent to that other one
// do not show up here.
bool PlatD3dHeadlessFrame(PlatWindow *window, std::vector<uint32_t> *pixels, uint32_t *width, uint32_t *height) {
    return Headless().Frame(window, pixels, width, height);
}

// The caller supplies room for width * height pixels. Source rows advance by pitch bytes, output
// rows by width pixels, so any row padding is dropped. An unhandled format returns false at the
// first row, before anything is written.
bool PlatD3dFrameToArgb(const PlatD3dFrame &f, uint32_t *out) {
    for (uint32_t y = 0; y < f.height; ++y) {
        const uint8_t *row = f.pixels + size_t(y) * f.pitch;
        uint32_t *dst = out + size_t(y) * f.width;
        switch (f.format) {
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8R8G8B8:
            OpaqueRow(row, dst, f.width);
            break;
        case D3DFMT_R8G8B8:
            for (uint32_t x = 0; x < f.width; ++x)
                dst[x] = 0xFF000000u | uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
            break;
        case D3DFMT_R5G6B5:
            for (uint32_t x = 0; x < f.width; ++x) {
                // Assembled from bytes, low one first. The value fits 16 bits, so red needs no
                // mask after the shift by 11, whereas the 1-5-5-5 case must mask off its top bit.
                const uint32_t v = row[2 * x] | uint32_t(row[2 * x + 1]) << 8;
                dst[x] = 0xFF000000u | Expand5(v >> 11) << 16 | Expand6((v >> 5) & 63) << 8 | Expand5(v & 31);
            }
            break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            for (uint32_t x = 0; x < f.width; ++x) {
                const uint32_t v = row[2 * x] | uint32_t(row[2 * x + 1]) << 8;
                dst[x] = 0xFF000000u | Expand5((v >> 10) & 31) << 16 | Expand5((v >> 5) & 31) << 8 | Expand5(v & 31);
            }
            break;
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A4R4G4B4:
            for (uint32_t x = 0; x < f.width; ++x) {
                const uint32_t v = row[2 * x] | uint32_t(row[2 * x + 1]) << 8;
                dst[x] = 0xFF000000u | Expand4((v >> 8) & 15) << 16 | Expand4((v >> 4) & 15) << 8 | Expand4(v & 15);
            }
            break;
        default:
            return false;
        }
        // Runs on the already expanded row, so every format indexes the ramp with 0..255. Ramp
        // entries are 16 bits wide and their high byte is kept: 0x8000 becomes 128.
        if (f.fullScreen && f.gamma) {
            const D3DGAMMARAMP &g = *f.gamma;
            for (uint32_t x = 0; x < f.width; ++x) {
                const uint32_t v = dst[x];
                dst[x] = 0xFF000000u | uint32_t(g.red[(v >> 16) & 255] >> 8) << 16 |
                         uint32_t(g.green[(v >> 8) & 255] >> 8) << 8 | (g.blue[v & 255] >> 8);
            }
        }
    }
    return true;
}

// Fits the picture inside the area with its aspect ratio kept, rounding the scaled side to nearest
// and centring it. For 640x480 in 1920x1080, 691200 < 921600 takes the second branch: h = 1080, w
// = 1440, x = 240, y = 0.
void PlatD3dLetterbox(uint32_t width, uint32_t height, uint32_t areaWidth, uint32_t areaHeight, int32_t *x,
                      int32_t *y, int32_t *w, int32_t *h) {
    // Both branches divide by one of these sizes, so an empty picture yields an empty rectangle
    // first.
    if (width == 0 || height == 0) {
        *x = *y = *w = *h = 0;
        return;
    }
    // Compare width / height with areaWidth / areaHeight exactly.
    const uint64_t lhs = uint64_t(width) * areaHeight;
    const uint64_t rhs = uint64_t(areaWidth) * height;
    if (lhs >= rhs) {  // wider: full width, bars above and below
        *w = int32_t(areaWidth);
        *h = int32_t((uint64_t(height) * areaWidth + width / 2) / width);
    } else {  // taller: full height, bars left and right
        *h = int32_t(areaHeight);
        *w = int32_t((uint64_t(width) * areaHeight + height / 2) / height);
    }
    *x = (int32_t(areaWidth) - *w) / 2;
    *y = (int32_t(areaHeight) - *h) / 2;
}
