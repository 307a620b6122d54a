// Text styles and the frame's text part.
#include "Engine/Frame/FrPriv.h"

void FrTextPartInit(CFrame *frame, const CFrame *parent) {
    // filled by the FrText module
    frame->fontId = parent ? parent->fontId : 0;
}
