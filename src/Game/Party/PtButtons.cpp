// The party windows' buttons: the action button (kick, leave, party
// search), the invite button and the party mode selector with its two
// mode buttons. Each decides from the party client's state, on every
// change it hears, whether it shows, whether it is enabled and which tip
// it carries, and turns a click into a party request or a UI message.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrNames.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtArtInt.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiTipApi.h"

namespace pt_buttons {

// The starting value of the action button's last tip. TipText returns other ids, so the first
// TipRefresh finds a difference and sets the tip.
constexpr uint32_t kTextNone = 100298;
constexpr uint32_t kLabelKick = 1209, kLabelLeave = 1212, kLabelSearch = 57810;
constexpr uint32_t kTipKick = 1209, kTipCancelInvite = 1211, kTipHeroNotOwn = 51805, kTipNotLeader = 51806;
constexpr uint32_t kTipLeave = 39942, kTipSearch = 52266, kTipInvite = 68602;
constexpr uint32_t kTextModeHard = 61769, kTextModeNormal = 64897;
constexpr uint32_t kActionStyle = 0x20000, kActionEntryFlags = 3, kModeButtonStyle = 0x300;
// The highest hero number a kick request takes; leaving the party kicks
// it, which the server reads as every own hero.
constexpr uint32_t kHeroKickAll = 38;
constexpr float kModeButtonSize = 24.0f;
// Bit positions in the layer mask of a draw: the face is tested with 1u << 0 = 1, the hover
// picture with 1u << 5 = 32, so a mask of 33 asks for both.
constexpr uint32_t kLayerFace = 0, kLayerHover = 5;

// The buttons' art, one set a class: made with the class's first frame
// and released with its last.
constexpr PtArtDef kModeFaces{{22, 22}, {128, 64}, 6, 293027, 2, 7, 18};
constexpr PtArtDef kInviteFaces{{22, 22}, {256, 64}, 21, 301079, 2, 7, 18};
constexpr PtArtDef kReadyFacesA{{24, 24}, {64, 64}, 3, 293022, 19, 7, 18};
// The ready indicator takes its glyphs from the same definition as the invite button, but opens a
// second set from it (g_readyB). The two classes start and end separately, so neither may close
// the other's art.
constexpr PtArtDef kReadyFacesB = kInviteFaces;
// Shared by the frames of a class. The procs at the end open the sets on kFrMsgClassInit and close
// them on kFrMsgClassShutdown; a set without a list makes DrawCell draw nothing.
PtArt g_modeFaces, g_modeHover, g_inviteFaces, g_inviteHover, g_readyA, g_readyB, g_readyHover;

// The cell at the centre of the frame's rectangle, at the cell's size.
void DrawCell(HFrame frame, const PtArt &art, uint32_t cell, const float *rect, uint32_t layer, HGrModel *out) {
    // Without an image list there is no cell size to centre by, so the part is left undrawn.
    if (!art.list)
        return;
    float w = 0, h = 0;
    FrImgListGetCellSize(art.list, &w, &h);
    // The rectangle is left, top, right, bottom. The cell keeps its own size whatever the frame's:
    // with a rectangle from 0 to 30 and a cell 24 wide, the centre is 15 and the picture runs from
    // 3 to 27.
    const float cx = (rect[0] + rect[2]) / 2, cy = (rect[1] + rect[3]) / 2;
    const FrQuadRect q{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
    FrAddImgListImage(frame, &q, art.list, cell, layer, out);
}

// The tip's data is the encoded text itself, and its length is given in bytes with the terminating
// zero: a text of 5 units is passed as (5 + 1) * 2 = 12 bytes.
void SetTip(HFrame frame, uint32_t textId) {
    const TextString text = TextEncodeId(textId);
    FrSetTip(frame, 0, UiTipProcText, text, (StrLenW(text) + 1) * sizeof(char16_t));
}

// Party 0 is the own party. Heroes and henchmen count as well as players, so a lone player with
// one hero is already a party of 2, which is the number the leave button asks for.
uint32_t OwnPartyMembers() {
    return PyCliPartyGetPlayerCount(0) + PyCliPartyGetHeroCount(0) + PyCliPartyGetHenchmanCount(0);
}

// One class serves three buttons; the kind given at creation picks the label, the tip and the
// click's action. KickRefresh and LeaveRefresh return at once for the other kinds, so the message
// handlers may call both without asking which button this is.
class CPtActionButton : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = UiCtlBtnProc;
    static constexpr const char *kProcName = "PtActionButton";
    // Static, so it has no instance and no m_kind to read: the kind comes from the creation
    // parameter in the query. The label must be chosen here because it is the creation parameter
    // of the base button.
    static void OnQueryBase(FrProcQuery &query) {
        *query.style |= kActionStyle;
        query.baseFlags = kActionEntryFlags;
        const uint32_t kind = uint32_t(query.param);
        const uint32_t label = kind == kPtActionKick ? kLabelKick : kind == kPtActionLeave ? kLabelLeave : kLabelSearch;
        query.baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(label));
    }

    void OnCreate(uintptr_t value) override {
        // The attach value leads to the creation word, the kind that PtFormation passes to
        // FrCreate. Without a word the button is a kick button, the same as the field's default.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        m_kind = word ? uint32_t(*word) : kPtActionKick;
        ASSERTMSG(m_kind == kPtActionKick || m_kind == kPtActionLeave || m_kind == kPtActionSearch,
                  "PtActionButton: an unknown kind");
    }
    void OnInitialize() {
        KickRefresh();
        LeaveRefresh();
        // Needed for the search button, which neither refresh above touches. For the other two
        // kinds the tip is already set and this call finds the same text.
        TipRefresh();
        for (const uint32_t code :
             {uint32_t(UI_MSG_PARTY_SEARCH_CLOSED), uint32_t(UI_MSG_PARTY_SEARCH_OPENED),
              uint32_t(UI_MSG_PARTY_HERO_ADDED), uint32_t(UI_MSG_PARTY_HERO_REMOVED),
              uint32_t(UI_MSG_PARTY_HENCHMAN_ADDED), uint32_t(UI_MSG_PARTY_HENCHMAN_REMOVED),
              uint32_t(UI_MSG_PARTY_LEADER_CHANGED), uint32_t(UI_MSG_PARTY_PLAYER_ADDED),
              uint32_t(UI_MSG_PARTY_PLAYER_REMOVED), uint32_t(UI_MSG_PARTY_LOCK_CHANGED)})
            FrRegisterMsg(frame, code);
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0)
            m_pressed = 1;
    }
    void OnMouseUp(const FrMouseMsg &m) override {
        // A release away from the button is no click, so the user can still back out by dragging
        // off it.
        if (m.button == 0 && m.over) {
            m_pressed = 0;
            Click();
        }
    }
    // Takes the owner's two commands (select and click) and the party client's changes. The kick
    // button follows the selection, the leader and the lock; the leave button follows the member
    // counts and the lock.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kPtActionSelect:
            // A select message without data keeps the former selection but still refreshes the
            // button.
            if (const PtSelection *s = UiArg<kPtActionSelect>(value))
                m_selection = *s;
            KickRefresh();
            return true;
        case kPtActionClick:
            Click();
            return true;
        case UI_MSG_PARTY_LEADER_CHANGED:
            KickRefresh();
            return true;
        case UI_MSG_PARTY_LOCK_CHANGED:
            LeaveRefresh();
            KickRefresh();
            return true;
        case UI_MSG_PARTY_SEARCH_CLOSED:
        case UI_MSG_PARTY_SEARCH_OPENED:
            FrInvalidate(frame);
            return true;
        default:
            break;
        }
        // Adding or removing a member can carry the count across the limit of 2, which matters to
        // the leave button alone; KickAllowed does not read the counts.
        if (PtPartyIsCompositionMsg(msg->id)) {
            LeaveRefresh();
            return true;
        }
        return false;
    }

private:
    bool Leads() const { return PyCliGetOwnPartyFlag() != 0; }
    // A hero may be kicked by its owner alone, leader or not: with own player number 3, a hero key
    // with owner 3 is allowed and one with owner 5 is refused even to the leader. Another player
    // needs the leader, and the own row is refused. Henchmen, invitations and the remaining kinds
    // need the leader.
    bool KickAllowed() const {
        if (PyCliIsPartyLocked() || !m_selection.selected)
            return false;
        const uint32_t own = MsCliGetOwnPlayerNumber();
        if (m_selection.kind == kPtSelectHero) {
            uint32_t owner = 0;
            PtPartyKeySplit(m_selection.key, &owner, nullptr);
            return owner == own;
        }
        if (m_selection.kind == kPtSelectPlayer)
            return m_selection.key != own && Leads();
        return Leads();
    }
    void KickRefresh() {
        if (m_kind != kPtActionKick)
            return;
        FrShow(frame, PyCliIsPartyLocked() ? 0 : 1);
        // Sent on each refresh, even when the visibility stayed the same; PtFormation answers by
        // telling its own parent that the size may have changed.
        FrNotifyParent(frame, kPtNotifyShownChanged, 0, nullptr);
        // Must come before TipRefresh, because TipText reads the enabled state back from the frame
        // to choose between the action's tip and the reason for refusing it.
        FrEnable(frame, KickAllowed() ? 1 : 0);
        TipRefresh();
    }
    void LeaveRefresh() {
        if (m_kind != kPtActionLeave)
            return;
        // Leaving makes sense from two members up, and a locked party hides the button. With one
        // player and no followers the count is 1 and the button is hidden.
        FrShow(frame, OwnPartyMembers() >= 2 && !PyCliIsPartyLocked() ? 1 : 0);
        FrNotifyParent(frame, kPtNotifyShownChanged, 0, nullptr);
        TipRefresh();
    }
    // An enabled kick button names its action: cancel for an invitation, kick for the rest. A
    // disabled one gives the reason: a hero of another owner, or not being the leader. With
    // nothing selected, or when the leader has selected the own row, it shows the plain kick text.
    uint32_t TipText() const {
        if (m_kind == kPtActionLeave)
            return kTipLeave;
        if (m_kind == kPtActionSearch)
            return kTipSearch;
        if (FrIsEnabled(frame))
            return m_selection.kind == kPtSelectInvitation ? kTipCancelInvite : kTipKick;
        if (!m_selection.selected)
            return kTipKick;
        if (m_selection.kind == kPtSelectHero)
            return kTipHeroNotOwn;
        return m_selection.kind == kPtSelectPlayer && Leads() ? kTipKick : kTipNotLeader;
    }
    void TipRefresh() {
        const uint32_t text = TipText();
        // Refreshes come with many messages, most of which leave the text as it is; the tip is
        // built again only when its text id differs.
        if (text == m_tip)
            return;
        m_tip = text;
        SetTip(frame, text);
    }
    // Kick reaches this without asking whether the button is enabled, since kPtActionClick also
    // leads to Click, so the owner is checked again here. The key holds the owner's player number
    // and the hero's agent; the kick request wants the hero number, which is looked up by agent.
    void KickHero() const {
        uint32_t owner = 0, agent = 0;
        PtPartyKeySplit(m_selection.key, &owner, &agent);
        if (!owner || !agent || owner != MsCliGetOwnPlayerNumber()) {
            LogRateLimited(2, __FILE__, __LINE__, "PtActionButton: hero key 0x%x is not an own hero: not kicked",
                           m_selection.key);
            return;
        }
        // The party's list and the hero's activation come in different
        // server messages: a hero listed before its activation has no
        // number to kick by yet.
        const ActiveHero *hero = ChCliHeroGetByAgent(agent);
        if (!hero || hero->heroId < 1 || hero->heroId > kHeroKickAll) {
            LogRateLimited(2, __FILE__, __LINE__, "PtActionButton: hero agent %u has no activated hero: not kicked",
                           agent);
            return;
        }
        ChCliHeroKick(hero->heroId);
    }
    // Sends the one request that fits the selected kind; the meaning of the key changes with the
    // kind, so the switch must match the kinds the roster reports.
    void Kick() {
        if (m_selection.selected) {
            switch (m_selection.kind) {
            case kPtSelectHenchman:
                // A henchman key of 0 names nobody, so nothing is sent.
                if (m_selection.key)
                    PyCliSend175(m_selection.key);
                break;
            case kPtSelectHero:
                KickHero();
                break;
            case kPtSelectInvitation:
                PyCliCancelJoinRequest(m_selection.key);
                break;
            case kPtSelectPlayer:
                PyCliSend176(m_selection.key);
                break;
            default:  // a request, or a kind the button does not act on
                break;
            }
        }
        // The selection is dropped whether or not a request went out. KickAllowed then returns
        // false, so the button stays disabled until the next kPtActionSelect and a second click
        // cannot repeat the request.
        m_selection = {};
        KickRefresh();
    }
    // The common end of a mouse click and of kPtActionClick. The parent hears of the click before
    // any request is sent.
    void Click() {
        FrNotifyParent(frame, kPtNotifyClicked, 0, nullptr);
        if (m_kind == kPtActionKick) {
            Kick();
        } else if (m_kind == kPtActionLeave) {
            // The count is taken again at the click. The leave request needs at least two members,
            // while the hero kick below is sent in both cases, after the leave request.
            if (OwnPartyMembers() >= 2)
                PyCliLeaveParty();
            ChCliHeroKick(kHeroKickAll);
        } else {
            FrPostUi<UI_MSG_PARTY_SEARCH_TOGGLE>();
        }
    }

    // Set once in OnCreate and fixed for the frame's life.
    uint32_t m_kind = kPtActionKick;
    uint32_t m_pressed = 0;
    // A copy of the last selection the owner sent; Kick and KickRefresh work from it and not from
    // the roster.
    PtSelection m_selection{};
    // The text id of the tip now on the frame, kept so that TipRefresh can skip equal texts.
    uint32_t m_tip = kTextNone;
};

// Knows nothing of the party: it draws itself from its enabled, pressed and hover states and tells
// its parent of a click. The member panel on the formation page decides when it shows, when it is
// enabled and whom it invites.
class CPtInviteButton : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtInviteButton";
    void OnInitialize() { SetTip(frame, kTipInvite); }
    void OnDraw(const FrDrawParams &d) override {
        if (d.layers & 1u << kLayerFace)
            DrawCell(frame, g_inviteFaces, Face(), d.local, kLayerFace, nullptr);
        // A disabled button gets no hover picture, so it does not look clickable.
        if ((d.layers & 1u << kLayerHover) && FrIsEnabled(frame) && FrIsMouseOver(frame))
            DrawCell(frame, g_inviteHover, 0, d.local, kLayerHover, nullptr);
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0) {
            m_pressed = 1;
            FrInvalidate(frame);
        }
    }
    // Nothing else repaints the frame when the mouse enters or leaves, and OnDraw reads the hover
    // state only while drawing.
    void OnHover(uintptr_t) override { FrInvalidate(frame); }
    void OnEnableChanged(uintptr_t) override { FrInvalidate(frame); }
    void OnMouseUp(const FrMouseMsg &m) override {
        if (m.button != 0)
            return;
        m_pressed = 0;
        FrInvalidate(frame);
        Click();
    }
    // Lets the owner click the button by message; the member panel uses this when Enter is pressed
    // in its name edit.
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id != kPtActionClick)
            return false;
        Click();
        return true;
    }
    // Disabled wins over pressed, so a button disabled while held down shows the disabled face at
    // once.
    uint32_t Face() const {
        return !FrIsEnabled(frame) ? kPtInviteFaceDisabled : m_pressed ? kPtInviteFacePressed : kPtInviteFaceUp;
    }

private:
    void Click() { FrNotifyParent(frame, kPtNotifyClicked, 0, nullptr); }
    uint32_t m_pressed = 0;
};

// One button for one mode. It keeps no copy of the current mode: the face is worked out from the
// party client at each draw, so a repaint is enough after a change.
class CPtModeButton : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtModeButton";
    void OnCreate(uintptr_t value) override {
        // Any creation word other than 0 means the hard mode; 0 or no word means the normal mode.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        m_mode = word && *word ? 1 : 0;
    }
    void OnInitialize() {
        SetTip(frame, m_mode ? kTextModeHard : kTextModeNormal);
        // The lock decides whether the other mode can still be chosen, and PtModeButtonFace reads
        // it. A change of the mode itself reaches the button through the selector's Relabel.
        FrRegisterMsg(frame, UI_MSG_PARTY_LOCK_CHANGED);
    }
    // A press asks for the mode whatever the face shows: the server answers
    // for the current mode as well.
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0)
            PyCliSetStateBit4(m_mode);
    }
    void OnHover(uintptr_t) override { FrInvalidate(frame); }
    void OnDraw(const FrDrawParams &d) override {
        if (d.layers & 1u << kLayerFace)
            DrawCell(frame, g_modeFaces, Face(), d.local, kLayerFace, nullptr);
        if ((d.layers & 1u << kLayerHover) && FrIsMouseOver(frame))
            DrawCell(frame, g_modeHover, 0, d.local, kLayerHover, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {kModeButtonSize, kModeButtonSize};
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id != UI_MSG_PARTY_LOCK_CHANGED)
            return false;
        FrInvalidate(frame);
        return true;
    }
    uint32_t Face() const { return PtModeButtonFace(m_mode); }

private:
    uint32_t m_mode = 0;
};

// Holds the two mode buttons and a label naming the current mode. It listens to no party message
// itself: its owner sends kPtModeSelectorRelabel when the mode or the leader changes.
class CPtModeSelector : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static constexpr const char *kProcName = "PtModeSelector";
    void OnInitialize() {
        // The creation words 1 and 0 become the buttons' m_mode and later the value sent to the
        // server.
        FrCreate(frame, kModeButtonStyle, kPtModeSelectorHard, PtModeButtonProc, 1, nullptr);
        FrCreate(frame, kModeButtonStyle, kPtModeSelectorNormal, PtModeButtonProc, 0, nullptr);
        FrCreate(frame, 0, kPtModeSelectorLabel, CtlTextProc, 0, nullptr);
        Relabel();
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id != kPtModeSelectorRelabel)
            return false;
        Relabel();
        return true;
    }
    // One row, left to right: the normal mode's button, the hard mode's,
    // the label; each centred on the row's height.
    void OnArranged(const FrArrangedMsg &a) override {
        float x = 0;
        const float height = a.clientHeight;
        for (const uint32_t id : kOrder) {
            const HFrame child = FrGetChild(frame, id);
            if (!child)
                continue;
            const FrSize size = Measured(child);
            // Centres the child on the height: in a row 30 high, a button 24 high starts at 3.
            const FrPoint offset{x, (height - size.h) / 2};
            FrSetRect(child, &offset, &size);
            x += size.w;
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // Widths add up and the tallest child sets the height: two buttons of 24 by 24 and a label
        // of 60 by 16 make a row of 108 by 24.
        FrSize row{0, 0};
        for (const uint32_t id : kOrder)
            if (const HFrame child = FrGetChild(frame, id)) {
                const FrSize size = Measured(child);
                row.w += size.w;
                row.h = std::max(row.h, size.h);
            }
        *m.desired = row;
    }

private:
    // Arranging and measuring both walk this order, so a child added to the row must be listed
    // here to be placed and counted.
    static constexpr uint32_t kOrder[] = {kPtModeSelectorNormal, kPtModeSelectorHard, kPtModeSelectorLabel};
    // Measures against a space far larger than any row, so the label reports its natural width.
    static FrSize Measured(HFrame child) {
        const FrSize available{100000, 100000};
        FrSize size{0, 0};
        FrMeasure(&size, child, &available);
        return size;
    }
    // The two buttons are repainted because their faces depend on the mode just read. The new
    // label may be wider or narrower, so the selector's size is asked for again too.
    void Relabel() {
        if (const HFrame label = FrGetChild(frame, kPtModeSelectorLabel))
            CtlTextSetText(label, TextEncodeId(PyCliGetStateBit4() == 1 ? kTextModeHard : kTextModeNormal));
        for (const uint32_t id : {kPtModeSelectorHard, kPtModeSelectorNormal})
            if (const HFrame b = FrGetChild(frame, id))
                FrInvalidate(b);
        FrInvalidateSize(frame);
    }
};

// The ready menu's parts. Its button draws the own player's state (state
// 0) and each entry the state it stands for (1 ready, 2 not ready).
constexpr uint32_t kReadyFaceReady = 19, kReadyFaceNotReady = 20;
constexpr uint32_t kTipReady = 65933, kTipNotReady = 68603;
constexpr float kReadySize = 24.0f;
// The entry mark in the proc word, beside the last tip text id.
constexpr uintptr_t kReadyEntryFlag = uintptr_t(1) << 31;

// Reads the own player's toggle in the own party (0) afresh, so the button's picture and tip
// follow the client's state.
bool OwnReady() {
    return PyCliPartyGetPlayerToggle(0, MsCliGetOwnPlayerNumber()) != 0;
}

// Draws one part of the toggle button at a time, as the base control asks for it. The element's
// state tells the menu's own button (0) from the entries (1 and 2).
void DrawReadyPart(HFrame frame, const FrElementParams &e) {
    switch (e.kind) {
    case kUiTogglePartHighlight:
        DrawCell(frame, g_readyHover, 0, e.rect, e.layer, static_cast<HGrModel *>(e.out));
        break;
    case kUiTogglePartGlyphChecked:
    case kUiTogglePartGlyphUnchecked: {
        uint32_t face = 0;
        // The menu's own button follows the player: ready gives cell 19, not ready cell 20.
        // Entries keep a fixed cell whatever the player's state is.
        if (e.state == 0)
            face = OwnReady() ? kReadyFaceReady : kReadyFaceNotReady;
        else if (e.state == 1)
            face = kReadyFaceReady;
        else if (e.state == 2)
            face = kReadyFaceNotReady;
        else {
            LogRateLimited(2, __FILE__, __LINE__, "PtReadyIndicator: no face for state %u", e.state);
            return;
        }
        DrawCell(frame, g_readyB, face, e.rect, e.layer, static_cast<HGrModel *>(e.out));
        break;
    }
    case kUiTogglePartChecked:
    case kUiTogglePartUnchecked:
        // Only the menu's own button has a background here. Its cell is 0 when disabled, 2 when
        // checked and 1 otherwise; disabled is tested first and so wins.
        if (e.state == 0) {
            const uint32_t face = !FrIsEnabled(frame) ? 0 : e.kind == kUiTogglePartChecked ? 2 : 1;
            DrawCell(frame, g_readyA, face, e.rect, e.layer, static_cast<HGrModel *>(e.out));
        }
        break;
    default:
        break;
    }
}

// The menu's own button (no glyph of its own) tells the own state in its
// tip; the tip is set only when its text changes.
void ReadyTipRefresh(const FrameMsg *msg) {
    // The proc word serves two uses: bit 31 marks an entry, otherwise it holds the last tip's text
    // id. Entries leave here, so their mark is not overwritten by an id.
    uintptr_t *word = msg->procData;
    if (!word || (*word & kReadyEntryFlag))
        return;
    const uint32_t text = OwnReady() ? kTipReady : kTipNotReady;
    if (*word == text)
        return;
    *word = text;
    SetTip(msg->frame, text);
}

}  // namespace pt_buttons

// Written as a plain proc with its state in the frame's proc word, unlike the classes above. It
// replaces the drawing and the size of the toggle button and leaves clicks and the checked state
// to the base.
uintptr_t PtReadyIndicatorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace pt_buttons;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = UiCtlToggleBtnProc;
        break;
    case kFrMsgClassInit:
        FrNameProc(PtReadyIndicatorProc, "PtReadyIndicator");
        g_readyA.Open(kReadyFacesA, "PtReadyIndicator");
        g_readyB.Open(kReadyFacesB, "PtReadyIndicator");
        g_readyHover.Open(kPtArtHover, "PtReadyIndicator");
        break;
    case kFrMsgClassShutdown:
        g_readyA.Close();
        g_readyB.Close();
        g_readyHover.Close();
        break;
    case kFrMsgAttached: {
        // An entry is made with a pointer to the state it stands for.
        const uintptr_t *param = UiArg<kFrMsgAttached>(value);
        *msg->procData = param && *param ? kReadyEntryFlag : 0;
        FrRegisterMsg(msg->frame, UI_MSG_PARTY_PLAYER_TOGGLE);
        ReadyTipRefresh(msg);
        break;
    }
    case kFrMsgEnableChanged:
        FrInvalidate(msg->frame);  // the disabled face
        break;
    case kFrMsgDrawElement:
        // The parts are the whole look: nothing below draws them again.
        DrawReadyPart(msg->frame, *UiArg<kFrMsgDrawElement>(value));
        return 0;
    case kFrMsgMeasure:
        // A request without a place for the desired size goes on to the base control.
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired) {
            *m->desired = {kReadySize, kReadySize};
            return 0;
        }
        break;
    case UI_MSG_PARTY_PLAYER_TOGGLE:
        // The second word is the changed player's record. Other players' changes are passed over,
        // since the picture and the tip show the own player alone.
        if (const uintptr_t *w = UiArg<UI_MSG_PARTY_PLAYER_TOGGLE>(value); w && w[1]) {
            const auto *changed = reinterpret_cast<const PartyPlayer *>(w[1]);
            if (changed->playerNumber == MsCliGetOwnPlayerNumber()) {
                ReadyTipRefresh(msg);
                FrInvalidate(msg->frame);
            }
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// The current mode gets face 1, a mode the leader may still choose 0, and one that cannot be
// chosen 2; the hard mode's faces lie 3 higher. With the normal mode current and an unlocked
// party, the leader's hard button gives 0 + 3 = 3 and the normal one 1.
uint32_t PtModeButtonFace(uint32_t mode) {
    uint32_t face = 2;
    if (PyCliGetStateBit4() == mode)
        face = 1;
    else if (PyCliGetOwnPartyFlag() && !PyCliIsPartyLocked())
        face = 0;
    return mode == 1 ? face + 3 : face;
}

// Tells other code which face the button would draw now; a frame without an invite button's
// instance counts as disabled.
uint32_t PtInviteButtonFace(HFrame button) {
    const auto *self = CtlInstanceOf<pt_buttons::CPtInviteButton>(button);
    return self ? self->Face() : kPtInviteFaceDisabled;
}

uintptr_t PtActionButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_buttons::CPtActionButton, PtActionButtonProc>(msg, value, out);
}

uintptr_t PtInviteButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace pt_buttons;
    // The art is handled first, then the same message goes on to UiCtlNamedProc, which must see
    // class start and end too.
    if (msg->id == kFrMsgClassInit) {
        g_inviteFaces.Open(kInviteFaces, "PtInviteButton");
        g_inviteHover.Open(kPtArtHover, "PtInviteButton");
    } else if (msg->id == kFrMsgClassShutdown) {
        g_inviteFaces.Close();
        g_inviteHover.Close();
    }
    return UiCtlNamedProc<pt_buttons::CPtInviteButton, PtInviteButtonProc>(msg, value, out);
}

uintptr_t PtModeButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace pt_buttons;
    if (msg->id == kFrMsgClassInit) {
        g_modeFaces.Open(kModeFaces, "PtModeButton");
        g_modeHover.Open(kPtArtHover, "PtModeButton");
    } else if (msg->id == kFrMsgClassShutdown) {
        g_modeFaces.Close();
        g_modeHover.Close();
    }
    return UiCtlNamedProc<pt_buttons::CPtModeButton, PtModeButtonProc>(msg, value, out);
}

uintptr_t PtModeSelectorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_buttons::CPtModeSelector, PtModeSelectorProc>(msg, value, out);
}
