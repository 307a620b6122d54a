// The game view's forms: the default rectangles its children take by child
// id, defined by code for a 1024 x 768 screen (the panels along the edges,
// the middle left to the world; src/Game/README.md draws them). Every form
// carries the whole HUD, so that binding one of them (the arrange binds the
// full-screen or the windowed one each time) never takes a panel's place
// away; each adds the rectangles of the windows it is bound for.
#include "Game/View/GmViewInt.h"

namespace gm_forms {

// Design coordinates: x from the left, y from the top; a letter anchors an
// edge (B bottom, L left, R right, T top), none centres on that axis, both
// of an axis stretch.
enum : uint32_t { B = 1, L = 2, R = 4, T = 8 };

constexpr FrFormControlDef kHud[] = {
    {kGmHudStartMenuBar, 0, 0, 420, 30, T | L, 0, 0},
    {kGmHudDistrict, 430, 0, 160, 24, T | L, 0, 0},
    {kGmHudDnStat, 600, 0, 120, 24, T, 0, 0},
    {kGmHudStClock, 724, 0, 96, 24, T | R, 0, 0},
    {kGmHudCompass, 824, 0, 200, 200, T | R, 0, 0},
    {kGmHudObserveAuto, 824, 0, 200, 300, T | R, 0, 0},
    {kGmHudTarget, 312, 30, 400, 40, T, 0, 0},
    {kGmHudHint, 0, 40, 300, 120, T | L, 0, 0},
    {kGmHudObservedParties, 0, 40, 240, 400, T | L, 0, 0},
    {kGmHudBlurb, 312, 120, 400, 60, T, 0, 0},
    {kGmHudNotifyText, 312, 200, 400, 60, T, 0, 0},
    {kGmHudMissionStatus, 824, 210, 200, 150, T | R, 0, 0},
    {kGmHudMissionProgress, 824, 370, 200, 40, T | R, 0, 0},
    {kGmHudDamageMonitor, 824, 420, 200, 140, R, 0, 0},
    {kGmHudPerf, 0, 200, 240, 40, L, 0, 0},
    {kGmHudSkillMonitor, 0, 300, 240, 200, L, 0, 0},
    {kGmHudNpcDialogue2, 262, 280, 500, 120, 0, 0, 0},
    {kGmHudNpcDialogue1, 262, 420, 500, 120, B, 0, 0},
    {kGmHudChat, 0, 568, 300, 200, B | L, 0, 0},
    {kGmHudSkillWarmup, 312, 590, 400, 30, B, 0, 0},
    {kGmHudSkillUpkeep, 312, 622, 400, 24, B, 0, 0},
    {kGmHudEffects, 312, 648, 400, 24, B, 0, 0},
    {kGmHudStatHealth, 312, 674, 196, 20, B, 0, 0},
    {kGmHudStatEnergy, 516, 674, 196, 20, B, 0, 0},
    {kGmHudWeaponBar, 258, 698, 50, 56, B, 0, 0},
    {kGmHudSkillBar, 312, 698, 400, 56, B, 0, 0},
    {kGmHudBundle, 716, 698, 50, 56, B, 0, 0},
    {kGmHudBtnTrade, 772, 720, 100, 30, B, 0, 0},
    {kGmHudLevelProgress, 312, 756, 400, 10, B, 0, 0},
    {kGmViewPartyWindow, 0, 170, 240, 360, T | L, 0, 0},
    {kGmViewWorldMap, 0, 0, 1024, 768, T | B | L | R, 0, 0},
};
constexpr uint32_t kHudCount = sizeof kHud / sizeof kHud[0];

// A form: its name and the rectangles it adds to the HUD's.
struct Form {
    const char16_t *name;
    FrFormControlDef extra[4];
    uint32_t extraCount;
};
constexpr uint32_t kPopupError = 4, kRedirect = 90, kUnlockBlurb = kGmHudUnlockBlurb;
constexpr uint32_t kBook = 10, kAnimMonitor = 0;
constexpr uint32_t kAttributes = 26, kDeckBuilder = 28, kGuild = 32;
constexpr Form kForms[] = {
    {u"GmView", {{kBook, 262, 134, 500, 500, 0, 0, 0}, {kAnimMonitor, 0, 60, 300, 400, T | L, 0, 0}}, 2},
    // The registry windows that arrange their pages in whatever they are
    // given and answer no measure of their own open at these sizes in the
    // middle of the screen until the player places them (a saved place
    // wins); every other window opens at its own measure.
    {u"GmView-Dialog",
     {{kBook, 262, 134, 500, 500, 0, 0, 0},
      {kAttributes, 342, 154, 340, 460, 0, 0, 0},
      {kDeckBuilder, 212, 114, 600, 540, 0, 0, 0},
      {kGuild, 272, 134, 480, 500, 0, 0, 0}},
     4},
    {u"GmView-Party", {{kGmViewPartyWindow, 0, 170, 240, 360, T | L, 0, 0}}, 1},
    {u"GmView-Popup",
     {{kPopupError, 312, 250, 400, 60, T, 0, 0},
      {kRedirect, 362, 284, 300, 200, 0, 0, 0},
      {kUnlockBlurb, 312, 320, 400, 80, T, 0, 0}},
     3},
    {u"GmView-Trade", {{kBook, 262, 134, 500, 500, 0, 0, 0}}, 1},
    {u"GmView-Trade-Prompt", {{kBook, 362, 309, 300, 150, 0, 0, 0}}, 1},
    {u"GmView-Vendor", {{kBook, 212, 109, 600, 550, 0, 0, 0}}, 1},
    {u"GmView-Vendor-Big", {{kBook, 112, 59, 800, 650, 0, 0, 0}}, 1},
    {u"GmView-FullScreen", {{kBook, 262, 134, 500, 500, 0, 0, 0}}, 1},
    {u"GmView-Windowed", {{kBook, 262, 134, 500, 500, 0, 0, 0}}, 1},
};

}  // namespace gm_forms

void GmViewDefineForms(HFrame view) {
    using namespace gm_forms;
    const FrSizeInt design{1024, 768};
    for (const Form &form : kForms) {
        FrFormControlDef all[kHudCount + 4];
        uint32_t n = 0;
        for (const FrFormControlDef &c : kHud) {
            bool replaced = false;
            for (uint32_t i = 0; i < form.extraCount; ++i)
                replaced = replaced || form.extra[i].childId == c.childId;
            if (!replaced)
                all[n++] = c;
        }
        for (uint32_t i = 0; i < form.extraCount; ++i)
            all[n++] = form.extra[i];
        // A form defined before is only bound again.
        FrFormDefine(view, form.name, &design, n, all);
    }
}
