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
};

// The engine a new device draws with: null for the software rasteriser.
// The factory is installed once at start-up by the library that has one.
using EngineFactory = std::unique_ptr<CEngine> (*)(CPlatD3dCore *core, std::string *why);
void SetEngineFactory(EngineFactory factory);
// A line about what draws for the program's log (PlatD3dSetChoiceHook), not
// a refusal: the call it concerns succeeded.
void EngineLog(const std::string &line);

}  // namespace IPlatD3d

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
