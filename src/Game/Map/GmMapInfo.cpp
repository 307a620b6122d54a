// The location panel the world map opens beside a picked location: the
// map's picture, name and description, the alliance holding it, a district
// chooser, travel and cancel, and for port maps the ports reachable from
// there. It sends nothing itself: the map reads its travel target (message
// 70) when it hears 6.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Guild/GuCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiDistrictApi.h"

namespace gm_map_info {

constexpr uint32_t kBaseFlags = 0x28;
constexpr uint32_t kMapTypeGuildHall = 4;
constexpr uint32_t kFlagPorts = 0x10000, kFlagRedirected = 0x8000000;
constexpr uint32_t kTextCancel = 24, kTextTravel = 687, kTextPorts = 697;
constexpr uint32_t kTextHeld = 692, kTextAlliance = 510, kTextLineBreak = 2, kTextFaction = 694,
                   kTextFactionNone = 3, kTextUnheld = 693, kTextGap = 7;
constexpr uint32_t kArgHolder = 10, kArgName = 7, kArgTag = 8, kArgFaction = 11, kArgNumber = 1;
constexpr uint32_t kTitleFont = 8;
constexpr uint32_t kNotifyClicked = 6, kNotifyTravel = 6, kNotifyRowActivated = 8;
constexpr uint32_t kWedgeLayer = 1;
// The tabard's frame: a nine-grid of a 32 x 32 texture on layer 6 (7 is
// the frame system's caret layer).
constexpr uint32_t kTabardFrameFile = 175175, kTabardFrameLayer = 6, kTabardFrameSize = 32;
constexpr FrInsets kTabardInsets = {8, 5, 8, 8};

enum : uint32_t {
    kStyleButtonCancel = 0x222000,
    kStyleButtonTravel = 0x224000,
    kStyleDistrict = 0x1000,
    kStylePicture = 0x1000,
    kStyleView = 0x20000,
    kStyleTitle = 0xa4000,
    kStyleGap = 0x4000,
    kStylePortList = 0x18000,
    kStylePortRow = 0x4000,
    kStylePortsText = 0x80000,
};

// Lays a frame over the emblem that the base procedure UiCtlTabardProc handles; the emblem itself
// arrives by message from CMapInfo::Refresh.
class CMapAllianceTabard : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmMapAllianceTabard";
    static constexpr FrProc kBaseProc = UiCtlTabardProc;

    void OnDraw(const FrDrawParams &p) override {
        // Draw calls name the layers wanted in a bit mask; without this test the frame would be
        // added for other layers too.
        if (!(p.layers & (1u << kTabardFrameLayer)))
            return;
        const FrQuadRect r{p.local[0], p.local[1], p.local[2], p.local[3]};
        const FrTexSize cells{kTabardFrameSize, kTabardFrameSize};
        FrAddNineGridThirds(frame, &r, FileIdName(kTabardFrameFile).name, &cells, 7, 0, kTabardFrameLayer, nullptr);
    }
    // Uneven margins that leave room for the frame's edges around the emblem.
    void OnInsets(FrInsets &insets) override { insets = kTabardInsets; }
};

// OnCreate stores the location, OnInitialize builds the children and picks the target, and ShowMap
// with Refresh fills them. Picking another port or hearing of new holders goes through Refresh
// again, so the children need not be rebuilt.
class CMapInfo : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmMapInfo";
    static constexpr FrProc kBaseProc = UiCtlDlgProc;
    static void OnQueryBase(FrProcQuery &query) { query.baseFlags |= kBaseFlags; }

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const GmMapInfoParam *param = word ? reinterpret_cast<const GmMapInfoParam *>(*word) : nullptr;
        ASSERTMSG(param, "GmMapInfo: a location is needed");
        // Copies the values out of the parameter and keeps no pointer to it. Without a parameter,
        // shown stays kGmMapNone and OnInitialize builds nothing.
        if (param) {
            shown = param->map;
            anchor = FrPoint{param->x, param->y};
        }
    }
    void OnInitialize() {
        // Comes before the table lookup, which needs a valid map. The panel then stays without
        // children, and mapId remains kGmMapNone.
        if (shown >= kGmMapNone) {
            shown = kGmMapNone;
            return;
        }
        const MissionDef *def = ConstGetMission(shown);
        const bool hall = def->type == kMapTypeGuildHall;
        const bool ports = (def->flags & kFlagPorts) != 0;
        ASSERTMSG(!(hall && ports), "GmMapInfo: a guild hall with ports");
        if (const HFrame border = FrCreate(frame, 0, kGmMapInfoBorder, UiCtlPanelProc, 0, u"BorderThumb")) {
            FrSetProcFlags(border, UiCtlPanelProc, 1, 0);
            // The three overlapping children get fixed orders: the picture 0, the tabard 1 and the
            // border 2.
            FrSetOrder(border, 2);
        }
        FrCreate(frame, kStyleButtonCancel, kGmMapInfoCancel, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kTextCancel)), u"BtnCancel");
        FrCreate(frame, kStyleButtonTravel, kGmMapInfoTravel, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kTextTravel)), u"BtnTravel");
        // A guild hall has no district chooser. Refresh looks the child up by id and skips it when
        // it is missing.
        if (!hall)
            FrCreate(frame, kStyleDistrict, kGmMapInfoDistrict, UiCtlDistrictProc, 0, u"District");
        // The picture starts with no map; Refresh sends it the right one once the target is known.
        const uint32_t none = kUiMapPictureNone;
        if (const HFrame picture = FrCreate(frame, kStylePicture, kGmMapInfoPicture, UiMapPictureProc,
                                            reinterpret_cast<uintptr_t>(&none), u"ImgThumb"))
            FrSetOrder(picture, 0);
        if (const HFrame tabard =
                FrCreate(frame, 0, kGmMapInfoTabard, GmMapAllianceTabardProc, 0, u"TabardAlliance"))
            FrSetOrder(tabard, 1);
        const CtlViewChildDesc text{0, CtlTextMlProc, 0};
        FrCreate(frame, kStyleView, kGmMapInfoDescription, UiCtlViewProc, reinterpret_cast<uintptr_t>(&text),
                 u"TxtDesc");
        if (const HFrame title = FrCreate(frame, kStyleTitle, kGmMapInfoTitle, CtlTextProc, 0, u"TxtTitle"))
            FrSetFont(title, kTitleFont);
        // The target is the clicked map unless this is a port, in which case it is the port
        // selected in the list.
        uint32_t target = shown;
        if (ports)
            target = FillPorts(def->world);
        form = hall ? u"GmMapInfo-GuildHall" : ports ? u"GmMapInfo-UsingPortList" : u"GmMapInfo";
        FrSetForm(frame, form);
        // Has to follow the creation of the children, as Refresh finds them by id and passes over
        // those that do not exist yet.
        ShowMap(target);
        FrRegisterMsg(frame, UI_MSG_GUILD_MAP_HOLDERS);
    }
    void OnDestroy() override {
        // MapWedgeDraw gets the address of this handle on each draw and may fill it; the panel
        // owns it and closes it here.
        if (wedge)
            HandleClose(HandleOf(wedge));
        wedge = nullptr;
    }
    void OnDraw(const FrDrawParams &p) override { MapWedgeDraw(frame, p, anchor, &wedge, kWedgeLayer); }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kGmMapInfoCancel:
            if (n.code == kNotifyClicked)
                FrDestroy(frame);
            break;
        case kGmMapInfoTravel:
            // Carries no data. The listener asks back with kGmMapInfoMsgTarget, so mapId and the
            // district fields must be up to date by now.
            if (n.code == kNotifyClicked)
                FrNotifyParent(frame, kNotifyTravel, 0, nullptr);
            break;
        case kGmMapInfoDistrict:
            // Takes over the player's choice from the record by value; the chooser's language
            // lands in districtRegion. These fields stand until ShowMap moves to another map and
            // sets them anew.
            if (n.code == kNotifyClicked && n.data) {
                const DistrictLocation *chosen = reinterpret_cast<const DistrictLocation *>(n.data);
                region = chosen->region;
                districtRegion = chosen->language;
                district = chosen->district;
            }
            break;
        case kGmMapInfoPorts:
            // The data of this code is the row's id, which FillPorts set to the map id, so it can
            // go straight to ShowMap.
            if (n.code == kCtlListNotifySelected) {
                ShowMap(uint32_t(n.data));
            } else if (n.code == kNotifyClicked && n.data) {
                const CtlFrameListNotify *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
                const FrMouseMsg *press = reinterpret_cast<const FrMouseMsg *>(row->data);
                // A double click on a port acts like the travel button. The press record may be
                // missing, so it is tested before its bit is read.
                if (row->code == kNotifyRowActivated && press && (press->doubleClick & 1))
                    FrNotifyParent(frame, kNotifyTravel, 0, nullptr);
            }
            break;
        default:
            break;
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *out) {
        switch (msg->id) {
        case kGmMapInfoMsgTarget:
            // Four words in the order language, district, map, region; a reader must use the same
            // order. Without a buffer the message still counts as handled.
            if (uint32_t *w = static_cast<uint32_t *>(out)) {
                w[0] = uint32_t(districtRegion);
                w[1] = uint32_t(district);
                w[2] = mapId;
                w[3] = uint32_t(region);
            }
            return true;
        case UI_MSG_GUILD_MAP_HOLDERS:
            // Holder news can arrive in a panel that shows no map, where Refresh would look up an
            // invalid id.
            if (mapId < kGmMapNone)
                Refresh();
            return true;
        default:
            return false;
        }
    }

    const char16_t *form = nullptr;

private:
    // The list is the content of the scroll view, not a direct child of the panel, so it is
    // fetched through the view.
    HFrame Ports() const { return CtlViewGetContent(FrGetChild(frame, kGmMapInfoPorts)); }
    // The ports of other continents; the list selects its first row itself.
    // Observing, or without the chapters, there are none: the clicked map
    // stays the target.
    uint32_t FillPorts(uint32_t world) {
        FrCreate(frame, kStyleGap, kGmMapInfoGap, UiCtlSeparatorProc, 0, u"GapPorts");
        const CtlViewChildDesc list{kStylePortList, CtlFrameListSelProc, 0};
        if (const HFrame view = FrCreate(frame, kStyleView, kGmMapInfoPorts, UiCtlViewProc,
                                         reinterpret_cast<uintptr_t>(&list), u"ListPorts"))
            FrPushProc(view, UiCtlPanelProc, 0);
        if (const HFrame label = FrCreate(frame, kStylePortsText, kGmMapInfoPortsText, CtlTextProc, 0, u"TxtPorts")) {
            FrSetFont(label, kTitleFont);
            CtlTextSetText(label, TextEncodeId(kTextPorts));
        }
        CArray<uint32_t> maps{};
        // GmMapGetStartLocations asserts that the row is in range; for a row outside it the list
        // stays empty.
        if (world < kConstWorldCount)
            GmMapGetStartLocations(world, &maps);
        const HFrame rows = Ports();
        for (uint32_t i = 0; i < maps.Count(); ++i) {
            const MissionDef *port = ConstGetMission(maps[i]);
            // Ports in the clicked map's own world are left out. The map id doubles as the row id,
            // which makes the selection read below a map id as well.
            if (port->world != world && rows)
                CtlFrameListAddRow(rows, kStylePortRow, maps[i], UiCtlSelectableProc,
                                   reinterpret_cast<uintptr_t>(TextEncodeId(port->nameId)));
        }
        ArrayDestroy(&maps);
        uint32_t selected = 0;
        // An empty list gives no usable selection, and the clicked map is returned instead, with a
        // log line.
        if (rows && CtlFrameListGetSelection(rows, &selected) && selected < kGmMapNone)
            return selected;
        LogPrintf(2, "GmMapInfo: no port reachable from map %u", shown);
        return shown;
    }
    // Switches the panel to another target. The district goes back to 0 because a number chosen
    // for the previous map need not fit the new one; region and language are asked for afresh.
    void ShowMap(uint32_t id) {
        if (id >= kGmMapNone)
            return;
        UiGetTravelDistrict(id, &region, &districtRegion);
        mapId = id;
        district = 0;
        Refresh();
    }
    void Refresh() {
        const MissionDef *def = ConstGetMission(mapId);
        const bool controlled = def->progressNeeded != 0;
        // Null both for maps that no alliance can hold and for those without a holder at present.
        // The text below tells the two apart by controlled, while the tabard needs the holder
        // alone.
        const GuildMapHolder *holder = controlled ? GuCliGetMapHolder(mapId) : nullptr;
        if (const HFrame chooser = FrGetChild(frame, kGmMapInfoDistrict)) {
            uint32_t target = mapId;
            // The redirect concerns the chooser only. Picture, title, description and mapId stay
            // with the map itself, so the travel target is not replaced by the parent.
            if (def->flags & kFlagRedirected) {
                ASSERTMSG(def->parentMap < kGmMapNone, "GmMapInfo: a redirected map without its target");
                if (def->parentMap < kGmMapNone)
                    target = def->parentMap;
            }
            const DistrictLocation at{target, region, districtRegion, district};
            FrSendMsg(chooser, kDistrictMsgLocation, reinterpret_cast<uintptr_t>(&at), nullptr);
        }
        if (const HFrame picture = FrGetChild(frame, kGmMapInfoPicture))
            FrSendMsg(picture, kUiMapPictureMsgShow, mapId, nullptr);
        if (const HFrame title = FrGetChild(frame, kGmMapInfoTitle))
            CtlTextSetText(title, TextEncodeId(def->nameId));
        TextWords text{};
        // For a map that can be held, the text is the holder line, a line break and the faction
        // line, or else the unheld line; then come a gap and the description. Other maps show the
        // description alone.
        if (controlled) {
            if (holder) {
                const TextString alliance =
                    TextEncodeIdParams(kTextAlliance, {{kArgName, holder->name}, {kArgTag, holder->tag}});
                TextArrayEncodeIdParams(&text, kTextHeld, {{kArgHolder, alliance}});
                TextArrayAppendId(&text, kTextLineBreak);
                // Allegiances 0 and 1 have a faction text of their own; a higher value takes the
                // neutral entry rather than being passed to the lookup.
                const uint32_t faction =
                    holder->allegiance <= 1 ? ConstCharFactionText(holder->allegiance) : kTextFactionNone;
                TextArrayAppendIdParams(&text, kTextFaction,
                                        {{kArgFaction, TextEncodeId(faction)}, {kArgNumber, holder->value}});
            } else {
                TextArrayEncodeId(&text, kTextUnheld);
            }
            TextArrayAppendId(&text, kTextGap);
            TextArrayAppendId(&text, def->descriptionId);
        } else {
            TextArrayEncodeId(&text, def->descriptionId);
        }
        if (const HFrame view = FrGetChild(frame, kGmMapInfoDescription))
            CtlTextMlSetText(CtlViewGetContent(view), text.data);
        ArrayDestroy(&text);
        if (const HFrame tabard = FrGetChild(frame, kGmMapInfoTabard)) {
            // Hidden as well as left without an emblem when there is no holder, since a refresh
            // may follow one that showed another alliance's.
            FrShow(tabard, holder != nullptr);
            if (holder) {
                const UiTabardShow show{0, reinterpret_cast<const uint32_t *>(&holder->emblem)};
                FrSendMsg(tabard, kUiTabardMsgShow, reinterpret_cast<uintptr_t>(&show), nullptr);
            }
        }
    }

    // The clicked location, fixed after creation. mapId is the current target and differs from it
    // once a port is selected.
    uint32_t shown = kGmMapNone;
    int32_t districtRegion = kDistrictLanguageNone;
    // Stays -1 until the first ShowMap sets 0.
    int32_t district = -1;
    uint32_t mapId = kGmMapNone;
    int32_t region = kDistrictRegionNone;
    FrPoint anchor{0, 0};
    HGrMaterial wedge = nullptr;
};

}  // namespace gm_map_info

uintptr_t GmMapAllianceTabardProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_map_info::CMapAllianceTabard, GmMapAllianceTabardProc>(msg, value, out);
}

uintptr_t GmMapInfoProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_map_info::CMapInfo, GmMapInfoProc>(msg, value, out);
}

const char16_t *GmMapInfoGetForm(HFrame panel) {
    // Null if the frame carries no CMapInfo, and also if the panel got no valid location, as the
    // form is chosen late in OnInitialize.
    const gm_map_info::CMapInfo *info = CtlInstanceOf<gm_map_info::CMapInfo>(panel);
    return info ? info->form : nullptr;
}
