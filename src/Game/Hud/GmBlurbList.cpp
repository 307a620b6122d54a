// The blurb list and its lines: lines arrive from the character client,
// the box asks its queue whether it is the shown panel (shown at once) or
// queues itself; the first line after the list was emptied plays the blurb
// sound; the box fades out 21 s after it was shown, when the mission's
// blurb ends, or at once on a click or a close.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Client/Char/ChCliQuest.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Hud/GmBlurbListApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlQueueApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"

namespace gm_blurb {

// Shows a box of text lines that shares a slot with other panels through a queue kept by its
// parent. An arriving line is first added to the list as a GmBlurbLineProc row, then the parent is
// asked whether the box is shown: if so Show runs at once, otherwise the box queues and Show runs
// when kGmBlurbShow comes. Show starts the hide timer; Hide either blanks the box at once or fades
// it and lets a second timer report the end. Two flag bits carry state between these steps, a
// pending clear of the rows and a pending sound.
constexpr uint32_t kListStyle = 0x4280, kBulletStyle = 768;
constexpr uint32_t kHeadingFont = 8, kLineFont = 7;
constexpr uint32_t kHeadingColour = 0xFFFFEAB8;  // R 255, G 234, B 184, A 255
constexpr uint32_t kPlaceBullet = 148, kPlaceText = 96;
constexpr uint32_t kTimerHide = 0, kTimerFaded = 1;
// kFlagClear delays emptying the list until the next line is added. kFlagUnannounced means the
// next Show has to play the sound.
constexpr uint32_t kFlagClear = 0x1, kFlagUnannounced = 0x2;
constexpr uint32_t kAsked = 0x20;  // the base entry's flags: asked before closing

const GmBlurbListServices *g_services = nullptr;

class CGmBlurbLine : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmBlurbLine";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // A copy of the creation record, but a shallow one: the text pointer still refers to the
    // sender's string, which OnInitialize hands to the text control.
    GmBlurbLine line{};

    void OnCreate(uintptr_t value) override {
        if (const uintptr_t *word = UiArg<kFrMsgAttached>(value); word && *word)
            line = *reinterpret_cast<const GmBlurbLine *>(*word);
    }

    void OnInitialize() {
        // A heading gets no bullet child at all, so a later kGmBlurbLineBullet message finds
        // nothing to show on it.
        const bool heading = line.flags & kGmBlurbHeading;
        if (!heading) {
            if (const HFrame bullet = FrCreate(frame, kBulletStyle, kGmBlurbLineBulletChild, UiCtlBulletProc, 0, nullptr))
                FrSendMsg(bullet, kUiBulletMsgValue, 0, nullptr);
        }
        if (const HFrame text = FrCreate(frame, 0, kGmBlurbLineText, CtlTextProc, 0, nullptr)) {
            FrSetFont(text, heading ? kHeadingFont : kLineFont);
            if (heading)
                UiSkinSetTextColour(text, kHeadingColour);
            CtlTextSetText(text, line.text);
        }
        FrSetMouseFlags(frame, 0, ~0u);
    }

    void OnInsets(FrInsets &insets) override { insets = {0, 2, 0, 2}; }

    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, a.right - a.left, a.top - a.bottom};
        FrRectPlacement p{};
        if (const HFrame bullet = Bullet())
            FrRectPlace(bullet, kPlaceBullet, &r, &p);
        if (const HFrame text = FrGetChild(frame, kGmBlurbLineText)) {
            FrRectPlacement t{};
            FrRectPlace(text, kPlaceText, &r, &t);
        }
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrRectF r{0, 0, m.width, m.height};
        FrSize grown{0, 0};
        FrRectPlacement p{};
        if (const HFrame bullet = Bullet())
            FrRectPlaceGrow(bullet, kPlaceBullet, &r, &grown, &p);
        if (const HFrame text = FrGetChild(frame, kGmBlurbLineText)) {
            FrRectPlacement t{};
            FrRectPlaceGrow(text, kPlaceBullet, &r, &grown, &t);
        }
        *m.desired = grown;
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kGmBlurbLineBullet) {
            if (const HFrame bullet = FrGetChild(frame, kGmBlurbLineBulletChild)) {
                FrShow(bullet, UiArg<kGmBlurbLineBullet>(value) ? 1 : 0);
                // A hidden bullet takes no room in the line, so switching it changes the size the
                // line asks for.
                FrInvalidateSize(frame);
            }
            return true;
        }
        // Claims the remaining control messages between kFrMsgFirstUser and kFrUiMsgBase as
        // handled; ids outside that range are passed on.
        return msg->id >= kFrMsgFirstUser && msg->id < kFrUiMsgBase;
    }

private:
    // Returns 0 for a hidden bullet as well as a missing one, so measuring and arranging treat
    // both alike.
    HFrame Bullet() const {
        const HFrame bullet = FrGetChild(frame, kGmBlurbLineBulletChild);
        return bullet && FrIsVisible(bullet) ? bullet : 0;
    }
};

class CGmBlurbList : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmBlurbList";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    uint32_t flags = 0;
    // The child id of the next row. It keeps counting when the list is emptied, because old rows
    // may still be on their way out under their ids.
    uint32_t nextLine = 0;

    static void OnQueryBase(FrProcQuery &query) { query.baseFlags |= kAsked; }

    void OnInitialize() {
        FrPushProc(frame, UiCtlTipProc, kUiTipClose);
        FrCreate(frame, kListStyle, kGmBlurbChildList, CtlFrameListProc, 0, nullptr);
        FrRegisterMsg(frame, UI_MSG_DAMAGE_LINE);
        FrRegisterMsg(frame, UI_MSG_DAMAGE_CLEARED);
        // Lines that came before this box existed are fetched from the character client here;
        // later ones come by the messages registered above.
        uint32_t cursor = 0;
        ChCliDamageInfo held{};
        bool any = false;
        while (ChCliDamageEnum(&cursor, &held)) {
            if (Usable(held.text)) {
                Add({held.text, held.value});
                any = true;
            }
        }
        // With no usable line there is nothing to show, so the box gives up its place in the
        // queue.
        if (!any)
            FrNotifyParent(frame, kUiQueueDequeueHide, 0, nullptr);
        // The box stays transparent until Show fades it in.
        FrSetAlpha(frame, 0);
    }

    void OnCloseQuery(uint32_t &veto) override {
        // The veto keeps the frame, so a close just blanks the box and takes it out of the queue;
        // later lines can show it again.
        veto = 1;
        Hide(true, true);
    }

    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0 && m.captured && (m.over & 1))
            Hide(true, true);
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // The width is capped at kGmBlurbWidest, and the list is measured at that capped width so
        // that its height fits the width the box asks for.
        const float w = m.width < kGmBlurbWidest ? m.width : kGmBlurbWidest;
        FrSize need{w, 0};
        if (const HFrame list = List()) {
            const FrSize avail{w, m.height};
            FrMeasure(&need, list, &avail);
        }
        *m.desired = {w, need.h};
    }

    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame list = List()) {
            FrRectF r{0, 0, a.right - a.left, a.top - a.bottom};
            FrRectPlacement p{};
            FrRectPlace(list, kFrPlaceFillWidth | kFrPlaceFillHeight, &r, &p);
        }
    }

    void OnTimer(const FrTimerMsg &t) override {
        // The normal end takes two steps: kTimerHide starts the fade and leaves the queue, then
        // kTimerFaded tells the parent that the box can be hidden.
        if (t.id == kTimerHide)
            Hide(true, false);
        else if (t.id == kTimerFaded)
            FrNotifyParent(frame, kUiQueueHide, 0, nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmBlurbShow:
            Show();
            return true;
        case kGmBlurbHide:
            if (out)
                *static_cast<uint32_t *>(out) = 0;
            // This hide comes by message, so the box fades without sending a dequeue notice back;
            // the notice after the fade is still sent.
            Hide(false, false);
            return true;
        case UI_MSG_DAMAGE_LINE:
            if (const ChCliDamageLineMsg *m = UiArg<UI_MSG_DAMAGE_LINE>(value))
                Arrived({m->text, m->value});
            return false;
        case UI_MSG_DAMAGE_CLEARED:
            // The rows stay so that the text remains readable during the fade. The next Add
            // removes them.
            flags |= kFlagClear;
            Hide(true, false);
            return false;
        default:
            return msg->id >= kFrMsgFirstUser && msg->id < kFrUiMsgBase;
        }
    }

private:
    HFrame List() const { return FrGetChild(frame, kGmBlurbChildList); }

    // The rows in list order; rows on their way out no longer count.
    void Rows(CArray<HFrame> *rows) const {
        HFrame row = 0;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(List(), kCtlRowFirst, 0, &row, &id);
        while (row) {
            if (!FrIsDestroying(row))
                ArrayPush(rows, row);
            // Reset on every pass, so that a call that finds no further row ends the loop instead
            // of repeating the last one.
            HFrame next = 0;
            CtlFrameListGetRowRelative(List(), kCtlRowNext, id, &next, &id);
            row = next;
        }
    }

    HFrame FirstRow() const {
        CArray<HFrame> rows;
        Rows(&rows);
        const HFrame first = rows.count ? rows.data[0] : 0;
        ArrayDestroy(&rows);
        return first;
    }

    // REQUIRES: the line's text is encoded.
    void Add(const GmBlurbLine &line) {
        const HFrame list = List();
        if (!list)
            return;
        if ((flags & kFlagClear) || (line.flags & kGmBlurbReplace)) {
            flags &= ~kFlagClear;
            // The rows are collected before the first is destroyed, so the walk through the list
            // does not run over rows that are going away.
            CArray<HFrame> rows;
            Rows(&rows);
            for (uint32_t i = 0; i < rows.count; ++i)
                FrDestroy(rows.data[i]);
            ArrayDestroy(&rows);
        }
        // Taken after the clearing, and rows being destroyed do not count. With rows A and B and a
        // pending clear, adding C gives false: C is announced and has no bullet. Adding D then
        // gives true, and C gets its bullet back.
        const bool had = FirstRow() != 0;
        if (!had)
            flags |= kFlagUnannounced;
        // The list finds its rows by child id: each line has its own.
        CtlFrameListAddRow(list, 0, nextLine++, GmBlurbLineProc, reinterpret_cast<uintptr_t>(&line));
        // A lone line reads without a bullet; with company the first one
        // gets its bullet back.
        if (const HFrame first = FirstRow())
            FrSendMsg(first, kGmBlurbLineBullet, had ? 1 : 0, nullptr);
        FrInvalidateSize(frame);
    }

    // The text is the server's: a string that does not decode is dropped
    // before it reaches the text decoder's assertions.
    static bool Usable(const char16_t *text) {
        if (TextIsEncoded(text))
            return true;
        LogPrintf(2, "GmBlurbList: a blurb line whose text is not an encoded string; dropped");
        return false;
    }

    void Arrived(const GmBlurbLine &line) {
        if (!Usable(line.text))
            return;
        // The row goes in before the parent is asked, because Show gives its turn back when it
        // finds the list empty.
        Add(line);
        // Starts at 0, so a parent that leaves the question unanswered counts as not shown and the
        // box queues.
        uint32_t shown = 0;
        FrNotifyParent(frame, kUiQueueIsShown, 0, &shown);
        if (shown) {
            Show();
            return;
        }
        // Add sets this bit just for the first row. A box that has to wait for its turn also
        // announces itself when it already held rows.
        flags |= kFlagUnannounced;
        FrNotifyParent(frame, kUiQueueEnqueue, 0, nullptr);
    }

    void Show() {
        // The queue shows a box it holds even when the list is empty (the
        // box made before any line arrived): it gives its turn back at once
        // rather than keep the shared slot for 21 s.
        if (!FirstRow()) {
            Hide(true, true);
            return;
        }
        // Both timers have to go: a kTimerFaded left from an earlier fade would hide the box just
        // shown. Restarting kTimerHide also extends the stay, so a line that arrives 10 s into the
        // 21 s keeps the box until 31 s.
        FrKillTimer(frame, kTimerHide);
        FrKillTimer(frame, kTimerFaded);
        FrFadeAlpha(frame, 0, 0, 1, kGmBlurbFadeSeconds);
        FrSetTimer(frame, kTimerHide, kGmBlurbShowSeconds);
        if (flags & kFlagUnannounced) {
            // Cleared before playing, so further lines that arrive while the box is up restart the
            // timer without a second sound.
            flags &= ~kFlagUnannounced;
            if (g_services && g_services->playSound)
                g_services->playSound();
            else
                UiPlaySound(FileIdName(kGmBlurbSoundFile).name, 0);
        }
        FrActivate(frame);
    }

    // notify decides whether the parent hears of it now, and immediate picks the notice. An
    // immediate hide sends kUiQueueDequeueHide; a fading one sends kUiQueueDequeue now and
    // kUiQueueHide once kTimerFaded fires.
    void Hide(bool notify, bool immediate) {
        FrKillTimer(frame, kTimerHide);
        FrKillTimer(frame, kTimerFaded);
        if (immediate) {
            FrSetAlpha(frame, 0);
        } else {
            FrFadeAlpha(frame, 0, 1, 0, kGmBlurbFadeSeconds);
            FrSetTimer(frame, kTimerFaded, kGmBlurbFadeSeconds);
        }
        if (notify)
            FrNotifyParent(frame, immediate ? kUiQueueDequeueHide : kUiQueueDequeue, 0, nullptr);
    }
};

}  // namespace gm_blurb

// Keeps the pointer without copying, so the table has to outlive its use here. With null, or
// without a playSound entry, Show plays the built-in sound file.
void GmBlurbListSetServices(const GmBlurbListServices *services) {
    gm_blurb::g_services = services;
}

uintptr_t GmBlurbListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_blurb::CGmBlurbList, GmBlurbListProc>(msg, value, out);
}

uintptr_t GmBlurbLineProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_blurb::CGmBlurbLine, GmBlurbLineProc>(msg, value, out);
}
