// The vote window: a picture, the prompt naming the subject, six choice
// buttons with the checked one's description, Cancel and Vote. The choice
// lives in the preference; a choice the request does not offer (button 5
// without the flag) shows and votes as button 0.
#include <algorithm>
#include <string>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliCmd.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/GmVoteApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace {

// Runs the vote dialog: it copies the subject's name and a flag from the request, shows six
// choices and sends the selected one with the name. A click on a choice writes its value to the
// preference, and ShowChoice then reads that back, settles which button is usable and updates the
// checks and description. Vote sends the button that is shown, not the raw preference. The picture
// list is shared by the windows of this class and lives from class init to class shutdown.
constexpr struct {
    // The row index is the button's child id, while value is what the preference and the command
    // carry. The two differ: button 0 stands for 2 and button 5 for 3. Reordering rows moves
    // buttons without changing stored choices, but the last row is the one the request flag
    // governs.
    uint32_t caption, description, value;
} kVoteChoiceRows[kVoteChoices] = {
    {77613, 77614, 2}, {77610, 77611, 1}, {77617, 77618, 4}, {77608, 77609, 0}, {83740, 83741, 5}, {77615, 77616, 3},
};
constexpr uint32_t kVoteTextCancel = 24, kVoteTextVote = 77606, kVoteTextPrompt = 77607, kVoteTextUnavailable = 77612;
constexpr uint32_t kVoteArt = 144535, kVoteArtCells = 3, kVotePictureCell = 1;
constexpr FrCellSize kVoteArtCell{64, 64}, kVoteArtImage{256, 64};
constexpr uint32_t kVoteMsgChecked = 71, kVoteFallbackButton = 0;
constexpr float kVoteMinWidth = 450, kVotePictureRoom = 56, kVoteMinDescription = 80;

// Created in VoteProc before windows need it, and null outside the class's lifetime.
HFrameImageList g_voteArt = nullptr;

class CVoteWindow : public CUiCtl {
public:
    static constexpr const char *kProcName = "VoteProc";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        // The word is the address of the request itself. Name and flag are copied, so the request
        // is not read after this call. Without a request the name is empty and the flag 0.
        const auto *request = word && *word ? reinterpret_cast<const VoteRequest *>(*word) : nullptr;
        // The subject's name is the server's: a notice without one asks
        // about nobody in particular rather than stopping the program.
        if (!request || !request->name)
            LogRateLimited(2, __FILE__, __LINE__, "GmVote: a vote request without a subject's name");
        if (request) {
            flag = request->value;
            name = request->name ? request->name : u"";
        }
    }
    void OnInitialize() {
        const HFrame picture = FrCreate(frame, 0, kVotePicture, CtlImageListProc, 0, nullptr);
        CtlImageListSetImage(picture, g_voteArt, int32_t(kVotePictureCell));
        const HFrame prompt = FrCreate(frame, 0x300, kVotePrompt, CtlTextMlProc, 0, nullptr);
        CtlTextMlSetText(prompt, TextEncodeIdParams(kVoteTextPrompt, {{7, name.c_str()}}));
        // Buttons take the child ids from 0 up, so OnNotifyChild can use the id as a table index.
        for (uint32_t b = 0; b < kVoteChoices; ++b)
            FrCreate(frame, 0x40300, b, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kVoteChoiceRows[b].caption)),
                     nullptr);
        if (!flag) {
            const HFrame last = FrGetChild(frame, kVoteChoices - 1);
            // Must come before ShowChoice, which asks whether the button is enabled to decide if
            // the stored choice can be used.
            FrEnable(last, 0);
            const char16_t *tip = TextEncodeId(kVoteTextUnavailable);
            // The size is in bytes and includes the terminator: a text of 10 units gives 11 * 2 =
            // 22.
            FrSetTip(last, 0, UiTipProcText, tip, (StrLenW(tip) + 1) * sizeof(char16_t));
            const FrPoint offset{0, 0};
            FrSetTipParams(last, 10, 5, &offset);
        }
        FrCreate(frame, 0x300, kVoteDescription, CtlTextMlProc, 0, nullptr);
        // Runs once the buttons and the description exist, because it sets the checks and the text
        // on them.
        ShowChoice();
        FrCreate(frame, 0x22300, kVoteCancel, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kVoteTextCancel)),
                 nullptr);
        FrCreate(frame, 0x20300, kVoteSend, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kVoteTextVote)), nullptr);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCtlNotifyClicked)
            return;
        if (n.childId < kVoteChoices) {
            // The preference is written first, since ShowChoice takes the choice from there.
            PrefSetEnum(kVotePref, VoteValueOfButton(n.childId));
            ShowChoice();
        } else if (n.childId == kVoteSend) {
            // Sends what the player sees. With a stored 3 and no flag, button 0 is shown and 2 is
            // sent, while the preference keeps 3. The window is destroyed last because the name
            // belongs to it.
            ChCliSendCmd199(name.c_str(), VoteValueOfButton(shown));
            FrDestroy(frame);
        } else if (n.childId == kVoteCancel) {
            FrDestroy(frame);
        }
    }
    // Takes the widest need first and adds up heights for that width.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float line = FrGetFontHeight(frame), half = line / 2;
        float w = kVoteMinWidth;
        // A width limit of 100000 is large enough in practice to give the natural width of a
        // caption, to which two lines of padding are added.
        for (uint32_t b = 0; b < kVoteChoices; ++b)
            w = std::max(w, GmCtlMeasuredIn(FrGetChild(frame, b), 100000).w + 2 * line);
        const FrSize cancel = GmCtlMeasuredIn(FrGetChild(frame, kVoteCancel), 100000),
                     vote = GmCtlMeasuredIn(FrGetChild(frame, kVoteSend), 100000);
        // With a line of 16 and children that fit in 450, the width becomes 450 + 8 + 56 = 514.
        w = std::max(w, cancel.w + vote.w + half) + half + kVotePictureRoom;
        float h = GmCtlMeasuredIn(FrGetChild(frame, kVotePrompt), w).h + half;
        for (uint32_t b = 0; b < kVoteChoices; ++b)
            h += half + GmCtlMeasuredIn(FrGetChild(frame, b), w).h;
        // The description counts as at least 80 high, so a short text still reserves that room.
        h += std::max(GmCtlMeasuredIn(FrGetChild(frame, kVoteDescription), w).h, kVoteMinDescription);
        h += vote.h + half + line;
        *m.desired = FrSize{w, h};
    }
    // The picture is centred vertically at the left. The texts and choices are stacked from the
    // top in the column beside it, and Cancel and Vote stand on the bottom edge.
    void OnArranged(const FrArrangedMsg &a) override {
        const float line = FrGetFontHeight(frame), half = line / 2, h = a.clientHeight;
        const HFrame picture = FrGetChild(frame, kVotePicture);
        const float side = float(kVoteArtCell.width);
        GmCtlPut(picture, 0, (h - side) / 2, side, side);
        const float left = side + line, w = std::max(0.0f, a.clientWidth - left);
        float top = h;
        // Places a frame under the previous one and lowers top by its height. Positions count from
        // the bottom, so the frame's y is top minus its height.
        const auto place = [&](HFrame f) {
            const float fh = GmCtlMeasuredIn(f, w).h;
            GmCtlPut(f, left, top - fh, w, fh);
            top -= fh;
        };
        place(FrGetChild(frame, kVotePrompt));
        top -= half;
        for (uint32_t b = 0; b < kVoteChoices; ++b) {
            top -= half;
            place(FrGetChild(frame, b));
        }
        top -= half;
        place(FrGetChild(frame, kVoteDescription));
        const HFrame cancel = FrGetChild(frame, kVoteCancel), vote = FrGetChild(frame, kVoteSend);
        const FrSize cs = GmCtlMeasuredIn(cancel, w), vs = GmCtlMeasuredIn(vote, w);
        GmCtlPut(cancel, a.clientWidth - cs.w, 0, cs.w, cs.h);
        GmCtlPut(vote, a.clientWidth - cs.w - half - vs.w, 0, vs.w, vs.h);
    }

private:
    // The stored choice checked, or button 0 where it is not offered (a
    // value outside the six, or button 5 without the flag).
    void ShowChoice() {
        uint32_t b = VoteButtonOfValue(PrefGetEnum(kVotePref));
        // The range test comes first, so an unknown value is not used as a child id.
        if (b >= kVoteChoices || !FrIsEnabled(FrGetChild(frame, b)))
            b = kVoteFallbackButton;
        shown = b;
        // Each button gets its state, 1 for the shown one and 0 for the others, which also clears
        // the earlier check.
        for (uint32_t i = 0; i < kVoteChoices; ++i)
            if (const HFrame button = FrGetChild(frame, i))
                FrSendMsg(button, kVoteMsgChecked, i == b, nullptr);
        if (const HFrame description = FrGetChild(frame, kVoteDescription))
            CtlTextMlSetText(description, TextEncodeId(kVoteChoiceRows[b].description));
    }

    // The button now checked, which is what Vote sends; ShowChoice updates it.
    uint32_t flag = 0, shown = kVoteFallbackButton;
    std::u16string name;
};

}  // namespace

// A button outside the table gives the fallback's value: 4 gives 5, while 9 gives 2.
uint32_t VoteValueOfButton(uint32_t button) {
    return button < kVoteChoices ? kVoteChoiceRows[button].value : kVoteChoiceRows[kVoteFallbackButton].value;
}

// The reverse search. A value not in the table returns kVoteChoices, one past the last button, and
// the caller must test for it: 5 gives button 4, 9 gives 6.
uint32_t VoteButtonOfValue(uint32_t value) {
    for (uint32_t b = 0; b < kVoteChoices; ++b)
        if (kVoteChoiceRows[b].value == value)
            return b;
    return kVoteChoices;
}

uintptr_t VoteProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgClassInit:
        // The null test keeps a repeated init from replacing a list that is still open.
        if (!g_voteArt)
            g_voteArt = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &kVoteArtCell, &kVoteArtImage, FileIdName(kVoteArt).name, kVoteArtCells);
        break;
    case kFrMsgClassShutdown:
        if (g_voteArt)
            HandleClose(HandleOf(g_voteArt));
        // Cleared after closing, so a later class init loads the picture again and no closed
        // handle is used.
        g_voteArt = nullptr;
        break;
    default:
        break;
    }
    return UiCtlNamedProc<CVoteWindow, VoteProc>(msg, value, out);
}
