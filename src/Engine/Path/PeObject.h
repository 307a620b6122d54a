// The adapter's record, shared by its lifetime (PeObject.cpp) and its
// queries (PeApi.cpp).
#pragma once

#include <cstdint>

#include "Platform/PlatPathEngine.h"

// Logs the library's errors and lets it go on.
class PeErrorHandler final : public IPlatPeErrorHandler {
  public:
    int32_t Handle(const char16_t *type, const char16_t *description, const char16_t *const *attributes) override;
};

struct PeHolder {
    IPlatPeInterface *library = nullptr;  // the main interface, or none
    IPlatPeMesh *mesh = nullptr;
    IPlatPeShape *shape = nullptr;
    PeErrorHandler *errors = nullptr;
    PlatPeModule *module = nullptr;
    PlatPeFactory factory = nullptr;
};

// Every position look-up of the adapter reaches this far from the mesh.
inline constexpr int32_t kPeRange = 50000;
