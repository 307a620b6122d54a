// The out-of-line half of the window-object binding (CtlInstance.h).
#include "Engine/Controls/CtlInstance.h"

#include "Base/rtl/ExeBase.h"

void CCtl::InitLayout(Ui::CLayout *) {}

CCtl *CtlInstanceGet(const FrameMsg *msg) {
    ASSERT(msg->procData);
    if (!msg->procData)
        return nullptr;
    CCtl *self = reinterpret_cast<CCtl *>(*msg->procData);
    ASSERT(self);
    return self;
}

void CtlInstanceFree(const FrameMsg *msg) {
    ASSERT(msg->procData);
    if (!msg->procData)
        return;
    if (CCtl *self = reinterpret_cast<CCtl *>(*msg->procData)) {
        // The block came from MEM_ALLOC with the object built in place, so the destructor is
        // called by hand and the block freed separately.
        self->~CCtl();
        MemFree(self);
    }
    *msg->procData = 0;
}

namespace ctl_detail {

void CheckEmptyWord(const FrameMsg *msg) {
    ASSERT(msg->procData);
    ASSERT(*msg->procData == 0);  // a second object in the same entry
}

void CheckStored(const FrameMsg *msg, const CCtl *object) {
    ASSERT(CtlInstanceGet(msg) == object);
}

// A message may come without a data word, but a word that is there must already hold an object.
void CheckWordForOther(const FrameMsg *msg) {
    if (msg->procData)
        ASSERT(*msg->procData != 0);
}

void ArrangeLayout(CCtl *self, const FrArrangedMsg &arranged) {
    const FrRectF rect{arranged.left, arranged.bottom, arranged.right, arranged.top};
    CtlLayoutArrange(&self->layout, &rect);
}

// CtlInstanceProc runs FrDefProc before this, so that answer stands when the layout gives zero
// both ways. One non-zero side replaces both: {0, 20} sets the width to 0 as well.
void MeasureLayout(CCtl *self, const FrMeasureRecord &record) {
    const FrSize available{record.width, record.height};
    FrSize size{0.0f, 0.0f};
    CtlLayoutMeasure(&self->layout, &size, &available);
    // A layout that needs nothing leaves the frame system's own measuring.
    if (size.w != 0.0f || size.h != 0.0f)
        *record.desired = size;
}

}  // namespace ctl_detail
