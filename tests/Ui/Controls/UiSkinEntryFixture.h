// The skins' text fixture for the controls that take text and choices: the
// text system's string files never arrive (the controls' items wait until a
// test answers their decoding), the frames under test stand on black in the
// fixture's parent, and a text's colour is read from the picture: the
// brightest pixel (by the sum of its channels) over its rectangle, where a
// glyph covers a whole pixel in its own colour. The fixture's art is darker
// than every text colour the skins use, so the brightest pixel is a glyph's.
#pragma once

#include <cstdint>

#include "Base/files/File.h"
#include "Text/TextApi.h"
#include "Text/textint.h"
#include "Ui/Controls/UiCtlSkinInt.h"
#include "Ui/Controls/UiSkinFixture.h"

// The current text context's string files never arrive (names holds their
// names while the context lives); TextSetFileIoForTest(nullptr) ends it.
inline void UiSkinTextsNeverArrive(char16_t (&names)[3][3]) {
    TextSetFileIoForTest(&kTextNeverArrivesForTest);
    TextSetFetchCallback([](uint32_t) {}, 1024);
    FileName rows[3];
    for (uint32_t n = 0; n < 3; ++n) {
        FileIdToName(8100 + n, names[n]);
        rows[n] = names[n];
    }
    TextSetLanguageFiles(0, 3, rows);
}

class UiSkinEntryFixture : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        UiSkinTextsNeverArrive(names);
        parent = MakeParent();
        FrPushProc(parent, OpaqueGround, 0);
    }
    // The frames go while the text context still stands.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        TextSetFileIoForTest(nullptr);
        UiSkinTextFixture::TearDown();
    }

    // The controls stand on black, so that what a destroyed control drew
    // does not stay on the screen.
    static uintptr_t OpaqueGround(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kFrMsgDrawElement && UiArg<kFrMsgDrawElement>(value)->kind == 0) {
            const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
            UiSkinTintQuad(msg->frame, {e->rect[0], e->rect[1], e->rect[2], e->rect[3]}, 0xFF000000, e->layer);
            return 0;
        }
        return FrDefProc(msg, value, out);
    }

    // rect: {left, bottom, right, top} in the frame's client coordinates.
    uint32_t TextColorIn(HFrame frame, const float *rect) {
        FrPoint low{}, high{};
        const FrPoint a{rect[0], rect[1]}, b{rect[2], rect[3]};
        FrMapPoint(&low, frame, &a, 0);
        FrMapPoint(&high, frame, &b, 0);
        const float step = FrGetPixelSize();
        uint32_t best = 0, bestSum = 0;
        for (float y = low.y + step / 2; y < high.y; y += step) {
            for (float x = low.x + step / 2; x < high.x; x += step) {
                const uint32_t c = At(x, y);
                const uint32_t sum = ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
                if (sum > bestSum) {
                    best = c;
                    bestSum = sum;
                }
            }
        }
        return best;
    }

    HFrame parent = 0;
    char16_t names[3][3] = {};
};
