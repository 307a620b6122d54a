// The template store of the account client: the player's skill and
// equipment templates, one code file per template under the user's folder
// ("Templates/Skills", "Templates/Equipment"), listed by folder, loaded into
// a cache, saved, renamed and deleted, every change announced to the
// template windows as a UI message.
//
// Names come from the player and the disk: cleaning keeps every name inside
// its kind's folder. Files are replaced whole through a temporary file in
// the same folder, so a failed write leaves the old template as it was.
//
// Thread rules: the game's event context's thread only. The operations work
// on the store of the current context's account client; the store's own
// entry points (AcctCliTemplateStore*) are what the context calls.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/PoolIdMgr.h"
#include "Client/Acct/AcctTemplate.h"

enum : int32_t {
    kAcctTemplateKindSkills = 0,
    kAcctTemplateKindEquipment = 1,
    kAcctTemplateKinds = 2,
};

// Results of the operations that take a result pointer.
enum : uint32_t {
    kAcctTemplateUndecodable = 0,
    kAcctTemplateEmptyName = 1,
    kAcctTemplateFileProblem = 2,
    kAcctTemplateSuccess = 3,
};

// Names and paths hold this many characters with the terminator.
inline constexpr uint32_t kAcctTemplatePathChars = 260;

struct AcctCliTemplateFolder {
    uint32_t id;
    char16_t *name;  // relative to the kind's folder, cleaned; "\" between subfolders
    int32_t kind;
    CHashLink link;
};

struct AcctCliTemplateEntry {
    uint32_t id;
    char16_t *name;    // relative to the kind's folder, no extension, cleaned
    int32_t location;  // 0: a file under the user's folder
    int32_t kind;
    // The cached template; filled when its first word is nonzero.
    union {
        AcctTemplate skills;
        AcctEquipmentTemplate equipment;
    } data;
    CHashLink link;
};

// What the store reaches outside itself; tests put their own in place.
struct AcctCliTemplateHost {
    // The user's folder (kAcctTemplatePathChars characters); empty when unknown.
    void (*getUserFolder)(char16_t *out, uint32_t outChars);
    void (*postUi)(uint32_t code, uintptr_t data);
};

struct AcctCliTemplateStore {
    uint32_t state[kAcctTemplateKinds];  // 0 not scanned, 1 scanning, 2 scanned
    CIdMgr folderIds;
    CHashTable<AcctCliTemplateFolder> folders;  // keyed by (name, kind)
    CIdMgr templateIds;
    CHashTable<AcctCliTemplateEntry> templates;  // keyed by (name, location, kind)
    AcctCliTemplateHost host;
};

// The context's create and destroy: an empty store on the game's host; the
// store with every entry. Free takes null.
AcctCliTemplateStore *AcctCliTemplateStoreCreate();
void AcctCliTemplateStoreFree(AcctCliTemplateStore *store);
// The store of the current context's account client (the context's).
AcctCliTemplateStore *AcctCliTemplateGetStore();

// Name cleaning into out (outChars > 0): leading blanks, controls, full
// stops and backslashes dropped; full stops, controls and *:/<>|"? dropped;
// empty segments between backslashes collapsed; trailing blanks dropped.
// Nonzero when the result is not empty.
uint32_t AcctCliTemplateCleanName(char16_t *out, const char16_t *in, uint32_t outChars);

void AcctCliTemplateLoadAll(int32_t kind);
uint32_t AcctCliTemplateIsLoaded(int32_t kind);
void AcctCliTemplateClear(int32_t kind);
// Walks from *id (0 starts) to the next entry inside path: 1 and its id, or
// 0 and id 0 at the end.
uint32_t AcctCliTemplateNextFolder(int32_t kind, const char16_t *path, uint32_t *id);
uint32_t AcctCliTemplateNextInFolder(int32_t kind, const char16_t *path, uint32_t *id);
const char16_t *AcctCliTemplateGetFolderName(uint32_t folderId);
// The text after the last backslash of the name, or the whole name.
const char16_t *AcctCliTemplateGetName(uint32_t templateId);
int32_t AcctCliTemplateGetLocation(uint32_t templateId);
int32_t AcctCliTemplateGetKind(uint32_t templateId);
// The user's folder joined with the kind's folder; empty when it does not fit.
void AcctCliTemplateGetKindFolder(int32_t kind, char16_t *out);

// The result pointers may be null (the result is then dropped).
uint32_t AcctCliTemplateLoadSkills(uint32_t templateId, AcctTemplate *out, uint32_t *result);
uint32_t AcctCliTemplateLoadEquipment(uint32_t templateId, AcctEquipmentTemplate *out, uint32_t *result);
uint32_t AcctCliTemplateSaveSkills(int32_t location, const char16_t *name, const AcctTemplate *skills,
                                   uint32_t *result);
uint32_t AcctCliTemplateSaveEquipment(int32_t location, const char16_t *name,
                                      const AcctEquipmentTemplate *equipment, uint32_t *result);
void AcctCliTemplateRename(uint32_t templateId, const char16_t *newName, uint32_t *result);
void AcctCliTemplateDelete(uint32_t templateId, uint32_t *result);
// kAcctTemplateIsSkills, kAcctTemplateIsEquipment or kAcctTemplateIsNeither.
uint32_t AcctCliTemplateDecodeCode(const char16_t *code);

// The codec for the template windows.
void AcctCliSkillsToCode(const AcctTemplate *skills, char16_t *out);
uint32_t AcctCliSkillsFromCode(const char16_t *text, AcctTemplate *out, uint32_t *status);
void AcctCliEquipmentToCode(const AcctEquipmentTemplate *equipment, char16_t *out);
uint32_t AcctCliEquipmentFromCode(const char16_t *text, AcctEquipmentTemplate *out, uint32_t *status);
uint32_t AcctCliSkillsValidate(AcctTemplate *skills);
uint32_t AcctCliSkillsCheck(const AcctTemplate *skills);
