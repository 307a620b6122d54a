// Composites: handles, equipment and link slots, costume overrides, the
// build queue, and the simple and non-player-character composites.
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"

// filled by the model module (skeleton only)
CIComposite::CIComposite() = default;
CIComposite::~CIComposite() = default;
uint32_t CIComposite::GetItemClassFlags(uint32_t) { return 0; }
void CIComposite::AddItem(uint32_t) {}
void CIComposite::RefreshItem(uint32_t) {}
void CIComposite::RemoveItem(uint32_t) {}
uint32_t CIComposite::Update() { return 1; }
uint32_t CIComposite::AcceptPartModel(HModel) { return 1; }
uint32_t CIComposite::GetProfession() { return 11; }
void CpsUpdate(uint32_t) {}
void CpsSetCurrent(HComposite) {}
void CpsReleaseAll() {}
uint32_t CpsShutdown() { return 0; }
CIComposite *CpsCurrent() { return nullptr; }
static const CpsClientQueries kNone{};
const CpsClientQueries &CpsQueries() { return kNone; }
void CpsSetClientQueries(const CpsClientQueries &) {}
CpsItemData CpsItemGet(uint32_t) { return {}; }
