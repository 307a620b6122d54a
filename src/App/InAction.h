// The install actions: one transaction of steps that run in order, are
// rolled back when a required step fails, and are undone as a whole to
// uninstall. Internal to the installer and its tests.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"

// Scope flags of an action.
enum : uint32_t {
    kInScopeMachine = 1,
    kInScopeUser = 2,
    kInScopeOptional = 4,  // may fail without stopping the install
    kInScopeNotify = 8,    // tell the shell of the changed folder (nothing to tell here)
};

class CInAction {
public:
    explicit CInAction(uint32_t scope) : m_scope(scope) {}
    virtual ~CInAction() = default;
    CInAction(const CInAction &) = delete;
    CInAction &operator=(const CInAction &) = delete;
    // 1 on success.
    virtual int Do() = 0;
    virtual void Undo() = 0;
    // One line saying what the action does, for the log and the tests:
    // "<kind> <scope> <what>", e.g. "registry U Software\Tolvaric\Vendral Path=...".
    virtual void Describe(char16_t *out, uint32_t outChars) const = 0;
    uint32_t Scope() const { return m_scope; }

private:
    uint32_t m_scope;
};

using InActionList = CArray<CInAction *>;

// Lists the actions of an installation in the order they run. Without data
// the list is the uninstall's, which ends with the program's own files to
// delete. REQUIRES: InInit.
void InBuildActions(InActionList *actions, const char16_t *installPath, const char16_t *writePath,
                    const void *data, uint32_t size);
// Runs the actions as one transaction and frees them: 1 when every required
// action succeeded. A machine action that fails while no scope is chosen
// chooses the user scope (and the reverse); later actions of the other scope
// are skipped. An optional action may fail. Any other failure undoes, in
// reverse, every action from the failed one back to the first.
uint32_t InRunActions(InActionList *actions);
// Undoes every action not skipped by the chosen scope, last first, and frees
// them.
void InUndoActions(InActionList *actions, uint32_t chosenScope);
void InFreeActions(InActionList *actions);

// The text of a freedesktop entry that starts target (a system path) with
// optional arguments, or opens an address: "[Desktop Entry]" and its keys,
// with values escaped and the command quoted as that format asks. False when
// it does not fit.
bool InDesktopEntryApplication(char *out, uint32_t outBytes, const char *name, const char *target,
                               const char *arguments);
bool InDesktopEntryLink(char *out, uint32_t outBytes, const char *name, const char *address);
