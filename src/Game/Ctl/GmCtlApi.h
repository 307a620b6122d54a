// The controls every game window family shares. This header is the
// folder's public face.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"

// ---------------------------------------------------------------------------
// The name entry rows of the guild, party and vendor windows: an edit that
// lets go of the keyboard when its line is done, and a "+" button beside it.
// ---------------------------------------------------------------------------
// Entry flags of GmEditBoxProc (FrSetProcFlags): the edit keeps the focus on
// that key. Without them Enter, Escape and Tab each drop it, after the
// edit's own notification has gone out to the parent.
enum GmEditBoxFlags : uint32_t {
    kGmEditKeepFocusOnEnter = 0x01,
    kGmEditKeepFocusOnEscape = 0x02,
    kGmEditKeepFocusOnTab = 0x04,
};
uintptr_t GmEditBoxProc(const FrameMsg *msg, uintptr_t value, void *out);
// A framed product button in its other look, labelled "+", measured 16
// wider than the product button would be.
uintptr_t GmPlusBtnProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The icon texture cache: skill icons by archive file id, each file loaded
// once and shared by every skill image. Entries hold a count of users; idle
// ones stay for reuse, the ones used longest ago leaving first when the
// cache is trimmed. One cache in the process, alive while it has a user
// (the game screen, the skill image class).
// ---------------------------------------------------------------------------
struct GmCtlTextureCache;
struct MsnSkillFilesMsg;
// When the cache holds one, every texture it loads afterwards is converted
// to this format (an ImgFormat) and size.
struct GmCtlTexCacheFormat {
    uint32_t format, width, height;
};

GmCtlTextureCache *GmCtlTexCacheCreate();
// REQUIRES: no entry still in use.
void GmCtlTexCacheDestroy(GmCtlTextureCache *cache);
// One more user of the file's entry (made, and its file loaded, when new).
// With texture: a new handle the caller closes, and the entry counts as
// used now; without, its place in the age order stays.
void GmCtlTexCacheAcquire(GmCtlTextureCache *cache, uint32_t fileId, HGrTexture *texture);
// A new handle on a held entry's texture; the entry counts as used now.
// REQUIRES: the entry exists and has a user; texture not null.
void GmCtlTexCacheGetTexture(GmCtlTextureCache *cache, uint32_t fileId, HGrTexture *texture);
// One user less; the entry and its texture stay, idle at 0.
// REQUIRES: the entry exists and has a user.
void GmCtlTexCacheRelease(GmCtlTextureCache *cache, uint32_t fileId);
// Makes an idle entry for the file when there is none; an existing entry
// is left as it is.
void GmCtlTexCachePreload(GmCtlTextureCache *cache, uint32_t fileId);
// A copy of the record (null: none) for the textures loaded from now on.
void GmCtlTexCacheSetFormat(GmCtlTextureCache *cache, const GmCtlTexCacheFormat *format);
// Drops idle entries, those used longest ago first, until at most maximum
// remain or no idle one is left.
void GmCtlTexCacheTrim(GmCtlTextureCache *cache, uint32_t maximum);

// The process's cache: AddRef makes it for its first user; the release of
// its last user destroys it. REQUIRES (release): a user holds it.
GmCtlTextureCache *GmCtlTexCacheAddRef();
void GmCtlTexCacheReleaseModule();
// The cache while one exists, else null.
GmCtlTextureCache *GmCtlTexCacheShared();
// The map manifest's icon files, preloaded in order; ids that name no file
// are skipped. REQUIRES: the cache exists.
void GmCtlTexCachePreloadList(const MsnSkillFilesMsg *list);
// Down to 100 entries, when the game view is left. REQUIRES: the cache
// exists.
void GmCtlTexCacheTrimShared();
