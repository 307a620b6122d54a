// One listing of the party search as a row of the party list, and the same
// row as its own tool tip (a stacked card with the request status): the
// request icon, the leader's professions and name, the size against the
// map's limit, the district and the description through the chat filter.
#include <algorithm>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/rtl/LogRate.h"
#include "Client/Chat/CtApi.h"
#include "Client/Lang/LangApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtSearchApi.h"
#include "Net/gc/GcApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_search_row {

// Held as a bare pointer, so the table must outlive its use here. It is null until
// PtSearchSetServices is called, and the member rows read it too through PtSearchGetServices.
const PtSearchServices *g_services = nullptr;
// One image list shared by all rows. PtSearchPartyProc makes it when the class starts and closes
// it when the class ends.
HFrameImageList g_icons = nullptr;

constexpr char16_t kIconFile[] = {0x1267, 0x0104, 0};
// The image is one strip: 128 / 32 gives the four cells of kIconCells, of which PtSearchIconCell
// picks 0 to 2.
constexpr FrCellSize kIconCell{32, 16}, kIconImage{128, 16};
constexpr ImgFormat kIconFormat = kImgFmtArgb4444;
constexpr uint32_t kIconOp = 7, kIconStages = 18, kIconCells = 4;
constexpr uint32_t kNameStyle = 0x80300, kStatusStyle = 768, kLineStyle = 8960, kTipDescriptionStyle = 768;
constexpr uint32_t kMouseAll = ~0u, kTipFont = 8;
constexpr uint32_t kSelectionHover = 70, kSelectionMark = 71, kTextSecondColour = 74;
constexpr uint32_t kMlRedecode = 70, kMlTextColour = 77, kMlEditNotify = 78, kMlNotifyEdit = 8;
constexpr uint32_t kTextMember = 1222, kTextNone = 3, kTextLiteral = 8;
constexpr uint32_t kTextDescTip = 57775, kTextDesc = 57736, kTextOwnDesc = 64898, kTextModeDesc = 64056;
constexpr uint32_t kTextSizeTip = 57778, kTextDistrictTip = 57776;
constexpr uint32_t kTextFrom = 57770, kTextTo = 57771, kTextBoth = 57772;
// Indexed by PtSearchSizeTextId as [fit][column]: the row tells how a joined party compares with
// the limit, the column whether heroes are named and in which form.
constexpr uint32_t kSizeTexts[3][3] = {{52271, 57787, 57788}, {52272, 57789, 57790}, {52273, 57791, 57792}};
constexpr uint32_t kDistrictOther2 = 57761, kDistrictOther = 52269, kDistrictSame2 = 57762, kDistrictSame = 52270;
constexpr uint32_t kTipPlaceRight[2] = {3, 12}, kTipPlaceLeft[2] = {5, 10};
constexpr uint32_t kRegionTwo = 2;
constexpr float kEdge = 2, kSide = 4, kStep = 2, kNameWidth = 200, kSizeWidth = 50, kDistrictWidth = 60;
constexpr float kRowHeight = 24, kTipWidth = 400;

// Guards parameter 10 of the member text against null or plain text by putting the encoded
// kTextNone in its place.
const char16_t *Encoded(const char16_t *text) {
    return text && TextIsEncoded(text) ? text : TextEncodeId(kTextNone);
}

// The name and status lines sit 2 in from their lower and upper edges.
uintptr_t LineInsetProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgInsets && out) {
        *static_cast<FrInsets *>(out) = {0, kEdge, 0, kEdge};
        return 0;
    }
    return FrDefProc(msg, value, out);
}

// Leaves a hidden child where it was, so both layouts can name every child without asking which
// are shown. Negative sizes become 0.
void Place(HFrame child, float x, float y, float w, float h) {
    if (!child || !FrIsVisible(child))
        return;
    const FrPoint at{x, y};
    const FrSize size{std::max(w, 0.0f), std::max(h, 0.0f)};
    FrSetRect(child, &at, &size);
}

class PtSearchPartyRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtSearchParty";
    // The creation word points to the listing id and is not the id itself. TipRefresh hands over
    // &m_listing in the same form, so a row and its tip are created alike. A missing word or
    // pointer gives listing 0.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *id = word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
        m_listing = id ? *id : 0;
    }
    // An unknown listing leaves the frame without children. The later methods therefore look each
    // child up and test it before use.
    void OnInitialize() {
        const PyCliSearchEntry *entry = Entry();
        if (!entry)
            return;
        // The starting state comes from the party client; later changes arrive through
        // kPtSearchRowRequests.
        m_requests = (PyCliSearchIsIncoming(m_listing) ? kPtSearchFromBit : 0) |
                     (PyCliSearchIsOutgoing(m_listing) ? kPtSearchToBit : 0);
        const bool tip = Tip();
        if (!tip) {
            // Starts with no cell chosen and hidden; Icon() picks a cell once the request bits are
            // known.
            const CtlImageListCell cell{g_icons, -1};
            if (const HFrame icon = FrCreate(frame, 0, kPtSearchRowIcon, CtlImageListProc,
                                             reinterpret_cast<uintptr_t>(&cell), u"Icon"))
                FrShow(icon, 0);
            if (const HFrame backdrop =
                    FrCreate(frame, 0, kPtSearchRowBackdrop, GmCtlSelectionProc, 0, u"Selection"))
                FrSetOrder(backdrop, -1);
        }
        if (const HFrame name = FrCreate(frame, kNameStyle, kPtSearchRowName, CtlTextProc, 0, u"Name")) {
            FrPushProc(name, LineInsetProc, 0);
            if (tip)
                FrSetFont(name, kTipFont);
        }
        // Only the tip has a status line. The plain row tells the same by its icon, which the tip
        // lacks.
        if (tip)
            if (const HFrame status = FrCreate(frame, kStatusStyle, kPtSearchRowStatus, CtlTextProc, 0, u"Status"))
                FrPushProc(status, LineInsetProc, 0);
        for (const uint32_t id : {kPtSearchRowSize, kPtSearchRowDistrict, kPtSearchRowDescription}) {
            const uint32_t style = id == kPtSearchRowDescription && tip ? kTipDescriptionStyle : kLineStyle;
            if (const HFrame line = FrCreate(frame, style, id, CtlTextMlProc, 0, nullptr)) {
                FrSetMouseFlags(line, 0, kMouseAll);
                // Makes the description report its text through kMlNotifyEdit, where OnNotifyChild
                // filters it. It must be on before Refresh sets the first text.
                if (id == kPtSearchRowDescription)
                    FrSendMsg(line, kMlEditNotify, 1, nullptr);
            }
        }
        // Comes after all children exist, since each line method does nothing if its child is
        // missing.
        Refresh();
        if (tip)
            FrPushProc(frame, UiCtlTipProc, 0);
        FrRegisterMsg(frame, UI_MSG_CHAT_FILTER_CHANGED);
    }
    void OnHover(uintptr_t over) override {
        if (const HFrame backdrop = FrGetChild(frame, kPtSearchRowBackdrop))
            FrSendMsg(backdrop, kSelectionHover, over ? 1 : 0, nullptr);
    }
    void OnMouseDown(const FrMouseMsg &m) override { UiRowPressNotify(frame, m); }
    // The tip opens on the side of the row that faces the screen's middle.
    void OnMoved(const FrMovedMsg &moved) override {
        // A tip has no tip of its own, so there is no side to choose.
        if (Tip())
            return;
        FrPoint centre{}, local{moved.width / 2, moved.height / 2};
        FrMapPoint(&centre, frame, &local, 0);
        float screenW = 0, screenH = 0;
        FrGetScreenSize(&screenW, &screenH);
        // On a screen 1600 wide, a row with its centre at 1200 takes kTipPlaceRight, and one at
        // 800 or less takes kTipPlaceLeft.
        const uint32_t *place = centre.x > screenW / 2 ? kTipPlaceRight : kTipPlaceLeft;
        const FrPoint offset{0, 0};
        FrSetTipParams(frame, place[0], place[1], &offset);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // The description passes the chat filter each time it is shown.
        if (n.childId == kPtSearchRowDescription && n.code == kMlNotifyEdit && n.out) {
            auto *text = static_cast<CArray<char16_t> *>(n.out);
            // Changes the characters in the control's own buffer. The level is read at each call,
            // so decoding the text again is enough to apply a new setting.
            if (text->data && text->count)
                CtFilterText(text->data, PrefGetChatFilterLevel());
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (Tip())
            Stack(a.clientWidth, a.clientHeight, nullptr);
        else
            Columns(a.clientWidth, a.clientHeight);
    }
    // A plain row has a fixed height. A tip runs Stack with a size to fill, which measures without
    // moving anything. Its width is capped at 400: an offer of 600 gives 400, 300 stays 300, and 0
    // or less counts as 400.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        if (!Tip()) {
            *m.desired = {m.width, kRowHeight};
            return;
        }
        FrSize size{0, 0};
        Stack(std::min(m.width > 0 ? m.width : kTipWidth, kTipWidth), 0, &size);
        *m.desired = size;
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kPtSearchRowDeselect:
        case kPtSearchRowSelect:
            // One case serves both messages; the id tells which of them came.
            m_selected = msg->id == kPtSearchRowSelect;
            Colours();
            return true;
        case kPtSearchRowSizeChanged:
            SizeLine();
            return true;
        case kPtSearchRowOwn:
        // Being the own listing changes the colours and the size, description and district texts,
        // so the whole row is set again.
        case kPtSearchRowRefresh:
            Refresh();
            return true;
        case kPtSearchRowRequests:
            if (const auto *r = UiArg<kPtSearchRowRequests>(value)) {
                // Bits outside the mask are kept. With both request bits set, a mask of
                // kPtSearchToBit and a value of 0 leaves kPtSearchFromBit.
                const uint32_t bits = r->value | (m_requests & ~r->mask);
                // An update that changes nothing stops here and so does not make the tip anew.
                if (bits != m_requests) {
                    m_requests = bits;
                    Icon();
                    StatusLine();
                    TipRefresh();
                }
            }
            return true;
        // The value tells what changed: 0 everything, bit 1 the size, bit 2 the description, so 3
        // sets both lines. Each way ends with a new tip.
        case kPtSearchRowChanged:
            if (value == 0) {
                Refresh();
                return true;
            }
            if (value & 1)
                SizeLine();
            if (value & 2)
                Description();
            TipRefresh();
            return true;
        case UI_MSG_CHAT_FILTER_CHANGED:
            // The stored text stays as it is; decoding it again raises kMlNotifyEdit, which runs
            // the filter at the new level.
            if (const HFrame d = FrGetChild(frame, kPtSearchRowDescription))
                FrSendMsg(d, kMlRedecode, 0, nullptr);
            return true;
        default:
            return false;
        }
    }
    uint32_t Requests() const { return m_requests; }
    uint32_t Listing() const { return m_listing; }

private:
    // The same class serves as row and as tip; this style bit is the only thing that tells them
    // apart.
    bool Tip() const { return FrTestStyle(frame, kPtSearchRowTip) != 0; }
    // The test for a listing keeps a row with id 0 from counting as own when there is no own
    // listing and that id is 0 too.
    bool Own() const { return m_listing && m_listing == PyCliSearchGetOwnId(); }
    // The listing may have gone while a tip of it still shows.
    const PyCliSearchEntry *Entry() const {
        // Looked up for each use and not kept in a member, so no pointer outlives the listing.
        // Callers must accept null.
        const PyCliSearchEntry *entry = m_listing ? PyCliSearchGetEntry(m_listing) : nullptr;
        if (!entry)
            LogRateLimited(1, __FILE__, __LINE__, "PtSearchPartyRow: listing %u is not known", m_listing);
        return entry;
    }
    // Sets every part from the current entry. The tip comes last, after the row itself is up to
    // date.
    void Refresh() {
        Colours();
        SizeLine();
        Description();
        DistrictLine();
        Icon();
        NameLine();
        StatusLine();
        TipRefresh();
    }
    void Colours() {
        // Selection and own-listing colours are for the list only; a tip keeps the colours of its
        // controls.
        if (Tip())
            return;
        if (const HFrame backdrop = FrGetChild(frame, kPtSearchRowBackdrop))
            FrSendMsg(backdrop, kSelectionMark, m_selected ? 1 : 0, nullptr);
        // The name is a plain text control and the other lines are multi-line ones, so the same
        // colour goes out under two different messages.
        const uint32_t colour = PtSearchRowColour(Own(), m_selected);
        if (const HFrame name = FrGetChild(frame, kPtSearchRowName))
            FrSendMsg(name, kTextSecondColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
        for (const uint32_t id : {kPtSearchRowSize, kPtSearchRowDistrict, kPtSearchRowDescription})
            if (const HFrame line = FrGetChild(frame, id))
                FrSendMsg(line, kMlTextColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
    }
    void SizeLine() {
        const PyCliSearchEntry *e = Entry();
        const HFrame line = FrGetChild(frame, kPtSearchRowSize);
        if (!e || !line)
            return;
        const uint32_t limit = PtMapPartySizeMax();
        // The text id depends on the own party's present size, so this line can change while the
        // listing does not; kPtSearchRowSizeChanged exists for that.
        const uint32_t id = PtSearchSizeTextId(Own(), PtPartyCountMembers(0), e->byte2, limit, e->byte3, Tip());
        const char16_t *text = TextEncodeIdParams(id, {{1, e->byte2}, {2, limit}, {3, e->byte3}});
        // In the tip the finished text becomes parameter 10 of a second text that wraps it.
        CtlTextMlSetText(line, Tip() ? TextEncodeIdParams(kTextSizeTip, {{10, text}}) : text);
    }
    void Description() {
        const PyCliSearchEntry *e = Entry();
        const HFrame line = FrGetChild(frame, kPtSearchRowDescription);
        if (!e || !line)
            return;
        const bool hasText = e->description[0] != 0, flagged = (e->valueB & 1) != 0;
        // The line shows for a written description, for the flag in valueB, or for both; with
        // neither it is hidden.
        const uint32_t shown = hasText || flagged;
        if (uint32_t(FrIsVisible(line)) != shown) {
            FrShow(line, shown);
            // Place skips hidden children and Stack leaves them out of the height, so a change
            // here affects both the layout and the measured size.
            FrInvalidateLayout(frame);
            FrInvalidateSize(frame);
        }
        if (!shown)
            return;
        const char16_t *part = hasText ? TextEncodeIdParams(Tip() ? kTextDescTip : kTextDesc, {{7, e->description}})
                                       : nullptr;
        // Without the flag the written text is passed through as it is. With it, the own listing
        // has one fixed text, and others take kTextModeDesc plus the state value, so a value of 1
        // gives 64057.
        const uint32_t id = !flagged ? kTextLiteral : Own() ? kTextOwnDesc : kTextModeDesc + PyCliGetStateBit4();
        // Without a part the flag must be set, or the method would have returned above. So
        // kTextLiteral is not used here without its parameter.
        CtlTextMlSetText(line, part ? TextEncodeIdParams(id, {{10, part}}) : TextEncodeId(id));
    }
    void DistrictLine() {
        const PyCliSearchEntry *e = Entry();
        const HFrame line = FrGetChild(frame, kPtSearchRowDistrict);
        if (!e || !line)
            return;
        const bool region2 = GcGetRegion() == int32_t(kRegionTwo);
        // The own listing takes the wording for another district even when its number and region
        // match the present ones. Any other listing needs both to match to count as the same
        // district.
        const bool other = Own() || int32_t(e->number) != MsCliGetDistrictNumber() ||
                           int32_t(e->byte1) != MsCliGetDistrictRegion();
        const uint32_t id = other ? (region2 ? kDistrictOther2 : kDistrictOther)
                                  : (region2 ? kDistrictSame2 : kDistrictSame);
        // byte1 serves twice: as the region compared above and as the key of the language name,
        // which has one text for the tip and another for the narrow column.
        const uint32_t language = Tip() ? LangGetTextId(e->byte1) : LangGetAltTextId(e->byte1);
        const char16_t *text = TextEncodeIdParams(id, {{10, TextEncodeId(language)}, {2, e->number}});
        CtlTextMlSetText(line, Tip() ? TextEncodeIdParams(kTextDistrictTip, {{10, text}}) : text);
    }
    void Icon() {
        const HFrame icon = FrGetChild(frame, kPtSearchRowIcon);
        if (!icon)
            return;
        const int32_t cell = PtSearchIconCell(m_requests);
        // With no request the last cell stays set and the icon is only hidden, as there is no cell
        // for that state.
        if (cell >= 0)
            FrSendMsg(icon, 72, uintptr_t(cell), nullptr);
        FrShow(icon, cell >= 0);
    }
    void NameLine() {
        const PyCliSearchEntry *e = Entry();
        const HFrame name = FrGetChild(frame, kPtSearchRowName);
        if (!e || !name)
            return;
        // The profession text is an optional service; without it Encoded puts kTextNone before the
        // leader's name.
        const char16_t *prof = g_services && g_services->professionText
                                   ? g_services->professionText(e->byte4, e->byte5, int32_t(e->byte6))
                                   : nullptr;
        CtlTextSetText(name, TextEncodeIdParams(kTextMember, {{10, Encoded(prof)}, {8, e->name}}));
    }
    void StatusLine() {
        const PyCliSearchEntry *e = Entry();
        const HFrame status = FrGetChild(frame, kPtSearchRowStatus);
        if (!e || !status)
            return;
        const uint32_t both = kPtSearchFromBit | kPtSearchToBit;
        const uint32_t id = m_requests == both               ? kTextBoth
                            : m_requests == kPtSearchToBit   ? kTextTo
                            : m_requests == kPtSearchFromBit ? kTextFrom
                                                             : 0;
        // Stack passes over a hidden status line, so a tip without requests leaves no gap for it.
        FrShow(status, id != 0);
        if (id)
            CtlTextSetText(status, TextEncodeIdParams(id, {{7, e->name}}));
    }
    // The tip is a tip-mode row of the same listing, made anew.
    void TipRefresh() {
        if (Tip())
            return;
        // Hands over the id by address and size, and the tip's OnCreate reads it back. The
        // kPtSearchRowTip style makes Tip() true in the new frame, which then builds itself as a
        // card.
        FrSetTip(frame, kPtSearchRowTip, PtSearchPartyProc, &m_listing, sizeof m_listing);
    }
    // Left to right: icon, name (200), size (50), district (60), the
    // description in the rest; the backdrop under them all.
    void Columns(float w, float h) {
        Place(FrGetChild(frame, kPtSearchRowBackdrop), 0, kEdge, w, h - 2 * kEdge);
        const float y0 = 2 * kEdge, lineH = std::max(h - 4 * kEdge, 0.0f);
        float x = kSide;
        if (const HFrame icon = FrGetChild(frame, kPtSearchRowIcon)) {
            const float iw = float(kIconCell.width), ih = std::min(float(kIconCell.height), lineH);
            if (FrIsVisible(icon))
                Place(icon, x, y0 + (lineH - ih) / 2, iw, ih);
            // Moves on even if the icon is hidden, so the names of all rows line up whether or not
            // a request is open.
            x += iw;
        }
        x += kStep;
        Place(FrGetChild(frame, kPtSearchRowName), x, y0, kNameWidth, lineH);
        x += kNameWidth + kStep;
        Place(FrGetChild(frame, kPtSearchRowSize), x, y0, kSizeWidth, lineH);
        x += kSizeWidth + kStep;
        Place(FrGetChild(frame, kPtSearchRowDistrict), x, y0, kDistrictWidth, lineH);
        x += kDistrictWidth + kStep;
        Place(FrGetChild(frame, kPtSearchRowDescription), x, y0, w - kSide - x, lineH);
    }
    // Downward from the upper edge: name and status, one line of space,
    // then size, district and description. With size given, measures only.
    void Stack(float w, float h, FrSize *size) {
        float used = 0, widest = 0;
        const auto put = [&](uint32_t id) {
            const HFrame child = FrGetChild(frame, id);
            if (!child || !FrIsVisible(child))
                return;
            const FrSize s = GmCtlMeasuredIn(child, w);
            widest = std::max(widest, s.w);
            used += s.h;
            if (!size)
                Place(child, 0, h - used, w, s.h);
        };
        put(kPtSearchRowName);
        put(kPtSearchRowStatus);
        // Added whether or not the status shows, so the gap below the heading is there in each
        // tip.
        used += FrGetFontHeight(frame);
        put(kPtSearchRowSize);
        put(kPtSearchRowDistrict);
        put(kPtSearchRowDescription);
        if (size)
            *size = {std::min(widest, kTipWidth), used};
    }

    uint32_t m_listing = 0, m_requests = 0;
    bool m_selected = false;
};

}  // namespace pt_search_row

// Stores the pointer only; rows already built keep their texts until they are next refreshed.
void PtSearchSetServices(const PtSearchServices *services) {
    pt_search_row::g_services = services;
}

const PtSearchServices *PtSearchGetServices() {
    return pt_search_row::g_services;
}

uint32_t PtSearchRowColour(uint32_t own, uint32_t selected) {
    if (selected)
        return own ? kPtSearchOwnSelectedColour : kPtSearchSelectedColour;
    return own ? kPtSearchOwnColour : kPtSearchColour;
}

// Compares the party that joining would make with the limit. With 3 own members, a listing of 5
// and a limit of 8 the fit is 1; heroes in a plain row then pick column 2, so the id is 57790. The
// own listing takes fit 0, as it is not joined to itself.
uint32_t PtSearchSizeTextId(uint32_t own, uint32_t ownMembers, uint32_t size, uint32_t limit, uint32_t heroes,
                            uint32_t tip) {
    // Added in 64 bits, so large counts cannot wrap round and appear to fit.
    const uint64_t joined = uint64_t(ownMembers) + size;
    const uint32_t fit = own || joined < limit ? 0 : joined == limit ? 1 : 2;
    const uint32_t column = heroes == 0 ? 0 : tip ? 1 : 2;
    return pt_search_row::kSizeTexts[fit][column];
}

int32_t PtSearchIconCell(uint32_t requests) {
    // Other bits are masked off first, so only the two request bits decide; -1 means no icon.
    switch (requests & (kPtSearchFromBit | kPtSearchToBit)) {
    case kPtSearchFromBit:
        return 0;
    case kPtSearchToBit:
        return 1;
    case kPtSearchFromBit | kPtSearchToBit:
        return 2;
    default:
        return -1;
    }
}

// Returns 1 if row A belongs after row B. Listings with requests both ways come first, then those
// to them, then those from them, then the rest; equal ranks go by rising key. A from-only row with
// key 5 comes after a to-only row with key 9. Equal rows give 0, as a sort needs.
uint32_t PtSearchRowAfter(uint32_t requestsA, uint32_t keyA, uint32_t requestsB, uint32_t keyB) {
    const auto rank = [](uint32_t bits) -> uint32_t {
        bits &= kPtSearchFromBit | kPtSearchToBit;
        return bits == (kPtSearchFromBit | kPtSearchToBit) ? 0 : bits == kPtSearchToBit ? 1 : bits ? 2 : 3;
    };
    const uint32_t a = rank(requestsA), b = rank(requestsB);
    return a != b ? (a > b ? 1 : 0) : (keyA > keyB ? 1 : 0);
}

uintptr_t PtSearchPartyProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace pt_search_row;
    // Runs before the message is passed on, so the icons exist before a row is created. Both class
    // messages still reach UiCtlNamedProc below.
    if (msg->id == kFrMsgClassInit) {
        // A frame system started again announces the class anew.
        if (g_icons) {
            LogPrintf(2, "PtSearchPartyRow: its icons were made twice; made anew");
            // The old list is closed before its handle is overwritten, or it would be lost.
            HandleClose(HandleOf(g_icons));
        }
        g_icons = FrImgListCreateGrid(kIconFormat, kIconOp, kIconStages, &kIconCell, &kIconImage, kIconFile,
                                      kIconCells);
    } else if (msg->id == kFrMsgClassShutdown) {
        if (g_icons)
            HandleClose(HandleOf(g_icons));
        // Cleared after closing, so a later class start does not take the closed list for a live
        // one and close it again.
        g_icons = nullptr;
    }
    return UiCtlNamedProc<PtSearchPartyRow, PtSearchPartyProc>(msg, value, out);
}

// Gives 0 for a frame that is not such a row, which looks the same as a row without requests.
uint32_t PtSearchPartyRowRequests(HFrame row) {
    const auto *self = CtlInstanceOf<pt_search_row::PtSearchPartyRow>(row);
    return self ? self->Requests() : 0;
}

// Here too 0 means either another kind of frame or a row created without a listing.
uint32_t PtSearchPartyRowListing(HFrame row) {
    const auto *self = CtlInstanceOf<pt_search_row::PtSearchPartyRow>(row);
    return self ? self->Listing() : 0;
}
