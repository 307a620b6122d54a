// The product's small drawing routines: the focus and highlight border
// drawn around controls.
//
// The routines that add models do so during the frame's draw message for
// the layer they name (the frame system's content rule). Art is named by
// archive file ids and drawn like any texture.
//
// Thread rules: the frame system's thread only; no locks. Misuse asserts.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// The border around a control: nothing when both flags are 0, else the
// rectangle grown by 2 on every side with border image 0 (only second),
// 1 (only first) or 2 (both) as a nine-grid of a 16 x 16 texture in
// thirds. out as the frame system's content calls take it.
void UiArtDrawBorder(HFrame frame, const FrRectF &rect, uint32_t layer, uint32_t first, uint32_t second, HGrModel *out);
