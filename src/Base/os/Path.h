// File-name operations built on the OS layer's split and join, and the
// product's identity. Included through RtlApi.h.
//
// Each operation splits its input into parts and joins the wanted ones into
// out. A result that does not fit outChars is not handed on cut (it would
// name another file): the operation returns false and leaves out empty.
// Inputs may be the same buffer as out unless noted. Any thread may call them.
#pragma once

#include <cstdint>

#include "Base/os/OsApi.h"
#include "Base/rtl/Array.h"

// REQUIRES for all: out not null, outChars > 0, inputs not null.
// The folder of the program file (with its final "\"), or the folder that
// VD_PROGRAM_FOLDER names.
bool PathGetProgramDir(char16_t *out, uint32_t outChars);
// dir and name joined with one "\".
bool PathCombine(char16_t *out, const char16_t *dir, const char16_t *name, uint32_t outChars);
// Root and directory (with its final "\").
bool PathGetDir(char16_t *out, const char16_t *path, uint32_t outChars);
// The path without its extension.
bool PathRemoveExt(char16_t *out, const char16_t *path, uint32_t outChars);
// The path with its extension replaced by ext ("." optional). REQUIRES: out is not ext.
bool PathSetExt(char16_t *out, const char16_t *path, const char16_t *ext, uint32_t outChars);
// The path, with ext added only when it has no extension. REQUIRES: out is not ext.
bool PathSetDefaultExt(char16_t *out, const char16_t *path, const char16_t *ext, uint32_t outChars);
// Name and extension.
bool PathGetFileName(char16_t *out, const char16_t *path, uint32_t outChars);

// The extension of the main program file: none on this platform, so the
// program "Vd" and its side images ("Vd.tmp", "Vd.000" .. "Vd.999") never
// share a name. Self-update and install decide by it.
inline constexpr char16_t kPathProgramExt[] = u"";
// 1 when the file-name part of path has the program's extension (letters
// compared without case); a dot in a folder name is no extension.
uint32_t PathHasProgramExt(const char16_t *path);

// ---------------------------------------------------------------------------
// Directory walks (the OS layer's).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kPathFindFiles = 0x01;
inline constexpr uint32_t kPathFindDirs = 0x02;
inline constexpr uint32_t kPathFindHidden = 0x04;
inline constexpr uint32_t kPathFindSystem = 0x08;
inline constexpr uint32_t kPathFindRecurse = 0x10;

struct PathFindEntry {
    uint32_t kind;  // 1 file or 2 directory, + 4 hidden, + 8 system
    uint64_t size;
    uint64_t lastWriteTime;  // FILETIME, UTC
    char16_t path[kOsMaxPath];
};

// Appends the entries that match pattern ("folder\name pattern" with * and
// ?): each entry's path is the pattern's folder joined with the found name.
// With kPathFindRecurse, or "**" in the pattern, walks the subfolders depth
// first with the same name pattern; symbolic links to folders are listed but
// never followed. "." and ".." are never listed; an entry whose path would
// not fit is left out.
void PathFindFiles(CArray<PathFindEntry> *entries, const char16_t *pattern, uint32_t flags);

// ---------------------------------------------------------------------------
// Product identity.
// ---------------------------------------------------------------------------
// "Vd": file names and the install folder.
const char16_t *ProductGetShortName();
// "Vendral": the settings key and the window title.
const char16_t *ProductGetName();
uint32_t ProductGetBuild();
