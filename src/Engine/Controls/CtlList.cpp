// Multi-column list: rows of cells in one frame, scrolled by whole rows.
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"

CCtlList::CCtlList(HFrame listFrame) : frame(listFrame) {}

CCtlList::~CCtlList() = default;

void CCtlList::DrawCell(const FrPoint &, int32_t, int32_t, const float *, uint32_t, CArray<HGrModel> *) {}

void CCtlList::MeasureCell(FrSize *out, int32_t, int32_t, const FrSize &) {
    *out = FrSize{0.0f, 3.0f};
}

void CCtlListOwnerDraw::DrawCell(const FrPoint &, int32_t, int32_t, const float *, uint32_t, CArray<HGrModel> *) {}

void CCtlListOwnerDraw::MeasureCell(FrSize *out, int32_t, int32_t, const FrSize &) {
    *out = FrSize{0.0f, 0.0f};
}

uintptr_t CtlListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase)
        reinterpret_cast<FrProcQuery *>(value)->baseProc = CtlDefProc;
    return FrDefProc(msg, value, out);
}
