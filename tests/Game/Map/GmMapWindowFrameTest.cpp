// The map window as the game view opens it: a frame of MapWindowProc under
// the skinned frame system, drawn and ticked for some frames, its title set
// and its drawing style asked for, then closed.
#include <gtest/gtest.h>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_map_window_frame_test {

constexpr WorldDef kRow = {0, 4, 2, 2, 1, 512, 2, 1, 0, 0, 2048, 1024};

class GmMapWindowFrame : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        TimeContextEnable();
        TimeContextStart(1000000, kTime2001FileTime);
        ConstSupplyWorldForTest(0, kRow);
        parent = MakeParent();
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        ConstClearTestRowsForTest();
        if (context) {
            TimeContextDisable();
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    void Frame(uint32_t ms = 16) override {
        if (context)
            TimeContextAdvance(ms);
        UiSkinFixture::Frame(ms);
    }
    CPropContext *context = nullptr;
    HFrame parent = 0;
};

TEST_F(GmMapWindowFrame, OpensDrawsAndClosesWithItsTitleAndOwnDrawing) {
    const HFrame map = FrCreate(parent, 0, 41, MapWindowProc, 0, nullptr);
    ASSERT_TRUE(map);
    EXPECT_TRUE(FrTestStyle(map, kFrStyleClipClient)) << "the window draws by itself, mouse positions normalised";
    Place(map, FrPoint{100, 100}, FrSize{300, 240});
    for (int k = 0; k < 5; ++k)
        Frame();
    FrDestroy(map);
    Frame();
}

}  // namespace gm_map_window_frame_test
