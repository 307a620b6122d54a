// Alert windows: OK, Yes and No, the link, a vanished window, and their
// screens.
#include <string>

#include "Dlg/DlgApi.h"
#include "Base/os/OsWindowPriv.h"
#include "Dlg/DnScript.h"
#include "Net/download/DnApi.h"
#include "Platform/PlatWindowPriv.h"
#include "TestSupport/DialogScope.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kScanEnter = 0x1C, kScanTab = 0x0F;

class DnAlerts : public testing::Test {
protected:
    DialogScope dialogs;
    EnvScope env{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", nullptr}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}};
};

// A step that returns true is finished, so the script moves on. Put last, it supplies the key
// press that lets the blocking alert call return.
bool PressEnter(PlatWindow *) {
    DnScript::Key(kScanEnter);
    return true;
}

}  // namespace

TEST_F(DnAlerts, TheLinkOpensTheBrowserAndLeavesTheAlertOpenUntilOk) {
    LogCapture log;
    bool openAfterLink = false;
    DnScript script({
        [](PlatWindow *w) {
            DnScript::Click(w, 20, 136);  // the link
            return true;
        },
        [&](PlatWindow *w) {
            // This step runs at a later poll than the click, so it sees whether the window
            // outlived the link's action.
            openAfterLink = PlatIsWindow(w);
            return true;
        },
        PressEnter,
    });
    AlertShow("Unable to initialize 3D output.", 1);
    // Done() counts finished steps, so 3 shows that the alert kept running until the Enter step.
    EXPECT_EQ(script.Done(), 3u);
    EXPECT_TRUE(openAfterLink);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("No display to open http"), std::string::npos) << lines;
    EXPECT_EQ(OsWindowRecordCountForTest(), 0u);
}

TEST_F(DnAlerts, QuestionsAnswerByTheButtonPressed) {
    {
        DnScript script({PressEnter});
        EXPECT_EQ(AlertAsk("Unsupported video card.", "Continue anyway?", 2), 1u) << "Enter presses Yes";
    }
    {
        DnScript script({[](PlatWindow *) {
                             // Tab has to be a step of its own: it moves the focus from Yes to No,
                             // and Enter at the next poll then presses No.
                             DnScript::Key(kScanTab);
                             return true;
                         },
                         PressEnter});
        EXPECT_EQ(AlertAsk("Unsupported video card.", "Continue anyway?", 2), 0u) << "Tab to No";
    }
    {
        DnScript script({[](PlatWindow *w) {
            DnScript::Click(w, 240, 178);  // Yes
            return true;
        }});
        EXPECT_EQ(AlertAsk("Unsupported video card.", "Continue anyway?", 2), 1u);
    }
}

TEST_F(DnAlerts, AVanishedWindowEndsTheAlertAndAnswersNo) {
    DnScript script({[](PlatWindow *w) {
        // No button is pressed here. The alert has to notice that its window is gone and return 0,
        // the same answer as No.
        PlatWindowDestroy(w);
        return true;
    }});
    EXPECT_EQ(AlertAsk("Unsupported video card.", "Continue anyway?", 2), 0u);
    EXPECT_EQ(OsWindowRecordCountForTest(), 0u);
    // The newer script replaces the first as the one being polled, although the first still
    // exists. Both destructors clear the same pointer, so their order does no harm.
    DnScript again({[](PlatWindow *w) {
        PlatWindowDestroy(w);
        return true;
    }});
    AlertShow("Driver internal error encountered.", 6);
    EXPECT_EQ(again.Done(), 1u);
}

TEST_F(DnAlerts, MessageBoxesAreCaptionedAlertsWithoutALink) {
    char16_t title[64] = {};
    DnScript script({[&](PlatWindow *w) {
                         // The caption is copied out while the window exists, because the box is
                         // gone once AlertMessageBox returns.
                         OsWindowGetText(w, title, 64);
                         return true;
                     },
                     PressEnter});
    EXPECT_EQ(AlertMessageBox("Uninstall Successful", "Vendral Setup", 0), 1u);
    EXPECT_EQ(std::u16string(title), u"Vendral Setup");
}
