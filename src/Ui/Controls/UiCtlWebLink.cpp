// The web link: a text button that opens an address in the user's browser,
// either a row of the link table or a page of the reference site named by a
// key (quest, guild, location, skill, profession skills). Its tip shows the
// address.
#include "Base/os/OsApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "Const/ConstApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedInt.h"
#include "Ui/Controls/UiTipApi.h"

namespace {
namespace uictl_weblink {

constexpr uint32_t kAddressChars = 256;
constexpr uint32_t kButtonStyle = 0x300, kButtonText = 3, kTipText = 8, kTipStyle = 0x2000;
constexpr uint32_t kPlaceFlags = 196;
constexpr float kTallExtra = 8.0f;
constexpr uint32_t kNameGrowHint = 128;
constexpr uint32_t kCreationLink = 4;
// The text button's code 8 reaches the owner as 7.
constexpr uint32_t kButtonCode8 = 8, kButtonCode8PassedAs = 7;

// The link kinds; kNone only before the first link is set.
enum LinkKind : uint32_t {
    // The order matters at the end: BuildAddress takes each value below kKindNone for a real kind,
    // so a new one goes before it.
    kKindUrl = 0,
    kKindQuest = 1,
    kKindGuild = 2,
    kKindLocation = 3,
    kKindSkill = 4,
    kKindProfession = 5,
    kKindNone = 6,
};
// The highest id each kind takes (inclusive); the link table's from 1.
constexpr uint32_t kMaxQuest = 1439, kMaxSkill = 3421, kMaxProfession = 10, kMaxMap = 876;
constexpr uint32_t kMissionTypeExplorable = 2;

// The kind decides which fields count. A guild uses name alone, a location uses value for the map
// and extra for the explorable flag, and the others use value only.
struct Link {
    LinkKind kind = kKindNone;
    CArray<char16_t> name{kNameGrowHint};  // kind 2, terminated
    uint32_t value = 0, extra = 0;
};

// The guild's key: blanks as "_", UTF-8, escaped for an address.
void GuildKey(const CArray<char16_t> &name, char *key, uint32_t keyChars) {
    CArray<char16_t> joined;
    // Stops at the count or at a zero, whichever comes first, so an empty or unterminated array is
    // fine. The terminator is added after the loop.
    for (uint32_t i = 0; i < name.count && name.data[i]; ++i)
        ArrayPush(&joined, name.data[i] == u' ' ? char16_t(u'_') : name.data[i]);
    ArrayPush(&joined, char16_t(0));
    const uint32_t utf8Size = StrUtf8Size(joined.data);
    CArray<char> utf8, escaped;
    ArraySetCount(&utf8, utf8Size, 1);
    StrToUtf8(utf8.data, joined.data, utf8Size);
    // Escaping can turn one byte into three characters such as %C3, and one more is for the
    // terminator: 10 bytes need room for 31.
    const uint32_t escapedSize = 3 * utf8Size + 1;
    ArraySetCount(&escaped, escapedSize, 1);
    UrlEncode(escaped.data, utf8.data, escapedSize);
    // The prefix is put on after the escaping, so UrlEncode does not touch its colon.
    StrPrintfA(key, keyChars, "Guild:%s", escaped.data);
}

// The click, the tip and UiCtlWebLinkGetAddress all get their address here, so they agree on it.
// The kind picks a key and the key becomes a page address; without a usable kind the result is the
// empty string.
void BuildAddress(const Link &link, char *out, uint32_t outSize) {
    ASSERTMSG(out, "UiCtlWebLink: no address buffer");
    ASSERTMSG(outSize, "UiCtlWebLink: no room for the address");
    if (!out || !outSize)
        return;
    *out = '\0';
    ASSERTMSG(link.kind < kKindNone, "UiCtlWebLink: no such link kind");
    char key[kAddressChars];
    switch (link.kind) {
    // A table row is written straight to out and leaves key unset, which is why the page step
    // after the switch excludes this kind.
    case kKindUrl:
        UrlBuild(link.value, outSize, out);
        break;
    case kKindQuest:
        StrPrintfA(key, kAddressChars, "Game_link:Quest_%u", link.value);
        break;
    case kKindGuild:
        GuildKey(link.name, key, kAddressChars);
        break;
    // With extra 0 the place is an outpost and its definition is not looked up. Otherwise type 2
    // gives an explorable area, and any other type, or a map without a definition, gives a
    // mission.
    case kKindLocation: {
                const MissionDef *def = link.extra ? ConstGetMission(link.value) : nullptr;
        if (!link.extra)
            StrPrintfA(key, kAddressChars, "Game_link:Outpost_%u", link.value);
        else if (def && def->type == kMissionTypeExplorable)
            StrPrintfA(key, kAddressChars, "Game_link:Explorable_%u", link.value);
        else
            StrPrintfA(key, kAddressChars, "Game_link:Mission_%u", link.value);
        break;
    }
    case kKindSkill:
        StrPrintfA(key, kAddressChars, "Game_link:Skill_%u", link.value);
        break;
    case kKindProfession:
        StrPrintfA(key, kAddressChars, "Game_link:Skills_for_profession_%u", link.value);
        break;
    default:
        return;
    }
    if (link.kind != kKindUrl)
        UrlBuildPage(kUrlLinkWiki, key, outSize, out);
    ASSERTMSG(*out, "UiCtlWebLink: an empty address");
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// What the tip shows of an address: without its scheme, a reference-site
// address only as its host.
void TipAddress(const char *address, char *shown, uint32_t shownChars) {
    const char *from = address;
    for (const char *scheme : {"http://", "https://"}) {
        uint32_t n = 0;
        while (scheme[n] && from[n] && LowerAscii(from[n]) == scheme[n])
            ++n;
        if (!scheme[n]) {
            from += n;
            break;
        }
    }
    StrCopyA(shown, from, shownChars);
    // Tested on the copy, after the scheme is gone, since the cut is made in place: "host/page" is
    // left as "host".
    if (UiIsWikiUrl(shown)) {
        for (char *c = shown; *c; ++c) {
            if (*c == '/') {
                *c = '\0';
                break;
            }
        }
    }
}

class CUiCtlWebLink : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiCtlWebLink";

    // The button has to exist before Set is called, because Set ends in UpdateTip, which hangs the
    // tip on child 0. The control starts out on link table row 4, so it has a link from creation
    // on.
    void OnCreate(uintptr_t) override {
        FrCreate(frame, kButtonStyle, 0, CtlTextBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kButtonText)),
                 nullptr);
        Set(kKindUrl, kCreationLink, 0);
        // OnLanguage depends on this registration to build the tip's text again.
        FrRegisterMsg(frame, kFrMsgLanguage);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // Only the text button, child 0, is listened to.
        if (n.childId != 0)
            return;
        if (n.code == kCtlNotifyClicked) {
            ASSERTMSG(set == 1, "UiCtlWebLink: opened before a link was set");
            // Built anew at each click from the current link, so no stored address can fall behind
            // it.
            char address[kAddressChars];
            BuildAddress(link, address, kAddressChars);
            UiOpenUrl(address);
        } else if (n.code == kButtonCode8) {
            FrNotifyParent(frame, kButtonCode8PassedAs, n.data, n.out);
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{a.left, a.bottom, a.right, a.top};
        FrRectPlace(Button(), kPlaceFlags, &r, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const FrSize available{m.width, m.height};
        FrMeasure(m.desired, Button(), &available);
        // The button is measured first and the extra height added on top: 20 becomes 28.
        // OnArranged then gives the button the whole rectangle.
        if (FrTestStyle(frame, kUiWebLinkTall))
            m.desired->h += kTallExtra;
    }
    void OnLanguage(const FrLanguageMsg &) override { UpdateTip(); }
    // True means the message is answered, even when its value was refused and the link stayed as
    // it was. False is for ids this class does not know.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kUiWebLinkMsgUrl: {
            const uint32_t id = UiArg<kUiWebLinkMsgUrl>(value);
            // Rows count from 1, so 0 is refused along with everything from kUrlLinkCount up.
            ASSERTMSG(id >= 1 && id < kUrlLinkCount, "UiCtlWebLink: no such link table row");
            if (id >= 1 && id < kUrlLinkCount)
                Set(kKindUrl, id, 0);
            return true;
        }
        case kUiWebLinkMsgQuest:
            SetServerId(kKindQuest, UiArg<kUiWebLinkMsgQuest>(value), kMaxQuest, "quest");
            return true;
        case kUiWebLinkMsgGuild: {
            const char16_t *name = UiArg<kUiWebLinkMsgGuild>(value);
            ASSERTMSG(name && *name, "UiCtlWebLink: no guild name");
            if (name && *name)
                SetGuild(name);
            return true;
        }
        case kUiWebLinkMsgLocation: {
            const UiWebLinkLocation *at = UiArg<kUiWebLinkMsgLocation>(value);
            // The null test comes first, since the rest reads through at. The explorable flag may
            // be only 0 or 1.
            const bool valid = at && at->mapId <= kMaxMap && at->explorable <= 1;
            ASSERTMSG(valid, "UiCtlWebLink: no such location");
            if (valid)
                Set(kKindLocation, at->mapId, at->explorable);
            return true;
        }
        case kUiWebLinkMsgSkill:
            SetServerId(kKindSkill, UiArg<kUiWebLinkMsgSkill>(value), kMaxSkill, "skill");
            return true;
        case kUiWebLinkMsgProfession: {
            const uint32_t profession = UiArg<kUiWebLinkMsgProfession>(value);
            ASSERTMSG(profession <= kMaxProfession, "UiCtlWebLink: no such profession");
            if (profession <= kMaxProfession)
                Set(kKindProfession, profession, 0);
            return true;
        }
        case kUiWebLinkMsgGetLabel:
            ASSERTMSG(out, "UiCtlWebLink: no string for the label");
            if (out)
                Label(static_cast<CArray<char16_t> *>(out));
            return true;
        case kUiWebLinkMsgIsSet:
            if (out)
                *static_cast<uint32_t *>(out) = set;
            return true;
        case kUiWebLinkMsgSetLabel:
            // Changes the button's text alone; the link and its tip stay.
            CtlTextBtnSetText(Button(), UiArg<kUiWebLinkMsgSetLabel>(value));
            return true;
        default:
            return false;
        }
    }

    void Address(char *out, uint32_t outSize) const { BuildAddress(link, out, outSize); }

private:
    HFrame Button() const { return FrGetChild(frame, 0); }

    // Every kind but the guild is set here. A change of kind drops the guild's name, so it does
    // not outlive the guild link. The tip comes last because it is built from the fields just
    // stored.
    void Set(LinkKind kind, uint32_t value, uint32_t extra) {
        if (kind != link.kind)
            ArrayTruncate(&link.name, 0);
        link.kind = kind;
        link.value = value;
        link.extra = extra;
        set = 1;
        UpdateTip();
    }
    // The guild's name is copied before the old one goes: a name handed
    // back from the link itself stays whole.
    void SetGuild(const char16_t *name) {
        CArray<char16_t> copy{kNameGrowHint};
        for (const char16_t *c = name; *c; ++c)
            ArrayPush(&copy, *c);
        ArrayPush(&copy, char16_t(0));
        link.name = copy;
        link.kind = kKindGuild;
        // A guild is identified by its name alone, so numbers from an earlier link are cleared.
        link.value = link.extra = 0;
        set = 1;
        UpdateTip();
    }
    // Ids that come from the server's records: out of range, the link stays.
    void SetServerId(LinkKind kind, uint32_t id, uint32_t maximum, const char *what) {
        // The maximum itself is allowed: quest 1439 is taken, 1440 is logged and dropped.
        if (id > maximum) {
            LogPrintf(2, "UiCtlWebLink: %s %u is out of range; the link stays", what, id);
            return;
        }
        Set(kind, id, 0);
    }
    // Runs after every change of the link and of the language. The address is built in full,
    // shortened for display, widened, and put into text 8 as its first literal.
    void UpdateTip() {
        char address[kAddressChars], shown[kAddressChars];
        BuildAddress(link, address, kAddressChars);
        TipAddress(address, shown, kAddressChars);
        char16_t wide[kAddressChars];
        OsAnsiToWide(wide, shown, int32_t(kAddressChars));
        const char16_t *text =
            TextEncodeIdParams(kTipText, {{kTextParamFirstLiteral, static_cast<const char16_t *>(wide)}});
        // An encoded string ends at its one zero word: the tip copies it whole.
        FrSetTip(Button(), kTipStyle, UiTipProcText, text, (StrLenW(text) + 1) * sizeof(char16_t));
    }
    // The array is sized one past the text's length for the closing zero, so a label of 5
    // characters leaves a count of 6.
    void Label(CArray<char16_t> *out) const {
        ArrayTruncate(out, 0);
        const uint32_t length = CtlMsg74GetOut(Button());
        ArraySetCount(out, length + 1, 1);
        CtlTextBtnGetText(Button(), out->data, length + 1);
    }

    Link link;
    uint32_t set = 0;
};

}  // namespace uictl_weblink
}  // namespace

uintptr_t UiCtlWebLinkProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_weblink;
    return UiCtlInstance<CUiCtlWebLink>::Proc(msg, value, out);
}

void UiCtlWebLinkGetAddress(HFrame frame, char *out, uint32_t outSize) {
    using namespace uictl_weblink;
    // The buffer is emptied before the instance is looked up, so a frame without one yields an
    // empty string and not old contents.
    if (!out || !outSize)
        return;
    *out = '\0';
    if (const CUiCtlWebLink *link = CtlInstanceOf<CUiCtlWebLink>(frame))
        link->Address(out, outSize);
}
