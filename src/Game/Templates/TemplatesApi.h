// The skill and equipment templates' windows and the rules they share:
// whether a stored template fits an agent (the player's character or one of
// the player's heroes) and why not, how a template is put onto the agent,
// how a build is read back from it, the summary that shows one template,
// the browser of the stored templates and the load window.
//
// The templates themselves live in the account client's template store
// (Client/Acct/AcctCliTemplate.h); nothing here touches a file.
//
// Thread rules: the UI thread of the game's event context; no locks.
#pragma once

#include <cstdint>

#include "Client/Acct/AcctTemplate.h"
#include "Engine/Frame/FrApi.h"
#include "Text/TextApi.h"

// What a template window lists or shows.
enum TemplateKind : uint32_t {
    kTemplateKindSkill = 0,
    kTemplateKindEquip = 1,
    kTemplateKindNone = 2,
};

// The reasons a template does not fit, as the checks set them.
enum TemplateCheckFlags : uint32_t {
    kTemplateCheckNotNow = 1,        // observing, or outside an outpost
    kTemplateCheckSecondary = 2,     // the agent may not take the secondary profession
    kTemplateCheckCampaign = 4,      // the secondary profession's campaign is not on the account
    kTemplateCheckCampaignD = 8,     // ... not in the account's second campaign mask
    kTemplateCheckProfession = 16,   // a profession of the template is not the agent's primary
};

// ---------------------------------------------------------------------------
// The rules
// ---------------------------------------------------------------------------
// 1 when no flag is set; flags may be null. REQUIRES: agent not 0.
uint32_t TemplatesCheckSkill(uint32_t agent, const AcctTemplate *skills, uint32_t *flags);
// 1 when no flag is set; 0 with no flag for the player's own character
// without own-player flag 11. *profession: the last profession an entry of
// slots 2..8 names (11 none). flags and profession may be null.
uint32_t TemplatesCheckEquip(uint32_t agent, const AcctEquipmentTemplate *equipment, uint32_t *flags,
                             uint32_t *profession);
// The explanation of the flags (profession mismatch first, then the
// campaign, then the secondary profession), or null when none of 16, 4, 8
// and 2 is set. Professions above 10 are treated as none.
TextString TemplatesCheckText(uint32_t agent, uint32_t flags, uint32_t primary, uint32_t secondary);
// The requests that load the template: the secondary profession (client
// message 71, only when the template uses it), the attributes and the
// skill bar. 0 (logged) without a request when the template does not fit
// the agent any more.
uint32_t TemplatesApplySkill(uint32_t agent, const AcctTemplate *skills);
// One PvP item request (client message 140) per entry the agent can wear;
// entries over a worn item that is not a PvP item are left alone. 0 (logged)
// without a request when the template does not fit.
uint32_t TemplatesApplyEquip(uint32_t agent, const AcctEquipmentTemplate *equipment);
// The agent's build as a skill template: its professions, its attributes
// with a rank (the first eleven, all a template code holds), its bar with
// alternate skills stored as their base skill, and the secondary profession
// dropped when nothing uses it.
void TemplatesGatherSkill(uint32_t agent, AcctTemplate *out);
// Text 54246 (skill templates) or 54245 (equipment templates).
// REQUIRES: origin 0, kind 0 or 1.
TextString TemplatesKindName(uint32_t origin, uint32_t kind);
