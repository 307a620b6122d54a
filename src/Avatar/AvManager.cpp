// The avatar manager: the table of avatars by agent id, the kind lists, the
// partition, picks, target cycling, hiding and the module's map entry,
// frame and leave.
#include "Avatar/AvInt.h"

AvModuleState g_av;
