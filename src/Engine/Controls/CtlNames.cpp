// The controls' procedures named after themselves, for whoever describes
// the frame tree outside the program: shared names (FrNameSharedProc), which
// give way to a window's own.
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDescribe.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"

void CtlNameProcs() {
#define VD_CTL_NAME(proc) FrNameSharedProc(proc, #proc)
    VD_CTL_NAME(CtlDefProc);
    VD_CTL_NAME(CtlDefGroupProc);
    VD_CTL_NAME(CtlBtnProc);
    VD_CTL_NAME(CtlTextBtnProc);
    VD_CTL_NAME(CtlEditProc);
    VD_CTL_NAME(CtlEditAutoCompleteProc);
    VD_CTL_NAME(CtlImeReadingProc);
    VD_CTL_NAME(CtlImeCandProc);
    VD_CTL_NAME(CtlProgressProc);
    VD_CTL_NAME(CtlTextMlProc);
    VD_CTL_NAME(CtlSliderProc);
    VD_CTL_NAME(CtlListProc);
    VD_CTL_NAME(CtlPageProc);
    VD_CTL_NAME(CtlDropListProc);
    VD_CTL_NAME(CtlTextProc);
    VD_CTL_NAME(CtlImgProc);
    VD_CTL_NAME(CtlImageListProc);
    VD_CTL_NAME(CtlScrollProc);
    VD_CTL_NAME(CtlViewProc);
    VD_CTL_NAME(CtlViewClipProc);
    VD_CTL_NAME(CtlTextSelectableProc);
    VD_CTL_NAME(CtlFrameListProc);
    VD_CTL_NAME(CtlFrameListSelProc);
    VD_CTL_NAME(CtlDragModelProc);
#undef VD_CTL_NAME
}
