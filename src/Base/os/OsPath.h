// Path arithmetic on UTF-16 file paths. Included through OsApi.h.
//
// Inside the program "\" is the separator of every path it composes; "/" is
// read as a separator too. A drive is a letter and ":"; a UNC root is two
// separators, a server name, a separator and a share name. The rules are
// pure text: they hold the same on every platform, and only the file-system
// wrappers translate to the host's form.
//
// A path that would have to be cut to fit its buffer is never handed on cut
// (it would name another file): the operation fails and leaves its outputs
// empty.
//
// No function here keeps state; any thread may call them.
#pragma once

#include <cstdint>

// True for either separator, "\" or "/".
inline bool OsPathIsSep(char16_t c) {
    return c == u'\\' || c == u'/';
}

// One part of OsPathSplit: at most 255 characters and the terminator.
inline constexpr uint32_t kOsPathPartChars = 256;

// OsPathMakeRelative: base names a directory (else its directory is used).
inline constexpr uint32_t kOsPathBaseIsDir = 2;

// Splits path into root, directory, name and extension; any output may be
// null, the others hold kOsPathPartChars characters.
//   root: "\\server\share" or "C:", else empty;
//   dir:  after the root up to and including the last separator;
//   name: the rest up to its last "." ("" for ".profile");
//   ext:  that "." and what follows it, else empty.
// Returns false, with every output empty, when a wanted part is longer than
// 255 characters. REQUIRES: path not null; no output overlaps path.
bool OsPathSplit(const char16_t *path, char16_t *root, char16_t *dir, char16_t *name, char16_t *ext);

// Joins the non-null, non-empty parts into out: root; dir followed by "\"
// unless it ends in a separator; name without one leading separator; ext with
// a "." in front unless it starts with one. Every "/" becomes "\". Returns
// false, with out empty, when the result does not fit outChars (outChars 0
// writes nothing). REQUIRES: out not null; root does not end in a separator;
// no part overlaps out.
bool OsPathJoin(char16_t *out, uint32_t outChars, const char16_t *root, const char16_t *dir, const char16_t *name,
                const char16_t *ext);

// The start of path's file-name part (after a UNC root, after the last "\",
// "/" or ":"); end, when given, receives the terminator's address.
// REQUIRES: path not null.
const char16_t *OsPathFindFileName(const char16_t *path, const char16_t **end = nullptr);
// The last "." of the file-name part, or the terminator. REQUIRES: path not null.
const char16_t *OsPathFindExt(const char16_t *path);
inline char16_t *OsPathFindExt(char16_t *path) {
    return const_cast<char16_t *>(OsPathFindExt(static_cast<const char16_t *>(path)));
}

// 1 when path is empty or begins with neither a separator nor a drive.
uint32_t OsPathIsRelative(const char16_t *path);

// target expressed relative to base's directory (base itself with
// kOsPathBaseIsDir): "." or ".." steps, then the rest of target, e.g. base
// C:\a\b\file and target C:\a\c\x.txt give ..\c\x.txt. Components compare
// case-sensitively, as the host's names do. Returns 0 with out empty when the
// two share no leading component or the result does not fit.
// REQUIRES: out, base and target not null; outChars > 0.
uint32_t OsPathMakeRelative(char16_t *out, uint32_t baseFlags, const char16_t *base, const char16_t *target,
                            uint32_t outChars);

// ---------------------------------------------------------------------------
// Folders. Every folder the program chooses can be set by an environment
// variable (tests and demos):
//   program   VD_PROGRAM_FOLDER, else the folder of the program file;
//   user data $XDG_DATA_HOME/Vendral, else ~/.local/share/Vendral;
//   documents $XDG_DOCUMENTS_DIR, else ~/Documents;
//   temporary $TMPDIR, else /tmp.
// Failures log "<call>() failed %#x" at level 2 with the system error and
// leave out empty. REQUIRES for all: out not null, outChars > 0.
// ---------------------------------------------------------------------------
// The folder an environment variable names (an absolute system path),
// joined with subfolder when given, as a program path with its final "\".
// False when the variable is unset or relative, or the result does not fit.
bool OsGetFolderFromEnv(const char *variable, const char16_t *subfolder, char16_t *out, uint32_t outChars);
// The full path of a module's file; module must be null (the program).
void OsGetModuleName(const void *module, char16_t *out, uint32_t outChars);
void OsGetExePath(char16_t *out, uint32_t outChars);
// The program's folder, with its final "\".
void OsGetProgramDir(char16_t *out, uint32_t outChars);
void OsGetCurrentDir(char16_t *out, uint32_t outChars);
// 1 on success. REQUIRES: path not null.
uint32_t OsSetCurrentDir(const char16_t *path);
// The first step of the start-up: relative paths resolve in the program's
// folder from then on.
void OsSetCurrentDirToProgram();
// The temporary folder with its final "\" and its length; "\tmp\" and 0 when
// the system names none that fits.
uint32_t OsGetTempDir(char16_t *out, uint32_t outChars);
// The documents folder, created when missing. REQUIRES: outChars >= kOsMaxPath.
void OsGetPersonalDir(char16_t *out, uint32_t outChars);
// The per-user data folder (not created here).
void OsGetUserDataDir(char16_t *out, uint32_t outChars);
// Logs the program, user data and temporary folders at level 1 without
// creating any (the documents folder is logged when first asked for).
void OsLogFolders();

// ---------------------------------------------------------------------------
// Absolute paths. Both resolve "." and ".." as text, without following links.
// ---------------------------------------------------------------------------
// 1 with the absolute form of path in out (which may be path's buffer), 0
// with out empty when it fails, is empty or does not fit.
// REQUIRES: out and path not null, outChars > 0.
uint32_t OsGetFullPath(char16_t *out, const char16_t *path, uint32_t outChars);
// The same with a relative path taken from baseDir instead of the current
// folder, which it never changes (another thread may be opening files). 0
// with out empty when baseDir is not a folder.
uint32_t OsGetFullPathIn(char16_t *out, const char16_t *path, uint32_t outChars, const char16_t *baseDir);

// ---------------------------------------------------------------------------
// Folder chains.
// ---------------------------------------------------------------------------
// PathCreateDirectory flags and results.
inline constexpr uint32_t kPathCreateChain = 0x01;         // every missing folder of the chain
inline constexpr uint32_t kPathCreateExistsIsError = 0x02;  // an existing folder is result 4
inline constexpr uint32_t kPathCreateSystemErrors = 0x04;  // system error numbers as results
inline constexpr uint32_t kPathCreateForFile = 0x08;       // path names a file: create its folder
enum : uint32_t {
    kPathCreateOk = 0,
    kPathCreateFailed = 1,
    kPathCreateAccessDenied = 2,
    kPathCreateIsFile = 3,
    kPathCreateExists = 4,
};
uint32_t PathCreateDirectory(const char16_t *path, uint32_t flags);

// PathRemoveDirectory flags.
inline constexpr uint32_t kPathRemoveParents = 0x01;
inline constexpr uint32_t kPathRemoveForFile = 0x08;
// Removes the folder, then with kPathRemoveParents each parent while removal
// succeeds; stops at anything that is not a folder, at a symbolic link and at
// the first folder that stays. Returns true when the first folder was removed.
bool PathRemoveDirectory(const char16_t *path, uint32_t flags);
// 1 when path exists and is not a folder.
uint32_t PathIsFile(const char16_t *path);
// 1 when the file was deleted.
uint32_t PathDeleteFile(const char16_t *path);
