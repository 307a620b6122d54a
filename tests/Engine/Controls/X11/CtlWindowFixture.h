// The base of the controls' tests on a real X server (Xvfb): the frame
// system over a windowed device, an interactive property context (the
// controls' texts and edits read it) and one 16 x 16 font.
#pragma once

#include "../../Frame/X11/FrWindowTestSupport.h"
#include "Base/rtl/Prop.h"

class CtlWindowTest : public FrWindowTest {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        FrFontDefine(0, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
    }
    void TearDown() override {
        FrWindowTest::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }

    // A parent frame over the whole screen with the test's procedure.
    HFrame ScreenParent(FrProc proc) {
        const HFrame frame = FrCreate(0, 0, 0, proc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize size{sw, sh};
        FrSetRect(frame, &at, &size);
        return frame;
    }

    CPropContext *context = nullptr;
    float sw = 0, sh = 0;  // the screen in frame units
};
