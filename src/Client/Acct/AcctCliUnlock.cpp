// The unlock block of the account context: the account unlock set, the PvP
// item store with its pending batch, the skill unlock set, and the messages
// that change them.
#include "Client/Acct/AcctCliApi.h"
#include "Client/Acct/AcctCliInt.h"

void AcctCliUnlockInit(AcctCliUnlockBlock *block) {
    block->pending.values.step = 64;
    block->pending.entries.step = 21;
    block->pending.bits.step = 64;
    block->flags = 0;
}

void AcctCliUnlockDropPending(AcctCliUnlockBlock *block) {
    ArrayDestroy(&block->pending.values);
    ArrayDestroy(&block->pending.entries);
    ArrayDestroy(&block->pending.bits);
}

void AcctCliUnlockReset(AcctCliUnlockBlock *block) {
    ArrayDestroy(&block->committed.values);
    ArrayDestroy(&block->committed.entries);
    ArrayDestroy(&block->committed.bits);
    AcctCliUnlockDropPending(block);
    ArrayDestroy(&block->skillBits);
}
