// Path arithmetic: splitting, joining and relating paths as text.
#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Str.h"

#include <initializer_list>

namespace {

// Takes paths apart and puts them together by scanning for separators, without asking the file
// system. Splitting and the file-name search step over a UNC root first, so that a server or share
// name is not taken for a file name. Joining and relating write through Builder, which counts
// characters against the buffer and on overflow empties it instead of cutting. OsPathMakeRelative
// ties these together: split and join reduce the base to its directory, the shared components are
// measured, then the steps up and the rest of the target are written.
bool IsLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Length of a UNC root ("\\server\share", also when cut short), else 0.
uint32_t UncRootLength(const char16_t *path) {
    // path[1] is read only when path[0] is a separator, so an empty string is not read past its
    // terminator.
    if (!OsPathIsSep(path[0]) || !OsPathIsSep(path[1]))
        return 0;
    uint32_t i = 2;
    while (path[i] && !OsPathIsSep(path[i]))
        ++i;
    // "\\server\share\x" gives 14, which leaves the separator after the share outside the root;
    // "\\server" alone gives 8.
    if (OsPathIsSep(path[i])) {
        ++i;
        while (path[i] && !OsPathIsSep(path[i]))
            ++i;
    }
    return i;
}

uint32_t RootLength(const char16_t *path) {
    if (uint32_t unc = UncRootLength(path))
        return unc;
    return IsLetter(path[0]) && path[1] == u':' ? 2 : 0;
}

// True when [a, a + aChars) and [b, b + bChars) share a unit.
bool Overlaps(const char16_t *a, size_t aChars, const char16_t *b, size_t bChars) {
    return a < b + bChars && b < a + aChars;
}

// Copies [begin, end) into a part buffer; false when it is too long.
bool CopyPart(char16_t *out, const char16_t *begin, const char16_t *end) {
    if (!out)
        return true;
    size_t n = static_cast<size_t>(end - begin);
    // 255 characters and the terminator fill the buffer; one more would leave the terminator no
    // place.
    if (n >= kOsPathPartChars)
        return false;
    MemCopy(out, begin, n * sizeof(char16_t));
    out[n] = 0;
    return true;
}

// Appends to a bounded buffer, turning "/" into "\"; remembers overflow.
struct Builder {
    char16_t *out;
    uint32_t cap;  // characters including the terminator
    uint32_t n = 0;
    bool overflow = false;

    void Put(char16_t c) {
        // The last place is kept for the terminator: with cap 4 three characters fit and the
        // fourth sets overflow. A cap of 0 overflows on the first character.
        if (n + 1 >= cap) {
            overflow = true;
            return;
        }
        out[n++] = c == u'/' ? u'\\' : c;
    }
    void Put(const char16_t *s, size_t count) {
        for (size_t i = 0; i < count && !overflow; ++i)
            Put(s[i]);
    }
    void Put(const char16_t *s) { Put(s, StrLenW(s)); }
    bool Finish() {
        if (cap == 0)
            return false;
        if (overflow)
            n = 0;
        out[n] = 0;
        return !overflow;
    }
};

// Length of the component at p: up to and including the next separator, or
// to the end.
uint32_t ComponentLength(const char16_t *p) {
    uint32_t i = 0;
    while (p[i] && !OsPathIsSep(p[i]))
        ++i;
    // "a\b" gives 2, the "b" after it 1, and the terminator 0, which is what ends the loop in
    // CommonLength.
    return p[i] ? i + 1 : i;
}

// Length of the common leading part of a and b in whole components, 0 when
// their first components differ.
uint32_t CommonLength(const char16_t *a, const char16_t *b) {
    uint32_t n = 0;
    for (;;) {
        uint32_t la = ComponentLength(a + n);
        uint32_t lb = ComponentLength(b + n);
        if (la == 0 || la != lb || StrCompareW(a + n, b + n, la) != 0)
            break;
        n += la;
    }
    // A bare drive ("C:") counts with its separator position.
    if (n == 2 && IsLetter(a[0]) && a[1] == u':')
        n = 3;
    // Both strings are then exactly "C:", so 3 lies beyond their length of 2. A caller must
    // compare the result with a string's length before indexing with it, as OsPathMakeRelative
    // does.
    return n;
}

}  // namespace

bool OsPathSplit(const char16_t *path, char16_t *root, char16_t *dir, char16_t *name, char16_t *ext) {
    ASSERT(path);
    const size_t pathChars = StrLenW(path) + 1;
    for (const char16_t *part : {root, dir, name, ext})
        ASSERT(!part || !Overlaps(part, kOsPathPartChars, path, pathChars));

    const char16_t *end = path + pathChars - 1;
    const char16_t *rootEnd = path + RootLength(path);
    const char16_t *nameStart = rootEnd;
    // "C:\a.b\c.tar.gz" has its root end at 2 and its name start at 7: dir is "\a.b\", name
    // "c.tar" and ext ".gz". The dot in the folder is not seen, as the extension scan begins at
    // nameStart.
    for (const char16_t *p = rootEnd; p < end; ++p) {
        if (OsPathIsSep(*p))
            nameStart = p + 1;
    }
    const char16_t *extStart = end;
    for (const char16_t *p = nameStart; p < end; ++p) {
        if (*p == u'.')
            extStart = p;
    }
    if (CopyPart(root, path, rootEnd) && CopyPart(dir, rootEnd, nameStart) && CopyPart(name, nameStart, extStart) &&
        CopyPart(ext, extStart, end))
        return true;
    // Parts copied before the one that was too long already hold text, so all of them are cleared.
    for (char16_t *part : {root, dir, name, ext}) {
        if (part)
            part[0] = 0;
    }
    return false;
}

bool OsPathJoin(char16_t *out, uint32_t outChars, const char16_t *root, const char16_t *dir, const char16_t *name,
                const char16_t *ext) {
    ASSERT(out);
    // out is written while later parts are still to be read, so shared memory would change a part
    // before its turn.
    for (const char16_t *part : {root, dir, name, ext})
        ASSERT(!part || !Overlaps(out, outChars, part, StrLenW(part) + 1));
    Builder b{out, outChars};
    if (root && root[0]) {
        ASSERT(!OsPathIsSep(root[StrLenW(root) - 1]));
        b.Put(root);
    }
    if (dir && dir[0]) {
        uint32_t len = StrLenW(dir);
        b.Put(dir, len);
        if (!OsPathIsSep(dir[len - 1]))
            b.Put(u'\\');
    }
    // A non-empty dir has already ended in a separator, and a second one from name would double
    // it.
    if (name && name[0])
        b.Put(OsPathIsSep(name[0]) ? name + 1 : name);
    if (ext && ext[0]) {
        if (ext[0] != u'.')
            b.Put(u'.');
        b.Put(ext);
    }
    return b.Finish();
}

const char16_t *OsPathFindFileName(const char16_t *path, const char16_t **end) {
    ASSERT(path);
    // For a bare "\\server\share" this is already the terminator, so the name is empty rather than
    // "share".
    const char16_t *p = path + UncRootLength(path);
    const char16_t *name = p;
    for (; *p; ++p) {
        if (OsPathIsSep(*p) || *p == u':')
            name = p + 1;
    }
    if (end)
        *end = p;
    return name;
}

const char16_t *OsPathFindExt(const char16_t *path) {
    ASSERT(path);
    const char16_t *end;
    const char16_t *p = OsPathFindFileName(path, &end);
    const char16_t *ext = end;
    for (; p < end; ++p) {
        if (*p == u'.')
            ext = p;
    }
    return ext;
}

uint32_t OsPathIsRelative(const char16_t *path) {
    ASSERT(path);
    if (!path[0])
        return 1;
    // "C:x" and "\x" count as not relative too: the test looks at the start alone, not at whether
    // the path is complete.
    return OsPathIsSep(path[0]) || (IsLetter(path[0]) && path[1] == u':') ? 0 : 1;
}

uint32_t OsPathMakeRelative(char16_t *out, uint32_t baseFlags, const char16_t *base, const char16_t *target,
                            uint32_t outChars) {
    ASSERT(out && base && target && outChars > 0);
    // Emptied first, so that each early return below leaves out empty.
    out[0] = 0;
    char16_t baseDir[kOsMaxPath];
    if (baseFlags & kOsPathBaseIsDir) {
        if (StrLenW(base) >= kOsMaxPath)
            return 0;
        StrCopyW(baseDir, base, kOsMaxPath);
    } else {
        // Joining only root and dir drops the file name, keeps the final separator that marks the
        // last component as a folder, and turns "/" into "\" before the comparison.
        char16_t root[kOsPathPartChars], dir[kOsPathPartChars];
        if (!OsPathSplit(base, root, dir, nullptr, nullptr) ||
            !OsPathJoin(baseDir, kOsMaxPath, root, dir, nullptr, nullptr))
            return 0;
    }
    const uint32_t n = CommonLength(baseDir, target);
    if (n == 0)
        return 0;
    const uint32_t baseLen = StrLenW(baseDir);
    const uint32_t targetLen = StrLenW(target);

    Builder b{out, outChars};
    if (n >= baseLen) {
        b.Put(u'.');
    } else {
        // With baseDir "C:\a\b\" and target "C:\a\c\x.txt", n is 5 and baseLen 7. The one
        // component left, "b\", gives one "..", and the target is then copied from index 4 as
        // "\c\x.txt". A separator at n, left by a doubled one, is skipped so that it does not
        // count as a step up.
        uint32_t i = OsPathIsSep(baseDir[n]) ? n + 1 : n;
        bool first = true;
        while (i < baseLen) {
            if (!first)
                b.Put(u'\\');
            b.Put(u"..", 2);
            first = false;
            i += ComponentLength(baseDir + i);
        }
        if (first)
            b.Put(u'.');  // only a separator remained
    }
    if (n < targetLen) {
        uint32_t from = n;
        if (!OsPathIsSep(target[n])) {
            // A matched component that does not end the target includes its separator. Starting
            // one character earlier reuses it to divide the steps from the rest.
            ASSERT(OsPathIsSep(target[n - 1]));
            from = n - 1;
        }
        b.Put(target + from);
    }
    return b.Finish() ? 1 : 0;
}
