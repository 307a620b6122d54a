// What the vendor benchmarks share: a page's or list's place on the
// screen, the settling of one frame's layout and content, and the
// reference rows they are measured against.
#pragma once

#include <string>
#include <vector>

#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Text/TextApi.h"

namespace vn_bench {

inline void Settle() {
    FrLayoutRun();
    FrContentTick(0.0f);
    TextBufferReleaseAll();
}

// 420 x 600 at x, 40 up from the bottom.
inline void Place(HFrame f, float x) {
    const FrPoint at{x, 40};
    const FrSize size{420, 600};
    FrSetRect(f, &at, &size);
}

// The reference: a selectable text row for each text in a selecting frame
// list, laid out, built and destroyed.
inline void Rows(const std::vector<std::u16string> &texts) {
    const HFrame list = FrCreate(0, 0, 0, CtlFrameListSelProc, 0, nullptr);
    Place(list, 520);
    for (uint32_t r = 0; r < texts.size(); ++r) {
        const HFrame row = CtlFrameListAddRow(list, kCtlSelSingleLine, r + 1, CtlTextSelectableProc, 0);
        FrSendMsg(row, 79, reinterpret_cast<uintptr_t>(texts[r].c_str()), nullptr);
    }
    Settle();
    FrDestroy(list);
}

}  // namespace vn_bench
