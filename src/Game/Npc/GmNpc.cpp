// The NPC interaction window: the speaker's name, a scrolling view of the
// page (its text, the answers the text's links make, then the server's
// answers) and a bottom row of plain buttons for the answers of kind 12.
// One window sends at most one answer: a page is answered once, and the
// server's next page opens a new window.
#include <algorithm>
#include <string>

#include "Avatar/AvatarApi.h"
#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Gadget/GdCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmTipApi.h"
#include "Game/Npc/GmNpcApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace {

// The kMsg values are messages sent to child controls: text colour and icon cell, skill id, skill
// glow. The colour message takes a pointer to the colour, the others take the number itself.
constexpr uint32_t kTextColour = 0xFFF0F0F0, kMsgTextColour = 77, kMsgIconCell = 72, kMsgSkillId = 87,
                   kMsgSkillGlow = 81;
constexpr uint32_t kFontName = 8, kFontAnswer = 3, kFontAnswerHover = 5;
// Chosen and links share the code 6, so OnNotifyChild has to test the sender's child id before it
// casts the data: the text child sends a link list, an answer child an NpcAnswer.
constexpr uint32_t kNotifyChosen = 6, kNotifyBottom = 7, kNotifyLinks = 6;
constexpr float kAnswerMaxWidth = 250, kAnswerGap = 4, kWindowMinWidth = 272, kViewMaxHeight = 350,
                kBottomMinWidth = 100, kIconGap = 4, kSkillSide = 32, kNoIconHeight = 16;
constexpr uint32_t kArtLarge = 144536, kArtSmall = 144537, kFrameHover = 134698, kFrameNormal = 134696;
constexpr FrCellSize kLargeCell{32, 32}, kLargeImage{256, 128}, kSmallCell{16, 16}, kSmallImage{128, 64};
// Cells come in pairs, normal then lit. The highest normal cell in the table is 24 for the large
// sheet and 20 for the small one, so the lists need 24 + 2 = 26 and 20 + 2 = 22 cells.
constexpr uint32_t kLargeCells = 26, kSmallCells = 22;

// The icon lists every answer button shares; they live from the answer
// button's first use to its last frame.
HFrameImageList g_lists[2] = {};

// The icon kinds' cells: {kind, list, cell}; L = 0, S = 1.
constexpr uint32_t L = 0, S = 1;
// Rows are found by kind, so their order is free, and several kinds may share a cell (3 and 17
// both show large cell 2). Kinds 12 and 27 have no row and get no icon. A new row needs an even
// cell with its lit picture right after it.
constexpr struct {
    uint32_t kind, list, cell;
} kIconCells[] = {
    {0, L, 20},  {1, L, 12},  {2, L, 14},  {3, L, 2},   {4, L, 16},  {5, L, 8},   {6, L, 10},  {7, L, 6},
    {8, L, 22},  {9, L, 18},  {10, L, 24}, {11, S, 0},  {13, S, 10}, {14, S, 12}, {15, S, 2},  {16, L, 0},
    {17, L, 2},  {18, S, 4},  {19, S, 20}, {20, S, 18}, {21, S, 6},  {22, S, 8},  {23, L, 4},  {24, S, 10},
    {25, S, 12}, {26, S, 14}, {28, S, 16},
};

// Children in sibling order.
HFrame FirstChild(HFrame frame) {
    return FrGetRelative(frame, kFrRelSiblingFirst, 0);
}
// The loops over children end on the null this gives after the last child.
HFrame NextChild(HFrame frame, HFrame child) {
    return FrGetRelative(frame, kFrRelSiblingNext, child);
}

// One answer in the page: an icon or skill picture at the left and wrapped text beside it. It
// sends nothing to the server; a click is reported to the content frame, which decides what the
// answer does.
class CNpcAnswerBtn : public CUiCtl {
public:
    static constexpr const char *kProcName = "NpcAnswerBtnProc";

    // The attached word holds a pointer to the caller's NpcAnswer. Its fields are copied here,
    // because callers pass records whose text may end with the call. A null text becomes an empty
    // one.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        if (const auto *a = word ? reinterpret_cast<const NpcAnswer *>(*word) : nullptr) {
            kind = a->byteValue;
            answerValue = a->values[0];
            extra = a->values[1];
            text = a->text ? a->text : u"";
        }
    }
    void OnInitialize() {
        NpcIconCell cell{};
        // For a skill answer, extra is the skill id. Both 0 and ids above kNpcSkillMax take the
        // next branch, which logs and creates no picture.
        if (kind == kNpcKindSkill && extra && extra <= kNpcSkillMax) {
            const HFrame image = FrCreate(frame, 0, kNpcAnswerSkill, GmCtlSkImageProc, 0, nullptr);
            FrSendMsg(image, kMsgSkillId, extra, nullptr);
            FrSetMouseFlags(image, 0, 0xFFFFFFFFu);
            // The tip is set on the answer itself, not on the picture, so it belongs to the text
            // area as well.
            const SkillTipRecord tip{extra, 0, 1, 0, 0};
            FrSetTip(frame, 0, GmTipSkillProc, &tip, sizeof tip);
            const FrPoint offset{0, 0};
            FrSetTipParams(frame, 10, 3, &offset);
        } else if (kind == kNpcKindSkill) {
            // A server's skill id the skill image cannot show: the answer
            // stays, without its picture.
            LogPrintf(1, "GmNpc: answer skill %u out of range, shown without its image", extra);
        } else if (NpcIconGetCell(kind, &cell) && g_lists[cell.list]) {
            // iconCell is set only together with an icon child. OnHoverFrame tests for that child
            // before using it, so the initial -1 is not sent.
            iconCell = int32_t(cell.cell);
            const CtlImageListCell shown{g_lists[cell.list], iconCell};
            FrCreate(frame, 0, kNpcAnswerIcon, CtlImageListProc, reinterpret_cast<uintptr_t>(&shown), nullptr);
        }
        const HFrame label = FrCreate(frame, 0, kNpcAnswerText, CtlTextMlProc, 0, nullptr);
        FrSetFont(label, kFontAnswer);
        // The label takes no mouse input, so that presses on the text reach this frame's
        // OnMouseDown.
        FrSetMouseFlags(label, 0, 0xFFFFFFFFu);
        CtlTextMlSetText(label, text.c_str());
        FrRegisterMsg(frame, kFrMsgHoverFrame);
    }
    void OnHoverFrame(const FrHoverMsg &h) {
        // The frame under the mouse may be the answer or something inside it; both count as
        // hovering. The message is also received when the mouse is over other frames, which is how
        // the highlight gets cleared.
        const bool now = h.hover && FrIsValid(h.hover) && (h.hover == frame || FrIsAncestor(frame, h.hover));
        // Without this return, each hover message would change the fonts and redraw the answer
        // even when nothing changed.
        if (now == Hovered())
            return;
        flags = now ? flags | kHovered : flags & ~kHovered;
        // Every icon's cell in the sheets is even: its lit picture is the
        // cell after it.
        if (const HFrame icon = FrGetChild(frame, kNpcAnswerIcon))
            FrSendMsg(icon, kMsgIconCell, uintptr_t(iconCell + (now ? 1 : 0)), nullptr);
        if (const HFrame image = FrGetChild(frame, kNpcAnswerSkill))
            FrSendMsg(image, kMsgSkillGlow, now, nullptr);
        if (const HFrame label = FrGetChild(frame, kNpcAnswerText))
            FrSetFont(label, now ? kFontAnswerHover : kFontAnswer);
        // OnDraw picks its border picture by Hovered(), so the layer it draws has to be redrawn.
        FrInvalidateLayers(frame, 1);
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button != 0)
            return;
        flags |= kPressed;
        // The pressed flag changes the result of OnInsets, so a redraw alone would leave the
        // content where it was.
        FrInvalidateLayout(frame);
        FrInvalidateLayers(frame, 1);
    }
    // A release counts only after a press that began on this answer. Letting go with the mouse
    // elsewhere clears the pressed look and chooses nothing.
    void OnMouseUp(const FrMouseMsg &m) override {
        if (m.button != 0 || !(flags & kPressed))
            return;
        flags &= ~kPressed;
        FrInvalidateLayout(frame);
        FrInvalidateLayers(frame, 1);
        // This stays last: the report can lead the window to close itself, so the flags and layout
        // are settled before it.
        if (m.over)
            Chosen();
    }
    // The border is one 32 x 32 texture cut in thirds, so its corners keep their shape at any
    // answer size.
    void OnDraw(const FrDrawParams &p) override {
        static constexpr FrTexSize kTexture{32, 32};
        if (!(p.layers & 1) || p.width <= 0 || p.height <= 0)
            return;
        const FrQuadRect rect{0, 0, p.width, p.height};
        FrAddNineGridThirds(frame, &rect, FileIdName(Hovered() ? kFrameHover : kFrameNormal).name, &kTexture, 7, 0, 0,
                            nullptr);
    }
    // The pressed insets move the content by one unit and leave the sums of opposite sides at 8,
    // so the answer keeps its size while pressed.
    void OnInsets(FrInsets &in) override {
        in = (flags & kPressed) ? FrInsets{5, 3, 3, 5} : FrInsets{4, 4, 4, 4};
    }
    // Example: with a skill picture and a width of 250, the picture and gap take 32 + 4 = 36 and
    // the text wraps within 214. The height is the larger of 32 and the text's height.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const FrSize icon = IconSize();
        const float iconPart = icon.w + kIconGap;
        const FrSize t = GmCtlMeasuredIn(FrGetChild(frame, kNpcAnswerText), std::max(0.0f, m.width - iconPart));
        *m.desired = FrSize{iconPart + t.w, std::max(icon.h, t.h)};
    }
    // Uses the same icon size and gap as OnMeasure. If the two differed, the text would wrap at
    // another width than the one its height was measured for.
    void OnArranged(const FrArrangedMsg &a) override {
        const FrSize icon = IconSize();
        const HFrame picture = FrGetChild(frame, kNpcAnswerIcon) ? FrGetChild(frame, kNpcAnswerIcon)
                                                                 : FrGetChild(frame, kNpcAnswerSkill);
        GmCtlPut(picture, 0, (a.clientHeight - icon.h) / 2, icon.w, icon.h);
        const float left = icon.w + kIconGap;
        GmCtlPut(FrGetChild(frame, kNpcAnswerText), left, 0, a.clientWidth - left, a.clientHeight);
    }
    // Reached from a mouse release and from kNpcMsgActivate. The record is a local that points
    // into this button's text, so a receiver has to read it during the notice and copy what it
    // keeps.
    void Chosen() {
        const NpcAnswer record{kind, text.c_str(), {answerValue, extra}};
        FrNotifyParent(frame, kNotifyChosen, reinterpret_cast<uintptr_t>(&record), nullptr);
    }
    bool Hovered() const { return flags & kHovered; }

    // answerValue is what goes to the server. The meaning of extra depends on kind: a skill id for
    // skill answers, a link id for web links.
    uint32_t kind = kNpcKindNone, answerValue = 0, extra = 0, flags = 0;
    int32_t iconCell = -1;

private:
    static constexpr uint32_t kHovered = 1, kPressed = 2;
    // The skill picture has a fixed size, while an icon is measured with practically unlimited
    // room to get its natural size. Without either, the width is 0 and the height of 16 serves as
    // the answer's minimum.
    FrSize IconSize() const {
        if (FrGetChild(frame, kNpcAnswerSkill))
            return {kSkillSide, kSkillSide};
        if (const HFrame icon = FrGetChild(frame, kNpcAnswerIcon)) {
            FrSize s{};
            const FrSize available{100000, 100000};
            FrMeasure(&s, icon, &available);
            return s;
        }
        return {0, kNoIconHeight};
    }
    // The answer's text, kept for the record it reports (the answers
    // outlive the UI message that brought them).
    std::u16string text;
};

// The scrolled page. It gathers answers from the text's links and from server messages, stacks
// them under the text, and is the one place that sends the reply, so the one-answer rule is kept
// here.
class CNpcContent : public CUiCtl {
public:
    static constexpr const char *kProcName = "NpcContentProc";

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *open = word ? reinterpret_cast<const NpcDialogOpen *>(*word) : nullptr;
        // CNpcWindow checks the text before it creates this frame. The text is then copied, since
        // the window drops its pointer to the record after creating the content.
        ASSERT(open && open->text && *open->text);
        speakerKind = open->kind;
        text = open->text;
    }
    void OnInitialize() {
        const HFrame body = FrCreate(frame, 0x4300, kNpcContentText, CtlTextMlProc, 0, nullptr);
        const uint32_t colour = kTextColour;
        FrSendMsg(body, kMsgTextColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
        CtlTextMlSetText(body, text.c_str());
        // The server's answers are not part of the opening record; they arrive one by one as
        // UI_MSG_NPC_TEXT after the page exists.
        for (uint32_t code : {uint32_t(UI_MSG_NPC_TEXT), uint32_t(UI_MSG_URL_DECLINED), uint32_t(UI_MSG_URL_OPENED)})
            FrRegisterMsg(frame, code);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_NPC_TEXT:
            if (const NpcAnswer *a = UiArg<UI_MSG_NPC_TEXT>(value)) {
                // A null text is allowed and gives an answer without words. A text that is present
                // but not encoded is dropped before it can reach a text control.
                if (a->text && !TextIsEncoded(a->text))
                    LogPrintf(1, "GmNpc: an answer of kind %u with a broken text dropped", a->byteValue);
                else
                    AddAnswer(*a, false);
            }
            return true;
        case UI_MSG_URL_DECLINED:
        case UI_MSG_URL_OPENED:
            // Both come for every web link the user is asked about; only a
            // link answer of this window's own sends anything.
            if (pendingLink) {
                const uint32_t pending = pendingLink;
                // Cleared before sending, so a later link message finds nothing pending. Opened
                // and declined end alike: the answer goes to the server in both cases.
                pendingLink = 0;
                Send(pending);
            }
            return true;
        // Sent by the window when a bottom button is pressed. It goes through Send, so bottom
        // buttons and page answers share the same one-answer flag.
        case kNpcMsgSend:
            Send(uint32_t(value));
            return true;
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kNpcContentText && n.code == kNotifyLinks) {
            RebuildLinkAnswers(reinterpret_cast<const CtlTextMlLinkList *>(n.data));
        } else if ((n.childId == kNpcContentServerAnswer || n.childId == kNpcContentTextAnswer) &&
                   n.code == kNotifyChosen && n.data) {
            OnAnswer(*reinterpret_cast<const NpcAnswer *>(n.data));
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float answerWidth = std::min(m.width, kAnswerMaxWidth);
        float h = GmCtlMeasuredIn(FrGetChild(frame, kNpcContentText), m.width).h + FrGetFontHeight(frame);
        uint32_t n = 0;
        for (HFrame c = FirstChild(frame); c; c = NextChild(frame, c)) {
            if (!IsAnswer(c))
                continue;
            h += GmCtlMeasuredIn(c, answerWidth).h + (n++ ? kAnswerGap : 0);
        }
        *m.desired = FrSize{m.width, h};
    }
    // Heights count up from the bottom, so top starts at clientHeight and shrinks. The sizes and
    // gaps must match OnMeasure. Answers are centred: in a width of 272, an answer of 250 starts
    // at 11.
    void OnArranged(const FrArrangedMsg &a) override {
        const HFrame body = FrGetChild(frame, kNpcContentText);
        const float th = GmCtlMeasuredIn(body, a.clientWidth).h;
        float top = a.clientHeight;
        GmCtlPut(body, 0, top - th, a.clientWidth, th);
        top -= th + FrGetFontHeight(frame);
        const float w = std::min(a.clientWidth, kAnswerMaxWidth);
        for (HFrame c = FirstChild(frame); c; c = NextChild(frame, c)) {
            if (!IsAnswer(c))
                continue;
            const float h = GmCtlMeasuredIn(c, w).h;
            GmCtlPut(c, (a.clientWidth - w) / 2, top - h, w, h);
            top -= h + kAnswerGap;
        }
    }

    // Bit 1 of flags means an answer has gone out. pendingLink holds the answer value that waits
    // for the user's decision on a web link, 0 for none.
    uint32_t flags = 0, speakerKind = 2, pendingLink = 0;
    // Marks where the server's answers begin, so that link answers can be inserted ahead of them.
    HFrame firstServerAnswer = 0;

private:
    static bool IsAnswer(HFrame c) {
        const int32_t id = FrGetChildId(c);
        return id == kNpcContentServerAnswer || id == kNpcContentTextAnswer;
    }
    void RebuildLinkAnswers(const CtlTextMlLinkList *list) {
        // The next sibling is fetched before the child is destroyed, because a destroyed frame
        // cannot be asked for it. Server answers are left alone, so firstServerAnswer stays valid.
        for (HFrame c = FirstChild(frame), next = 0; c; c = next) {
            next = NextChild(frame, c);
            if (FrGetChildId(c) == kNpcContentTextAnswer)
                FrDestroy(c);
        }
        if (!list || !list->links)
            return;
        for (uint32_t i = 0; i < list->count; ++i) {
            const CtlTextMlLink &link = list->links[i];
            // The link's text is wrapped as parameter 7 of text 8, the same form the window uses
            // for the speaker's name. wrapped must live until AddAnswer returns, because the
            // record points to it and the button copies it on creation.
            const TextString wrapped = TextEncodeIdParams(8, {{7, link.text ? link.text : u""}});
            // The link id serves twice: it selects the icon kind and is the value sent. Link 128,
            // for example, gets kind 15, which is small cell 2.
            const NpcAnswer record{NpcAnswerIconForValue(uint32_t(link.linkId)), wrapped,
                                   {uint32_t(link.linkId), 0}};
            AddAnswer(record, true);
        }
        FrInvalidateLayout(frame);
    }
    void AddAnswer(const NpcAnswer &a, bool fromText) {
        // Bottom buttons belong to the window, outside the scrolling view, so the record is passed
        // up instead of becoming a child here.
        if (a.byteValue == kNpcKindBottomButton && !fromText) {
            FrNotifyParent(frame, kNotifyBottom, reinterpret_cast<uintptr_t>(&a), nullptr);
            return;
        }
        const uint32_t id = fromText ? kNpcContentTextAnswer : kNpcContentServerAnswer;
        const HFrame button = FrCreate(frame, 0x300, id, NpcAnswerBtnProc, reinterpret_cast<uintptr_t>(&a), nullptr);
        FrSetUserData(button, a.values[0]);
        // Link answers go before the first server answer and keep their own order. With server
        // answers S1 and S2 present, links A and B give A, B, S1, S2.
        if (fromText && firstServerAnswer)
            FrSetSiblingPos(button, 1, firstServerAnswer);
        if (!fromText && !firstServerAnswer)
            firstServerAnswer = button;
        FrInvalidateLayout(frame);
    }
    void OnAnswer(const NpcAnswer &a) {
        const uint32_t value = a.values[0], extra = a.values[1];
        // Closing is local: the notice reaches the window, which closes itself, and nothing is
        // sent to the server.
        if (value == kNpcValueClose) {
            FrNotifyParent(frame, kNotifyChosen, 0, nullptr);
            return;
        }
        if (a.byteValue == kNpcKindWebLink && extra) {
            if (extra >= kNpcLinkFirst && extra <= kNpcLinkLast) {
                // Stored before the link is opened, so the pending answer is already in place when
                // the opened or declined message comes.
                pendingLink = value;
                UiOpenUrlById(extra);
                return;
            }
            // A link id the link table does not hold: a plain answer.
            LogPrintf(1, "GmNpc: answer link %u out of range, sent as a plain answer", extra);
        }
        Send(value);
    }
    // The flag is set before the command goes out and is never cleared, so further clicks do
    // nothing. The speaker's kind selects the command; a kind other than gadget or character sends
    // none.
    void Send(uint32_t value) {
        if (flags & 1)
            return;
        flags |= 1;
        if (speakerKind == kNpcSpeakerGadget)
            ChCliSendCmd89(value);
        else if (speakerKind == kNpcSpeakerCharacter)
            ChCliSendNpcDialog(value);
    }

    std::u16string text;
};

// The outer window holds the name, the scrolling view and the bottom buttons. It relays bottom
// presses to the content rather than sending them, and closes when the content reports the closing
// answer.
class CNpcWindow : public CUiCtl {
public:
    static constexpr const char *kProcName = "NpcWindowProc";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        open = word ? reinterpret_cast<const NpcDialogOpen *>(*word) : nullptr;
    }
    void OnInitialize() {
        if (!open)
            return;
        if (!open->text || !*open->text || !TextIsEncoded(open->text)) {
            // The game view opens the window for a page with a text only; a
            // broken server text shows an empty window rather than reach
            // the decoder.
            LogPrintf(1, "GmNpc: a dialogue page without a readable text");
            open = nullptr;
            return;
        }
        // The name stays null for agent 0, an agent that is no longer valid or another speaker
        // kind. No label is made then, and the layout reserves no space for it.
        const char16_t *name = nullptr;
        if (open->agentId && AvIsAgentValid(open->agentId))
            name = open->kind == kNpcSpeakerGadget     ? GdCliGadgetGetName(open->agentId)
                   : open->kind == kNpcSpeakerCharacter ? ChCliAgentGetName(open->agentId)
                                                        : nullptr;
        if (name && *name) {
            const HFrame label = FrCreate(frame, 0, kNpcChildName, CtlTextProc, 0, nullptr);
            FrSetFont(label, kFontName);
            CtlTextSetText(label, TextEncodeIdParams(8, {{7, name}}));
        }
        const HFrame view = FrCreate(frame, 0x20300, kNpcChildView, UiCtlViewProc, 0, nullptr);
        CtlViewCreateContent(view, 0, NpcContentProc, reinterpret_cast<uintptr_t>(open));
        // The content has copied what it needs by now, and the record belongs to the caller, so
        // the pointer is not kept.
        open = nullptr;
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kNpcChildView && n.code == kNotifyChosen) {
            FrClose(frame);
        } else if (n.childId == kNpcChildView && n.code == kNotifyBottom && n.data) {
            AddButton(*reinterpret_cast<const NpcAnswer *>(n.data));
        } else if (n.childId == kNpcChildButtons && n.code == kNotifyChosen) {
            // The button's user data is the answer value that AddButton stored there.
            if (const HFrame content = NpcWindowGetContent(frame))
                FrSendMsg(content, kNpcMsgSend, FrGetUserData(n.sender), nullptr);
        }
    }
    // Each button takes at least 100. Widths of 80, 120 and 150 add up to 100 + 120 + 150 = 370,
    // which exceeds 272 and becomes the window's width. The view adds at most 350 to the height
    // and scrolls beyond that.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        float buttons = 0, tallest = 0;
        ForButtons([&](HFrame, FrSize s) {
            buttons += std::max(kBottomMinWidth, s.w);
            tallest = std::max(tallest, s.h);
        });
        const float w = std::max(kWindowMinWidth, buttons);
        float h = tallest;
        if (const HFrame name = FrGetChild(frame, kNpcChildName))
            h += GmCtlMeasuredIn(name, w).h + FrGetFontHeight(frame);
        FrSize view{};
        const FrSize available{w, std::max(0.0f, m.height - h)};
        // A page whose text could not be read has no view.
        if (const HFrame v = FrGetChild(frame, kNpcChildView))
            FrMeasure(&view, v, &available);
        *m.desired = FrSize{w, h + std::min(view.h, kViewMaxHeight)};
    }
    // The name is placed from the top and the buttons along the bottom; the view gets what
    // remains. Buttons run from right to left: in a width of 300, buttons of 80 and 120 land at
    // 200 and 80.
    void OnArranged(const FrArrangedMsg &a) override {
        float top = a.clientHeight, bottom = 0, right = a.clientWidth;
        if (const HFrame name = FrGetChild(frame, kNpcChildName)) {
            const FrSize s = GmCtlMeasuredIn(name, a.clientWidth);
            GmCtlPut(name, 0, top - s.h, s.w, s.h);
            top -= s.h + FrGetFontHeight(frame);
        }
        ForButtons([&](HFrame b, FrSize s) {
            const float w = std::max(kBottomMinWidth, s.w);
            GmCtlPut(b, right - w, 0, w, s.h);
            right -= w;
            bottom = std::max(bottom, s.h);
        });
        GmCtlPut(FrGetChild(frame, kNpcChildView), 0, bottom, a.clientWidth, top - bottom);
    }

private:
    // Measured with practically unlimited width, so captions do not wrap. OnMeasure and OnArranged
    // both go through here and therefore see the same buttons and sizes.
    template <class F>
    void ForButtons(F f) const {
        for (HFrame c = FirstChild(frame); c; c = NextChild(frame, c))
            if (FrGetChildId(c) == int32_t(kNpcChildButtons))
                f(c, GmCtlMeasuredIn(c, 100000));
    }
    void AddButton(const NpcAnswer &a) {
        // The caption is the button's creation value.
        const HFrame button = FrCreate(frame, 0x20300, kNpcChildButtons, UiCtlBtnProc,
                                       reinterpret_cast<uintptr_t>(a.text ? a.text : u""), nullptr);
        FrSetUserData(button, a.values[0]);
        // First in the child order: the newest is the rightmost.
        if (const HFrame first = FirstChild(frame); first && first != button)
            FrSetSiblingPos(button, 1, first);
        FrInvalidateLayout(frame);
    }

    // Borrowed from the creator between OnCreate and OnInitialize, null afterwards.
    const NpcDialogOpen *open = nullptr;
};

}  // namespace

// Leaves out untouched when the kind has no row, so callers must test the result. Kind 5, for
// example, gives the large list and cell 8.
bool NpcIconGetCell(uint32_t kind, NpcIconCell *out) {
    for (const auto &row : kIconCells) {
        if (row.kind == kind) {
            *out = {row.list, row.cell};
            return true;
        }
    }
    return false;
}

// Returns an icon kind, not a cell: value 127 gives kind 26, which the table maps to small cell
// 14. Values without a case get kind 11.
uint32_t NpcAnswerIconForValue(uint32_t value) {
    switch (value) {
    case 127: return 26;
    case 128: return 15;
    case 130: return 21;
    default: return 11;
    }
}

uintptr_t NpcWindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<CNpcWindow, NpcWindowProc>(msg, value, out);
}

uintptr_t NpcContentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<CNpcContent, NpcContentProc>(msg, value, out);
}

uintptr_t NpcAnswerBtnProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgClassInit:
        // Both lists have to be empty here. Shutdown sets them back to null, which lets the class
        // start again later.
        ASSERT(!g_lists[L] && !g_lists[S]);
        g_lists[L] = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &kLargeCell, &kLargeImage, FileIdName(kArtLarge).name,
                                         kLargeCells);
        g_lists[S] = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &kSmallCell, &kSmallImage, FileIdName(kArtSmall).name,
                                         kSmallCells);
        break;
    case kNpcMsgActivate:
        // The keyboard's or a script's press of the answer: a click.
        if (const NpcActivateRecord *press = UiArg<kNpcMsgActivate>(value); press && press->action == 1) {
            // Calls Chosen directly, without the pressed state or a mouse position. Other actions,
            // or a frame without an instance, go on to the class's normal handling.
            if (CNpcAnswerBtn *self = CtlInstanceOf<CNpcAnswerBtn>(msg->frame)) {
                self->Chosen();
                return 1;
            }
        }
        break;
    case kFrMsgClassShutdown:
        for (HFrameImageList &list : g_lists) {
            if (list)
                HandleClose(HandleOf(list));
            // The lists are shared, so they are closed with the class and not with a single
            // button. Null also tells OnInitialize that there is no list to draw from.
            list = nullptr;
        }
        break;
    default:
        break;
    }
    return UiCtlNamedProc<CNpcAnswerBtn, NpcAnswerBtnProc>(msg, value, out);
}

// Gives 0 for a null window and for a page without a readable text, which has no view. Callers
// must test for it before sending.
HFrame NpcWindowGetContent(HFrame window) {
    const HFrame view = window ? FrGetChild(window, kNpcChildView) : 0;
    return view ? CtlViewGetContent(view) : 0;
}
