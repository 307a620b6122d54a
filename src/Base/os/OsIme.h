// Input methods: composition, candidate, reading and status records for the
// UI's own IME windows, so that no input-method window is drawn over the
// game. The layer sits on the input layer's IME hooks (OsInput.h) and asks
// an input-method backend (PlatIme.h) for the input method's state; the
// records reach the UI as input records of the types kOsInputComposition,
// kOsInputCandidateOpen/Change/Close, kOsInputReading/ReadingClose and
// kOsInputImeStatus, their data a MemAlloc block the consumer frees.
//
// Everything runs on the game window's thread.
#pragma once

#include <cstdint>

#include "Base/os/OsInput.h"
#include "Platform/PlatIme.h"

// Language kinds (also the flags of a status record).
enum : uint32_t {
    kImeLangNone = 0,
    kImeLangKorean = 1,
    kImeLangTraditionalChinese = 2,
    kImeLangSimplifiedChinese = 3,
    kImeLangJapanese = 4,
};

// The record layouts (all fields u32).
struct ImeCompositionHeader {
    uint32_t compStart;
    uint32_t compEnd;
    uint32_t cursor;
    uint32_t composing;
    uint32_t koreanStyle;
    uint32_t clauseCount;
    uint32_t textBytes;    // the mirror's text with its terminator
    uint32_t clauseBytes;  // 12 per clause
};
struct ImeClause {
    uint32_t start;
    uint32_t end;
    uint32_t attribute;  // 0..5 as the input method gives them, 6 any other
};
struct ImeCandidateHeader {
    uint32_t vertical;
    uint32_t count;
    uint32_t numberFlag;
    int32_t selected;  // absolute, or -1
    uint32_t pageStart;
    uint32_t pageSize;
    uint32_t stringCount;
    uint32_t stringBytes;
};
inline constexpr uint32_t kImeCandidateRecordBytes = 5152;
inline constexpr uint32_t kImeCandidateMaxChars = 255;
struct ImeReadingHeader {
    uint32_t horizontal;
    uint32_t count;
    int32_t errorIndex;
    uint32_t charBytes;  // 4 per character: the unit and a 0 unit
};

// The language kind of a keyboard layout.
uint32_t OsImeLanguageKind(PlatKeyLayout layout);

// Sets the input-method backend (null: none). The default is the desktop's
// input method as the host window layer reports it (PlatImeHostBackend);
// tests set a scripted one.
void OsImeSetBackend(const PlatImeBackend *backend);

// For the graphics back end that owns the game window.
void OsImeCreate();
void OsImeSetWindow(PlatWindow *hwnd);
void OsImeDestroy(PlatWindow *hwnd);
void OsImeSetFullScreen(bool fullScreen);
// The back end's IME command: 0 disable, 1 enable, 2 close the candidate
// list, 3 select (index), 4 select and page there (index), 5 cancel the
// composition, 6 complete it. Unknown operations do nothing.
void OsImeCommand(uint32_t operation, uint32_t list, uint32_t index);
void OsImeDisable();
void OsImeEnable();
void OsImeCandidateClose(uint32_t list);
void OsImeCandidateSelect(uint32_t list, uint32_t index);
void OsImeCandidateSelectPage(uint32_t list, uint32_t index);
void OsImeCompositionCancel();
void OsImeCompositionComplete();

// For the focused edit control.
void OsImeSetText(const char16_t *text, uint32_t count);
void OsImeSetSelection(uint32_t cursor, uint32_t start, uint32_t end);
void OsImeSetCaretRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void OsImePageDown();
void OsImePageUp();

// The input layer's hooks (installed by OsImeCreate).
uint32_t OsImeFilter(OsInputMsg *msg, PlatWParam wparam);
uint32_t OsImeTranslate(const OsInputMsg *msg, OsInputEvent *out);
uint32_t OsImeTranslateServices(const OsInputMsg *msg, OsInputEvent *out);
void OsImeFocus(PlatWindow *hwnd);
void OsImeKillFocus(PlatWindow *hwnd);
uint32_t OsImeKeyFilter(const PlatMsg *msg);

// The mirror of the focused edit control (tests and the UI's debugging).
struct ImeEditState;
const ImeEditState *OsImeGetEditState();
// The mirror's text (terminated) and its composition range.
const char16_t *OsImeEditText(const ImeEditState *state, uint32_t *compStart, uint32_t *compEnd,
                              uint32_t *cursor);
