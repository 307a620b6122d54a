// The character creation screen: six steps built from one table of
// children over the creation context, the moves between them, the creation
// request, the change of the account's current character to the new one,
// and the failures of either.
#include <algorithm>
#include <cstring>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsCliFlowApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Mdl/CpsApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiIconApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/UiCharCreateInt.h"
#include "Ui/UiCrPagesInt.h"
#include "Ui/UiChSelectInt.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiPregameApi.h"


namespace ui_charcreate {

constexpr uint32_t kTextCancel = 27, kTextNext = 28, kTextCreate = 447, kTextTitle = 348, kTextCameraHelp = 438;
constexpr uint32_t kStyleCancel = 0x2000, kStyleNext = 0x4000, kStyleTitle = 0x24000;
// Above the ids of the table's rows (0 to 14), so the loops that show, hide and enable the rows
// never touch the wait dialog.
constexpr uint32_t kChildNetWait = 16;
constexpr uint32_t kSummaryBytes = 64;
constexpr uint32_t kCameraHelpImage = 175120;
constexpr uint32_t kIconListCount = 64;

// Indexed by step, like kStepForms below; the two must keep the same order.
constexpr uint32_t kStepTitles[kCrStepCount] = {362, 364, 366, 360, 361, 365};
constexpr const char16_t *kStepForms[kCrStepCount] = {
    u"CharCreate-StateChapterSelection", u"CharCreate-StateProfession", u"CharCreate-StateSex",
    u"CharCreate-StateAppearance",       u"CharCreate-StateBody",       u"CharCreate-StateName",
};

// A frame proc has no room for a text and a style, so each pair becomes a function of its own that
// can stand in g_rows.
template <uint32_t TextId, uint32_t Style>
uintptr_t LabelButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiBtnLabelProc(msg, value, out, TextId, Style);
}

// "StateTitle": the title banner; the step's title comes as the text's own
// message 76.
uintptr_t TitleProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase: {
        FrProcQuery *q = UiArg<kFrMsgQueryBase>(value);
        q->baseProc = UiCtlTitleProc;
        q->baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(kTextTitle));
        // The style pointer may be null. The bits are added, so those the frame was created with
        // stay.
        if (q->style)
            *q->style |= kStyleTitle;
        break;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// "CameraHelp": the help text and the mouse picture over the art backdrop.
class CameraHelp : public CUiCtl {
public:
    static constexpr const char *kProcName = "CrCameraHelp";
    ~CameraHelp() {
        if (m_material)
            HandleClose(HandleOf(m_material));
    }
    // Builds the text and the picture as children, then pushes the panel proc onto this frame for
    // the backdrop and lets the form lay them out.
    void OnInitialize() {
        const HFrame text = FrCreate(frame, 0x100, 0, CtlTextProc, 0, u"TxtHelp");
        CtlTextSetText(text, TextEncodeId(kTextCameraHelp));
        FrSendMsg(text, 75, 16, nullptr);
        const HGrTexture texture = GrTextureCreateFromFile(FileIdName(kCameraHelpImage).name, 0);
        constexpr uint32_t op = 7;
        m_material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 992, 0);
        // Only the material is kept, in m_material, for the destructor to close. The texture
        // handle is closed here, once the material has been made from it.
        if (texture)
            HandleClose(HandleOf(texture));
        const HFrame image = FrCreate(frame, 0, 1, CtlImgProc, 0, u"ImgHelp");
        const float extent[2] = {1.0f, 1.0f}, origin[2] = {0.0f, 0.0f}, size[2] = {64.0f, 128.0f};
        CtlImgSetImage(image, m_material, extent, origin, size);
        FrPushProc(frame, UiArtPanelProc, 0);
        FrSetForm(frame, u"CharCreate-CameraHelp");
    }

private:
    HGrMaterial m_material = nullptr;
};

// What a child needs besides its proc: steps has bit n set when the child shows at step n, a
// non-zero order goes to FrSetOrder, and focus makes the child a group that takes the focus when
// its step shows.
struct Row {
    const char16_t *name;
    FrProc proc;
    uint32_t steps;
    int32_t order;
    bool focus;
};


// Indexed by child id like kRows, and CharCreateShowStep takes the procs from here. The array is
// writable so that a test can put its own proc in a row.
FrProc g_rows[kCrChildRows] = {
    CrAppearanceProc,
    CrBodyScaleProc,
    UiCtlInstance<CameraHelp>::Proc,
    CrChapterProc,
    CrAppearanceDollProc,
    CrItemColorProc,
    CrNameProc,
    CrProfessionProc,
    CrSexProc,
    CrStateProc,
    LabelButtonProc<kTextCancel, kStyleCancel>,
    LabelButtonProc<kTextCreate, kStyleNext>,
    LabelButtonProc<kTextNext, kStyleNext>,
    LabelButtonProc<kTextCancel, kStyleCancel>,
    TitleProc,
};

// The row index is also the child id. The masks cover steps 0 to 5: 0x38 is steps 3, 4 and 5, and
// StateNext's 0x1f is steps 0 to 4, after which StateCreate's 0x20 takes over at step 5.
constexpr Row kRows[kCrChildRows] = {
    {u"Appearance", nullptr, 0x08, 0, false}, {u"BodyScale", nullptr, 0x10, 0, false},
    {u"CameraHelp", nullptr, 0x20, 0, false}, {u"Chapter", nullptr, 0x01, 0, false},
    {u"Doll", nullptr, 0x38, 0, false},       {u"ItemColor", nullptr, 0x10, 0, false},
    {u"Name", nullptr, 0x20, 0, true},        {u"Profession", nullptr, 0x02, 0, false},
    {u"Sex", nullptr, 0x04, 0, true},         {u"State", nullptr, 0x3f, 0, false},
    {u"StateCancel", nullptr, 0x01, 2, false}, {u"StateCreate", nullptr, 0x20, 2, false},
    {u"StateNext", nullptr, 0x1f, 2, false},  {u"StatePrev", nullptr, 0x3e, 2, false},
    {u"StateTitle", nullptr, 0x3f, 1, false},
};

// Both are answered to queries: the first is set when the player cancels, the second from the
// request to change character until its answer.
enum : uint32_t { kFlagCancelled = 1u << 0, kFlagSelecting = 1u << 1 };

// kFrMsgPosted is not in this list: it is registered in OnCreated and dropped in OnPosted, so
// posted messages are heard only during the change of character.
constexpr uint32_t kRegistered[] = {
    CR_MSG_STEP,
    CR_MSG_CAN_CREATE,
    kFrMsgUpdate,
    UI_MSG_PROFESSIONS_CHANGED,
    UI_MSG_CHAR_CREATE_RESULT,
    UI_MSG_CHAR_CREATE_DATA,
    UI_MSG_ITEM_REPLACED,
    UI_MSG_ITEM_DESTROYED,
    UI_MSG_ITEM_KEPT,
    UI_MSG_ITEM_CONFIRM,
    UI_MSG_CHAR_CREATE_QUERY_CANCELLED,
    UI_MSG_CHAR_CREATE_QUERY_KEEP,
};

// Owns the creation context and moves through three phases. The pages and buttons notify it, Next
// and Previous change the context's step, and CR_MSG_STEP redraws the children. Create copies the
// name, rewrites the slot order and sends the request. The server's data then starts the change of
// character, whose posted answer ends the screen or raises a dialog. A failed creation leads back
// to editing or to another send.
class CharCreate : public CCtlOwnDispatch<CharCreate> {
public:
    static constexpr const char *kProcName = "CharCreate";
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);
    CrContext *Context() const { return context; }

private:
    CrContext *context = nullptr;
    uint32_t flags = 0;
    // The step last logged: the road follows the steps by the log.
    uint32_t loggedStep = kCrStepCount;
    HFrameImageList icons = nullptr;
    // The created character: the name buffer is also where the name page
    // copies the entered name before the request.
    uint32_t key[4] = {};
    char16_t name[kGcNameChars + 1] = {};
    uint32_t mapId = 0;
    // 0 when no summary came or it was too long to keep; the bytes in summary count only up to
    // this length.
    uint32_t summaryLength = 0;
    uint8_t summary[kSummaryBytes] = {};
    // The stored slot order before the first creation request.
    uint8_t savedOrder[kUiChSlotOrderBytes + 2] = {};
    uint32_t savedOrderLength = 0;
    bool savedOrderKept = false;

    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    void Create(const uintptr_t *param);
    void Destroy();
    void CharCreateShowStep();
    void Next();
    void Previous();
    void Cancel();
    void Enable(uint32_t on);
    void CopyName();
    void Send();
    void RewriteSlotOrder();
    void OnCreated(const MsCliCharCreateData &data);
    void OnFailed(int32_t result);
    void OnPosted(const FrPostedMsg &posted);
    void OnNotifyChild(const FrNotifyRecord &n);
    void OnItem(uint32_t code, uint32_t item);
};

void PlayClick() {
    UiPlaySound(FileIdName(kCrClickSound).name, 0);
}

// param holds two words, the pvp choice and the pregame frame; both count as 0 when it is null.
// The context must exist before any child, since each child gets it as its creation value.
void CharCreate::Create(const uintptr_t *param) {
    icons = UiIconListCreate(kIconListCount, 1);
    const uint32_t pvp = param ? uint32_t(param[0]) : 0;
    const HFrame preGame = param ? HFrame(param[1]) : 0;
    context = CrContextCreate(preGame);
    CrContextEnterMode(context, pvp == 1 ? 1 : 0);
    // The doll is made at once, though its mask starts at step 3. At an earlier step
    // CharCreateShowStep finds it and hides it.
    FrCreate(frame, 0, kCrChildDoll, g_rows[kCrChildDoll], reinterpret_cast<uintptr_t>(context), kRows[kCrChildDoll].name);
    CharCreateShowStep();
    for (uint32_t code : kRegistered)
        FrRegisterMsg(frame, code);
}

void CharCreate::Destroy() {
    if (icons)
        HandleClose(HandleOf(icons));
    icons = nullptr;
    CpsReleaseAll();
    ASSERTMSG(context, "CharCreate: no context at destroy");
    CrContextDestroy(context);
    // The update case tests the context for null, so an update that comes after this does nothing.
    context = nullptr;
}

// Children are created the first time a step needs them and afterwards only hidden and shown, so a
// page left and entered again is the same frame. A step outside the table changes nothing.
void CharCreate::CharCreateShowStep() {
    const uint32_t step = CrGetStep(context);
    if (step >= kCrStepCount)
        return;
    for (uint32_t i = 0; i < kCrChildRows; ++i) {
        const Row &row = kRows[i];
        HFrame child = Child(i);
        // The shift binds before the mask. For the doll's 0x38, step 3 gives 7 & 1 = 1 and shows
        // it, while step 2 gives 14 & 1 = 0 and hides it.
        if (!(row.steps >> step & 1)) {
            if (child)
                FrShow(child, 0);
            continue;
        }
        if (child) {
            FrShow(child, 1);
        } else {
            child = FrCreate(frame, 0, i, g_rows[i], reinterpret_cast<uintptr_t>(context), row.name);
            if (!child)
                continue;
            if (row.focus)
                FrPushProc(child, CtlDefGroupProc, 0);
            if (row.order)
                FrSetOrder(child, row.order);
            // Only a newly made button needs this; later changes reach it through
            // CR_MSG_CAN_CREATE and Enable.
            if (i == kCrChildCreate)
                FrEnable(child, CrCanCreate(context));
        }
        // Outside the creation branch, so the focus also comes back when an existing page is shown
        // again.
        if (row.focus)
            FrSetFocus(child);
        // The banner is one frame for all the steps, so its text has to be sent each time.
        if (i == kCrChildTitle)
            FrSendMsg(child, kCrTitleMsgText, uintptr_t(TextEncodeId(kStepTitles[step])), nullptr);
    }
    FrSetForm(frame, kStepForms[step]);
    // CR_MSG_STEP can come again for the step already shown; only a real move is logged.
    if (step != loggedStep)
        LogPrintf(1, "Ui: creation step %u", step);
    loggedStep = step;
}

// Moves the context only. The children follow when CR_MSG_STEP arrives, so a step set elsewhere is
// shown the same way.
void CharCreate::Next() {
    PlayClick();
    const uint32_t step = CrGetStep(context);
    // The last step is left by creating, not by Next: step 4 goes to 5, and 5 stays.
    if (step < kCrStepCount - 1)
        CrSetStep(context, step + 1);
}

void CharCreate::Previous() {
    PlayClick();
    const uint32_t step = CrGetStep(context);
    if (step > 0 && step < kCrStepCount)
        CrSetStep(context, step - 1);
}

void CharCreate::Cancel() {
    PlayClick();
    // Set before the parent is notified, so that a parent asking
    // UI_MSG_CHAR_CREATE_QUERY_CANCELLED from within the notification already gets 1.
    flags |= kFlagCancelled;
    FrNotifyParent(frame, kUiGameNotifyNo, 0, nullptr);
}

void CharCreate::Enable(uint32_t on) {
    for (uint32_t i = 0; i < kCrChildRows; ++i)
        if (HFrame c = Child(i))
            FrEnable(c, on);
    // The loop has just set this button like the others. It is corrected here, because being
    // enabled also depends on whether the context can create.
    if (HFrame c = Child(kCrChildCreate))
        FrEnable(c, on && CrCanCreate(context));
}

// The page writes through the pointer in the message, up to kGcNameChars units, so the terminator
// is set here in the extra element. Without a name page the buffer keeps what it had.
void CharCreate::CopyName() {
    if (HFrame page = Child(kCrChildName)) {
        const CrNameCopy copy{kGcNameChars, name};
        FrSendMsg(page, kCrNameMsgCopy, UiWord<kCrNameMsgCopy>(&copy), nullptr);
        name[kGcNameChars] = 0;
    }
}

// Adds the new character's place to the stored slot order before the request goes out. The stored
// bytes follow the names in sorted order, so one more name shifts the bytes after it.
void CharCreate::RewriteSlotOrder() {
    // A request sent again after a rejection (perhaps with another name)
    // starts from the order as it was before the first one, so the new
    // character's byte goes in once.
    if (!savedOrderKept) {
        savedOrderLength = UiChSlotOrderLoad(savedOrder);
        savedOrderKept = true;
    }
    const uint8_t *old = savedOrder;
    const uint32_t oldLength = savedOrderLength;
    const UiChAccount &account = UiChAccountGet();
    struct Named {
        char16_t name[kGcNameChars + 1];
    };
    CArray<Named> live{8};
    GcCharacterEntry e{};
    // The account returns 0 past its last character. Entries with a non-zero status are passed
    // over but still use up an index.
    for (uint32_t i = 0; account.character(i, &e); ++i) {
        if (e.status != 0)
            continue;
        Named n{};
        UiChRecordName(e, n.name);
        ArrayPush(&live, n);
    }
    // Byte k belongs to the k-th name, so this must be the comparison that CrSlotOrderInsert uses
    // to find the new name's place.
    std::stable_sort(live.data, live.data + live.count,
                     [](const Named &a, const Named &b) { return StrCompareW(a.name, b.name) < 0; });
    // These point into live's storage, so nothing may be added to live from here on.
    CArray<const char16_t *> names{live.count ? live.count : 1};
    for (uint32_t i = 0; i < live.count; ++i)
        ArrayPush(&names, static_cast<const char16_t *>(live.data[i].name));
    // Stays -1 when there is no pregame frame to ask, and then no byte is inserted for the new
    // character.
    int32_t slot = -1;
    if (HFrame preGame = CrGetPreGame(context))
        FrSendMsg(preGame, kUiPregameMsgNewSlot, 0, &slot);
    // Zero-filled, because UiChSlotOrderStoreBytes stops at the first zero. That is why it can be
    // given the full capacity below instead of the count written.
    uint8_t bytes[kCrSlotOrderBytes + 1] = {};
    CrSlotOrderInsert(old, oldLength, names.data, names.count, name, slot, bytes, kCrSlotOrderBytes);
    UiChSlotOrderStoreBytes(bytes, kCrSlotOrderBytes);
}

// Expects the entered name in the name buffer: CopyName fills it for the Create button, and a
// repeat from the failure dialog uses the one already there. The controls stay disabled until an
// answer arrives.
void CharCreate::Send() {
    PlayClick();
    const uint32_t word = CrGetWord(context);
    Enable(0);
    RewriteSlotOrder();
    // The context's word fills the first four bytes as it lies in memory; the other four stay
    // zero.
    uint8_t value[8] = {};
    memcpy(value, &word, sizeof word);
    LogPrintf(1, "Ui: creation sends the character's name");
    CrServicesGet().sendCreate(name, value);
}

// The character now exists on the server. What the parent will need is copied into members,
// because it is told only later, in OnPosted, when the account has changed over.
void CharCreate::OnCreated(const MsCliCharCreateData &data) {
    if (data.name)
        PrefSetString(kPrefStringSecurityCharacterName, data.name);
    Enable(0);
    CrMarkSent(context);
    FrCreate(frame, 0x20, kChildNetWait, DlgNetCancelProc, 0, nullptr);
    const uint32_t chatLog[2] = {0, 0};
    FrPostUi<UI_MSG_CHAT_LOG_STATE>(chatLog);
    memcpy(key, data.block, sizeof key);
    // Cleared first, so data without a name leaves an empty string and not the entered one.
    memset(name, 0, sizeof name);
    if (data.name)
        StrCopyW(name, data.name, kGcNameChars + 1);
    mapId = data.value;
    // The summary is the server's (up to its own limit): one longer than the
    // record holds is dropped, and the travel then goes as for any summary
    // that does not decode.
    summaryLength = 0;
    // Checked before the copy, since the record holds 64 bytes: a summary of 64 is kept, one of 65
    // is dropped with length 0.
    if (data.count > kSummaryBytes) {
        LogPrintf(2, "CharCreate: the created character's summary of %u bytes is longer than %u; dropped", data.count,
                  kSummaryBytes);
    } else if (data.bytes) {
        summaryLength = data.count;
        memcpy(summary, data.bytes, summaryLength);
    }
    // Registered before the request below, so that its answer finds the screen listening.
    FrRegisterMsg(frame, kFrMsgPosted);
    // Four bytes per UTF-16 unit is more than UTF-8 can need, so a full-length name fits with its
    // terminator.
    char made[4 * (kGcNameChars + 1)] = {};
    StrToUtf8(made, name, sizeof made);
    LogPrintf(1, "Ui: creation made its character %s; the account changes to it", made);
    UiChAccountGet().play(name);
    flags |= kFlagSelecting;
}

// Turns the controls back on and raises the error dialog, whose answer comes back to
// OnNotifyChild. The name is fetched again because the dialog is given it.
void CharCreate::OnFailed(int32_t result) {
    Enable(1);
    if (HFrame page = Child(kCrChildName)) {
        const CrNameCopy copy{kGcNameChars, name};
        FrSendMsg(page, kCrNameMsgCopy, UiWord<kCrNameMsgCopy>(&copy), nullptr);
    }
    // The dialog has a fixed child id, so one left from an earlier failure goes first.
    if (HFrame old = Child(kCrChildFailure))
        FrDestroy(old);
    UiErrorCodeDlgCreate(frame, kCrChildFailure, uint32_t(result), name);
}

// Acts on one answer per change of character: other codes are ignored, and so is this one when no
// change is under way.
void CharCreate::OnPosted(const FrPostedMsg &posted) {
    if (posted.code != kGcNotifyCharacterPlay || !(flags & kFlagSelecting))
        return;
    GcCharacterPlayRecord r{};
    // Only the result is required. A shorter record is still accepted, and the fields it does not
    // reach stay zero from the initialiser.
    if (!posted.data || posted.size < sizeof r.result)
        return;
    memcpy(&r, posted.data, std::min<uint32_t>(posted.size, sizeof r));
    // The change is closed before the result is handled, so UI_MSG_CHAR_CREATE_QUERY_KEEP already
    // answers 0 when the parent is notified below.
    flags &= ~kFlagSelecting;
    FrUnregisterMsg(frame, kFrMsgPosted);
    LogPrintf(1, "Ui: creation's change of character: result %d", int32_t(r.result));
    if (HFrame wait = Child(kChildNetWait))
        FrDestroy(wait);
    if (r.result == 0) {
        // The record lives on the stack and points at this screen's name and summary, so the
        // parent must copy what it keeps before the notification returns.
        const UiCreatedCharacter created{{key[0], key[1], key[2], key[3]}, name, mapId, summaryLength, summary};
        FrNotifyParent(frame, kUiGameNotifyCreated, reinterpret_cast<uintptr_t>(&created), nullptr);
    } else if (r.result == 1) {
        // The parent gets the same code as when the result dialog below is closed, only without a
        // dialog first.
        FrNotifyParent(frame, kUiGameNotifyYes, 0, nullptr);
    } else {
        UiResultRecord result{};
        result.result = r.result;
        result.serverAddress = r.address;
        if (HFrame old = Child(kCrChildResult))
            FrDestroy(old);
        UiErrorDlgCreate(frame, kCrChildResult, kGcNotifyCharacterPlay, &result);
    }
}

void CharCreate::OnNotifyChild(const FrNotifyRecord &n) {
    switch (n.childId) {
    case kCrChildChapter:
    case kCrChildProfession:
    case kCrChildSex:
    // The three pages share the Next button's case, so a page can move on by itself by sending the
    // same code.
    case kCrChildNext:
        if (n.code == kCrNotifyNext)
            Next();
        break;
    case kCrChildCancel:
        if (n.code == kCrNotifyNext)
            Cancel();
        break;
    case kCrChildCreate:
        // The name must be copied before Send, which uses the buffer both for the slot order and
        // for the request.
        if (n.code == kCrNotifyNext && Child(kCrChildName)) {
            CopyName();
            Send();
        }
        break;
    case kCrChildPrev:
        if (n.code == kCrNotifyNext)
            Previous();
        break;
    case kCrChildFailure:
        // Yes returns to editing with the controls on. No sends again at once, with the name
        // OnFailed fetched.
        if (n.code == kUiGameNotifyYes)
            Enable(1);
        else if (n.code == kUiGameNotifyNo)
            Send();
        break;
    case kCrChildResult:
        // Either answer ends the screen, since the character is already made and there is nothing
        // to go back to.
        if (n.code == kUiGameNotifyYes || n.code == kUiGameNotifyNo)
            FrNotifyParent(frame, kUiGameNotifyYes, 0, nullptr);
        break;
    default:
        break;
    }
}

void CharCreate::OnItem(uint32_t code, uint32_t item) {
    if (code == UI_MSG_ITEM_REPLACED) {
        CrContextItemAdded(context, item);
    } else if (code == UI_MSG_ITEM_DESTROYED) {
        CrContextItemRemoved(context, item);
    } else {
        // A kept or confirmed item is taken out and put back, so the context handles it afresh and
        // does not hold it twice.
        CrContextItemRemoved(context, item);
        CrContextItemAdded(context, item);
    }
}

// Cases that break go on to FrDefProc; those that return 1 end here. The two queries answer
// through out, which may be null.
uintptr_t CharCreate::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached: {
        // The value points to a word that itself holds the pointer to the two creation words. A
        // null at either level reaches Create as null.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        Create(word && *word ? reinterpret_cast<const uintptr_t *>(*word) : nullptr);
        break;
    }
    case kFrMsgDetached:
        Destroy();
        break;
    case kFrMsgNotifyChild:
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value))
            OnNotifyChild(*n);
        break;
    case kFrMsgUpdate:
        if (context)
            CrContextUpdate(context);
        break;
    case kFrMsgPosted:
        if (const FrPostedMsg *p = UiArg<kFrMsgPosted>(value))
            OnPosted(*p);
        break;
    case UI_MSG_CHAR_CREATE_QUERY_CANCELLED:
        if (out)
            *static_cast<uint32_t *>(out) = (flags & kFlagCancelled) ? 1 : 0;
        return 1;
    case UI_MSG_CHAR_CREATE_QUERY_KEEP:
        if (out)
            *static_cast<uint32_t *>(out) = (flags & kFlagSelecting) ? 1 : 0;
        return 1;
    case UI_MSG_PROFESSIONS_CHANGED: {
        const uint32_t *change = UiArg<UI_MSG_PROFESSIONS_CHANGED>(value);
        // The first word is the agent. Zero is refused on its own, so it cannot match a controlled
        // agent id that is also 0.
        if (change && change[0] && change[0] == ChCliGetControlledAgentId())
            CrContextOnProfession(context, change[1]);
        return 1;
    }
    case UI_MSG_CHAR_CREATE_DATA:
        if (const MsCliCharCreateData *data = UiArg<UI_MSG_CHAR_CREATE_DATA>(value))
            OnCreated(*data);
        return 1;
    case UI_MSG_CHAR_CREATE_RESULT:
        if (const int32_t *result = UiArg<UI_MSG_CHAR_CREATE_RESULT>(value))
            OnFailed(*result);
        return 1;
    case UI_MSG_ITEM_REPLACED:
    case UI_MSG_ITEM_DESTROYED:
    case UI_MSG_ITEM_KEPT:
    case UI_MSG_ITEM_CONFIRM:
        // All four item messages are read with one payload type, whose first word is the item.
        if (const uint32_t *item = UiArg<UI_MSG_ITEM_KEPT>(value))
            OnItem(msg->id, item[0]);
        return 1;
    case CR_MSG_CAN_CREATE:
        // What holds Create back, for whoever follows a run in the log.
        LogPrintf(1, "Ui: creation can create %u (name valid %u, busy %u, colours pending 0x%x, profession pending %u)",
                  CrCanCreate(context), context->nameValid, context->busy, context->pendingSlots,
                  context->pendingProfession != kCrProfessionNone ? 1u : 0u);
        if (HFrame c = Child(kCrChildCreate))
            FrEnable(c, CrCanCreate(context));
        return 1;
    case CR_MSG_STEP:
        CharCreateShowStep();
        return 1;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

}  // namespace ui_charcreate

uintptr_t UiBtnLabelProc(const FrameMsg *msg, uintptr_t value, void *out, uint32_t textId, uint32_t style) {
    switch (msg->id) {
    case kFrMsgQueryBase: {
        // The button beneath takes the label as its creation value, whatever
        // value the frame was made with.
        FrProcQuery *q = UiArg<kFrMsgQueryBase>(value);
        q->baseProc = UiCtlBtnProc;
        q->baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(textId));
        if (q->style)
            *q->style |= 0x20000 | style;
        break;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiStepTitleProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return ui_charcreate::TitleProc(msg, value, out);
}

// Returns the count written. For names Ann and Cid with bytes 2, 1, adding Bob in slot 2 finds
// place 1 and byte 3 and writes 2, 3, 1: the bytes after the new name move up by one.
uint32_t CrSlotOrderInsert(const uint8_t *old, uint32_t oldLength, const char16_t *const *names, uint32_t count,
                           const char16_t *newName, int32_t slot, uint8_t *out, uint32_t capacity) {
    // A slot byte is read back signed and one above the slot.
    const uint8_t byte = slot >= 0 && slot < 0x7F ? uint8_t(slot + 1) : 0;
    // A name that sorts after all the others goes to the end. The test is strictly greater, so a
    // new name equal to an old one lands after it.
    uint32_t at = count;
    for (uint32_t i = 0; i < count; ++i)
        if (StrCompareW(names[i], newName) > 0) {
            at = i;
            break;
        }
    uint32_t written = 0;
    // Bytes beyond the capacity are dropped, so written never passes it.
    const auto put = [&](uint8_t b) {
        if (written < capacity)
            out[written++] = b;
    };
    for (uint32_t i = 0; i < at && i < oldLength; ++i)
        put(old[i]);
    // A slot without a valid byte adds nothing: a zero written here would end the stored order at
    // this place. Slot 126 gives byte 127, slot 127 gives none.
    if (byte)
        put(byte);
    for (uint32_t i = at; i < oldLength; ++i)
        put(old[i]);
    return written;
}

uintptr_t CharCreateFrameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The frame tree (the road's captures and input) names the screen.
    if (msg->id == kFrMsgClassInit)
        FrNameProc(CharCreateFrameProc, ui_charcreate::CharCreate::kProcName);
    return CtlInstanceProc<ui_charcreate::CharCreate>(msg, value, out);
}

#if VD_TEST_BUILD
void CharCreateSetRowProcForTest(uint32_t row, FrProc proc) {
    static FrProc kept[kCrChildRows];
    static bool saved = false;
    // The procs are saved on the first call, before any is replaced, so a null proc always
    // restores the program's own.
    if (!saved) {
        memcpy(kept, ui_charcreate::g_rows, sizeof kept);
        saved = true;
    }
    // A proc is read when its child is created, so the replacement does not affect a child that
    // already exists.
    if (row < kCrChildRows)
        ui_charcreate::g_rows[row] = proc ? proc : kept[row];
}

CrContext *CharCreateContextForTest(HFrame screen) {
    const ui_charcreate::CharCreate *c = CtlInstanceOf<ui_charcreate::CharCreate>(screen);
    return c ? c->Context() : nullptr;
}
#endif
