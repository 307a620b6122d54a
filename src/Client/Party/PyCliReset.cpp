// The party client's part of the leave-game reset.
#include "Client/Party/PyCliInt.h"

void PyCliReset() {
    PyCliContext *context = PyCliFindContext();
    if (!context)
        return;
    PyCliPartyTableClear(&context->parties);
    PyCliSearchResetEntries(context);
    ArrayTruncate(&context->formationValues, 0);
    ArrayTruncate(&context->formationTriples, 0);
    context->listFlags = 0;
}
