// File-name operations and the product's identity.
#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/os/Path.h"
#include "Base/rtl/Str.h"

namespace {

using Part = char16_t[kOsPathPartChars];

struct Parts {
    Part root, dir, name, ext;
};

bool Overlaps(const char16_t *out, uint32_t outChars, const char16_t *in) {
    const char16_t *inEnd = in + StrLenW(in) + 1;
    return out < inEnd && in < out + outChars;
}

// Leaves out empty on failure, as every operation here does.
bool Fail(char16_t *out) {
    out[0] = 0;
    return false;
}

}  // namespace

bool PathGetProgramDir(char16_t *out, uint32_t outChars) {
    ASSERT(out && outChars > 0);
    OsGetProgramDir(out, outChars);
    return out[0] != 0;
}

bool PathCombine(char16_t *out, const char16_t *dir, const char16_t *name, uint32_t outChars) {
    ASSERT(out && outChars > 0);
    ASSERT(dir && name);
    // An input in out's buffer would be overwritten while it is read.
    char16_t dirCopy[kOsMaxPath], nameCopy[kOsMaxPath];
    if (Overlaps(out, outChars, dir)) {
        if (StrLenW(dir) >= kOsMaxPath)
            return Fail(out);
        dir = StrCopyW(dirCopy, dir, kOsMaxPath);
    }
    if (Overlaps(out, outChars, name)) {
        if (StrLenW(name) >= kOsMaxPath)
            return Fail(out);
        name = StrCopyW(nameCopy, name, kOsMaxPath);
    }
    return OsPathJoin(out, outChars, nullptr, dir, name, nullptr);
}

bool PathGetDir(char16_t *out, const char16_t *path, uint32_t outChars) {
    ASSERT(out && outChars > 0 && path);
    Parts p;
    if (!OsPathSplit(path, p.root, p.dir, nullptr, nullptr))
        return Fail(out);
    return OsPathJoin(out, outChars, p.root, p.dir, nullptr, nullptr);
}

bool PathRemoveExt(char16_t *out, const char16_t *path, uint32_t outChars) {
    ASSERT(out && outChars > 0 && path);
    Parts p;
    if (!OsPathSplit(path, p.root, p.dir, p.name, nullptr))
        return Fail(out);
    return OsPathJoin(out, outChars, p.root, p.dir, p.name, nullptr);
}

bool PathSetExt(char16_t *out, const char16_t *path, const char16_t *ext, uint32_t outChars) {
    ASSERT(out && outChars > 0 && path && ext);
    ASSERT(!Overlaps(out, outChars, ext));
    Parts p;
    if (!OsPathSplit(path, p.root, p.dir, p.name, nullptr))
        return Fail(out);
    return OsPathJoin(out, outChars, p.root, p.dir, p.name, ext);
}

bool PathSetDefaultExt(char16_t *out, const char16_t *path, const char16_t *ext, uint32_t outChars) {
    ASSERT(out && outChars > 0 && path && ext);
    ASSERT(!Overlaps(out, outChars, ext));
    Parts p;
    if (!OsPathSplit(path, p.root, p.dir, p.name, p.ext))
        return Fail(out);
    return OsPathJoin(out, outChars, p.root, p.dir, p.name, p.ext[0] ? p.ext : ext);
}

bool PathGetFileName(char16_t *out, const char16_t *path, uint32_t outChars) {
    ASSERT(out && outChars > 0 && path);
    Parts p;
    if (!OsPathSplit(path, nullptr, nullptr, p.name, p.ext))
        return Fail(out);
    return OsPathJoin(out, outChars, nullptr, nullptr, p.name, p.ext);
}

const char16_t *ProductGetShortName() {
    return u"Vd";
}

uint32_t PathHasProgramExt(const char16_t *path) {
    ASSERT(path);
    return StrCompareNoCaseW(OsPathFindExt(path), kPathProgramExt) == 0 ? 1 : 0;
}

const char16_t *ProductGetName() {
    return u"Vendral";
}

uint32_t ProductGetBuild() {
    return 36852;
}
