// The outside path-finding library's binding seam. The program looks the
// library up by its file name and binds its factory by export ordinal; the
// library's objects are reached through the interfaces below.
//
// No such library exists on this platform. A built-in stand-in answers the
// look-up of "PathEngine.dll" only when the environment variable
// VD_PATHENGINE is "builtin" (or a test turns it on); otherwise the library
// is absent, as on a machine without it. The stand-in reads the program's
// own "tok" text mesh (docs/pathengine-tok.md) and treats the agent as a
// point: the shape and the preparation calls are accepted and kept only.
//
// Thread rules: a loaded interface and everything it made belong to the
// thread that created it; loading and unloading may run on any thread.
#pragma once

#include <cstdint>

// A place on a mesh: whole-unit coordinates and the mesh cell (triangle)
// holding it; cell -1 means not found.
struct PlatPePosition {
    int32_t x;
    int32_t y;
    int32_t cell;
};

// Reports the library's errors; the answer 0 tells it to go on.
class IPlatPeErrorHandler {
  public:
    virtual ~IPlatPeErrorHandler() = default;
    virtual int32_t Handle(const char16_t *type, const char16_t *description, const char16_t *const *attributes) = 0;
};

class IPlatPeShape {
  protected:
    ~IPlatPeShape() = default;
};

class IPlatPePath {
  public:
    virtual uint32_t Size() const = 0;
    virtual const PlatPePosition *Positions() const = 0;
    virtual void Release() = 0;

  protected:
    ~IPlatPePath() = default;
};

class IPlatPeCollision {
  public:
    // The colliding edge's end points: x0, y0, x1, y1. The walkable side
    // lies to the left of the edge from the first point to the second.
    virtual void CollidingLine(int32_t coords[4]) const = 0;
    virtual void Release() = 0;

  protected:
    ~IPlatPeCollision() = default;
};

class IPlatPeMesh {
  public:
    virtual void PrepareCollision(const IPlatPeShape *shape, const char *const *options) = 0;
    virtual void PreparePathfind(const IPlatPeShape *shape, const char *const *options) = 0;
    // The mesh position nearest (x, y) within range; cell -1 when none is.
    virtual PlatPePosition PositionNear(int32_t x, int32_t y, int32_t range) const = 0;
    // The height at a found position (up is positive).
    virtual float HeightAt(const PlatPePosition &position) const = 0;
    // Null when the goal cannot be reached or a position was not found.
    virtual IPlatPePath *FindShortestPath(const IPlatPeShape *shape, void *context, const PlatPePosition &start,
                                          const PlatPePosition &goal) = 0;
    virtual IPlatPePath *SmoothPath(const IPlatPeShape *shape, const IPlatPePath *path, void *a, void *b, void *c,
                                    int32_t count, float first, float second) = 0;
    // The first boundary edge met moving from `from` straight to (x, y):
    // null when there is none; *cellReached is then the target's cell.
    virtual IPlatPeCollision *FirstCollision(const IPlatPeShape *shape, void *context, const PlatPePosition &from,
                                             int32_t x, int32_t y, int32_t *cellReached) const = 0;

  protected:
    ~IPlatPeMesh() = default;
};

class IPlatPeInterface {
  public:
    // count vertices as x, y pairs.
    virtual IPlatPeShape *NewShape(uint32_t count, const int32_t *coords) = 0;
    // Null when the buffer is no mesh of the format (reported to the error
    // handler).
    virtual IPlatPeMesh *LoadMesh(const char *format, const void *data, uint32_t size,
                                  const char *const *options) = 0;
    // Frees every shape, mesh, path and collision record the interface made.
    virtual void DeleteAllObjects() = 0;
    // Frees the interface and everything it made.
    virtual void Destroy() = 0;

  protected:
    ~IPlatPeInterface() = default;
};

using PlatPeFactory = IPlatPeInterface *(*)(IPlatPeErrorHandler *handler);

struct PlatPeModule;
// Null when the library is absent.
PlatPeModule *PlatPeLoadLibrary(const char *fileName);
// Null when the module has no such export.
PlatPeFactory PlatPeGetExport(PlatPeModule *module, uint32_t ordinal);
void PlatPeFreeLibrary(PlatPeModule *module);
// Loads that are not freed yet (tests: the adapter unloads what it loads).
int32_t PlatPeLoadCount();
#if VD_TEST_BUILD
// 1: the stand-in is present, 0: absent, -1: as the environment says.
// exportMissing: the module loads without its factory.
void PlatPeSetPresentForTest(int32_t present, bool exportMissing);
#endif
