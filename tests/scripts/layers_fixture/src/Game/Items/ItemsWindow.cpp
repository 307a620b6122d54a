#include "Game/Ctl/CtlShared.h"
#include "Game/Skills/SkWindow.h"
