// Inside the books: what the window and the layouts share beyond the
// family's face.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"

// The frame system's key id that closes the book (the dialogs' close key).
inline constexpr uint32_t kBkCloseKey = 9;

// The drags the books start and take: a page of a book {book item, page
// index} and an item (kBkDragItem, its id as the data word); a target that
// takes a page item answers kBkDragAccept. The cursors of a drag's
// feedback.
inline constexpr uint32_t kBkDragBookEntry = 1, kBkDragAccept = 3;
inline constexpr uint32_t kBkCursorRefused = 8957, kBkCursorNoDrop = 89820, kBkCursorCarry = 9075;
inline uint32_t BkDraggedItem(const FrDragMsg &d) {
    return uint32_t(reinterpret_cast<uintptr_t>(d.data));
}
// The source's cursor while no target (accepted 0) or a target takes it.
void BkDragFeedback(HFrame frame, bool accepted);
// A page's body: a scrolling view of markup text, shown with a body and
// hidden without one.
HFrame BkMakeBodyView(HFrame parent, int32_t childId);
void BkShowBody(HFrame view, const char16_t *body);

// Plays an archive sound file at the character the client controls.
void BkPlaySound(uint32_t soundFile);

// How every book texture and material is made.
inline constexpr uint32_t kBkTextureFlags = 48, kBkTextureFlagsGreyed = 112;
inline constexpr uint32_t kBkTextureOp = 7, kBkTextureStage = 402, kBkMaterialFlags = 992;
// The image lists of the books: format, op and stage flags.
inline constexpr uint32_t kBkListOp = 7, kBkListStage = 18;

// A one-texture material in the books' way; null for a null texture. The
// caller keeps its texture reference and closes the material.
HGrMaterial BkMaterialFromTexture(HGrTexture texture);
HGrMaterial BkMaterialFromFile(uint32_t file, uint32_t textureFlags);

// The icon list's cell of a column in a state; 15 draws nothing.
uint32_t BkIconCell(uint32_t column, uint32_t state);
