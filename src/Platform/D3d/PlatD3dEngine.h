// What draws under the device core: the software rasteriser (the core's own
// code, the exact reference) or an engine installed by another library (the
// OpenGL device, src/Platform/Gl). The core keeps state, resources, checks
// and loss either way; an engine only draws, clears, and keeps its copies of
// the resources' memory in step with the core's (internal to src/Platform).
#pragma once

#include <memory>
#include <string>

#include "Platform/D3d/PlatD3d8.h"

class CPlatD3dCore;

namespace IPlatD3d {

struct DrawInput;
struct Image;
class CObject;
class CTextureData;

class CEngine {
  public:
    virtual ~CEngine() = default;
    // One line naming what draws (for the log).
    virtual std::string Describe() const = 0;
    // A draw that passed the core's checks, with the core's current state.
    virtual void Draw(const DrawInput &input) = 0;
    // A clear that passed the core's checks.
    virtual void Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
    // The core is about to read image's memory (and write it when
    // writes): the engine brings its drawing back first, and takes the
    // memory again before it next uses the image.
    virtual void Sync(const Image *image, bool writes) = 0;
    virtual void SyncTexture(const CTextureData *texture) = 0;
    // Everything pending has reached the resources' memory.
    virtual void Finish() = 0;
    // The object's memory goes: drop what the engine made for it.
    virtual void Forget(const CObject *object) = 0;
    // True when the engine can show frames in the window itself (a window
    // surface of its own): Present then hands it the back buffer instead of
    // reading it back for the presenter.
    virtual bool ShowsIn(PlatWindow *window) const {
        (void)window;
        return false;
    }
    // Shows the back buffer in frame.window, scaled into its width x height
    // client area (letterboxed when full screen); false when it could not,
    // and the frame then goes through the read-back and the presenter.
    virtual bool Show(const PlatD3dFrame &frame, uint32_t width, uint32_t height) {
        (void)frame;
        (void)width;
        (void)height;
        return false;
    }
};

// The engine a new device draws with: null for the software rasteriser.
// The factory is installed once at start-up by the library that has one.
using EngineFactory = std::unique_ptr<CEngine> (*)(CPlatD3dCore *core, std::string *why);
void SetEngineFactory(EngineFactory factory);
// A line about what draws for the program's log (PlatD3dSetChoiceHook), not
// a refusal: the call it concerns succeeded.
void EngineLog(const std::string &line);

}  // namespace IPlatD3d

// A window as the X server knows it, for a device that shows its frames in
// it itself (the OpenGL device's context in the window): the connection (an Xlib
// Display), the window and its visual.
struct PlatD3dNativeWindow {
    void *display = nullptr;
    unsigned long window = 0;
    unsigned long visual = 0;
};
// What the host window layer offers, beside its presenter, a device that
// shows its frames in the window itself.
class CPlatD3dOwnFrames {
  public:
    virtual ~CPlatD3dOwnFrames() = default;
    // The window's X side; false where frames reach the window through the
    // presenter only (headless, another thread's window, a display that is
    // not X11).
    virtual bool NativeWindow(PlatWindow *window, PlatD3dNativeWindow *out) = 0;
    // Readies the window for a frame the device shows in it itself (full
    // screen switched as the presenter switches it; frame.pixels is null)
    // and gives its client area's size; false when the frame must go
    // through the presenter.
    virtual bool Prepare(const PlatD3dFrame &frame, uint32_t *width, uint32_t *height) = 0;
};
// Null (the default): no window takes a device's own frames. The host must
// outlive its use.
void PlatD3dSetOwnFrames(CPlatD3dOwnFrames *host);
CPlatD3dOwnFrames *PlatD3dGetOwnFrames();

// Which device draws: the environment's VD_DEVICE ("soft" or "gl") wins,
// then this choice; Auto takes OpenGL when a context of the needed version
// opens, else the software device. One log line names what runs.
enum class PlatD3dDeviceChoice { Auto, Soft, Gl };
void PlatD3dSetDeviceChoice(PlatD3dDeviceChoice choice);
// What the last device created draws with ("software" or the engine's line).
std::string PlatD3dLastDeviceName();
// Where the lines about what draws go ("graphics device: ...", an engine's
// notes), apart from the refusal log: the host hands them to the program's
// log.
void PlatD3dSetChoiceHook(void (*hook)(const char *line));
