// The installer's queries that the downloader needs, and the table of UI
// services through which the installer shows its message boxes. (The least
// form of these: the installer proper brings the full versions.)
//
// Thread rules: as InApi.h.
#pragma once

#include <cstdint>

// Message-box buttons and answers.
inline constexpr uint32_t kInBoxOk = 0;     // flags: OK only
inline constexpr uint32_t kInBoxError = 0x10;  // flags: error icon
inline constexpr uint32_t kInAnswerOk = 1;

// What the installer asks of the user interface, which lies above it. Until
// the dialog kit fills it, a message box goes to the log (level 2) and to
// standard error and answers OK.
struct InUiServices {
    // (text, caption, flags) -> the answer (kInAnswerOk).
    uint32_t (*messageBox)(const char *text, const char *caption, uint32_t flags);
};
// Null restores the default.
void InSetUiServices(const InUiServices *services);
uint32_t InMessageBox(const char *text, const char *caption, uint32_t flags);

// Administrator rights: whether the user may write the program's files.
// The platform has no elevated restart, so InRequireAdmin is InIsAdmin,
// with a message box (installer text 5) when it is 0.
uint32_t InIsAdmin();
uint32_t InRequireAdmin();
// Test seam: the answer of InIsAdmin (null: the program's own).
void InSetIsAdminForTest(uint32_t (*isAdmin)());

// The registered install disc folder ("CD" of the product key, the user's
// root first), empty when none. REQUIRES: outChars >= 1.
void InGetCdPath(uint32_t outChars, char16_t *out);
// Records an installed chapter: "Chapter n" = "1" in every root that holds
// the installation's "Path".
void InSetChapter(uint32_t chapter);
