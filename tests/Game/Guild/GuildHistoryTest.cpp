// The guild's event history on the product's skins, headless, over the
// landed guild client: the events it holds when the page opens and those
// it announces later stand newest first, each as text 31279 with its date
// and the event's text; an event whose text is no encoded text is left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/os/OsApi.h"
#include "Base/rtl/Prop.h"
#include "Client/Guild/GuCliInt.h"
#include "Client/Guild/GuCliMsg.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Guild/GuildApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

// The guild client's announcements reach the frames as the program's do.
const GuCliWorld &HistoryWorld() {
    static const GuCliWorld world = {
        .postUi = [](uint32_t code, const uintptr_t *words,
                     uint32_t) { FrSendUiMsg(code, reinterpret_cast<uintptr_t>(words), nullptr); },
        .send = [](uint32_t, const MsgRecord *) {},
        .postText = [](uint32_t, const char16_t *) {},
        .playerName = [] { return static_cast<const char16_t *>(u"Vendral"); },
        .nowMs = [] { return 1000u; },
    };
    return world;
}

class GuildHistoryTest : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        GuCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        GuCliSetWorldForTest(&HistoryWorld());
    }
    void TearDown() override {
        if (page)
            FrDestroy(page);
        Frame();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    void Open() {
        page = FrCreate(0, 0, 31, GuildHistoryProc, 0, nullptr);
        ASSERT_TRUE(page);
        Place(page, {0, 0}, {600, 500});
    }
    // The rows' texts from the top.
    std::vector<std::u16string> Rows() const {
        std::vector<std::u16string> out;
        const HFrame list = CtlViewGetContent(FrGetChild(page, kGuildHistoryList));
        uint32_t id = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, nullptr, &id);
        while (id) {
            CArray<char16_t> raw{16};
            CtlTextGetRawText(FrGetChild(list, id), &raw);
            out.emplace_back(raw.data ? raw.data : u"");
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, nullptr, &id);
        }
        return out;
    }
    static std::u16string Shown(uint32_t packedDate, uint32_t eventText) {
        return TextEncodeIdParams(31279, {{10, ConstTimeFormatDate(1, OsPackedDateToFileTime(packedDate))},
                                          {11, TextEncodeId(eventText)}});
    }

    CPropContext *context = nullptr;
    HFrame page = 0;
};

// Packed dates of three days.
constexpr uint32_t kDay1 = (26u << 9) | (3u << 5) | 1u, kDay2 = kDay1 + 1, kDay3 = kDay1 + 2;

TEST_F(GuildHistoryTest, HeldAndLaterEventsStandNewestFirst) {
    GuCliOnMsg122(kDay1, TextEncodeId(4001));
    GuCliOnMsg122(kDay2, TextEncodeId(4002));
    Open();
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{Shown(kDay2, 4002), Shown(kDay1, 4001)}));
    GuCliOnMsg122(kDay3, TextEncodeId(4003));
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{Shown(kDay3, 4003), Shown(kDay2, 4002), Shown(kDay1, 4001)}));
}

TEST_F(GuildHistoryTest, AnEventWithoutAnEncodedTextIsLeftOut) {
    Open();
    GuCliOnMsg122(kDay1, u"plain words");
    GuCliOnMsg122(kDay2, TextEncodeId(4002));
    Frame();
    EXPECT_EQ(Rows(), std::vector<std::u16string>{Shown(kDay2, 4002)});
}

}  // namespace
