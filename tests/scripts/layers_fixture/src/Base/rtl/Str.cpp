#include "Base/exe/ExeBase.h"
#include "App/EvtApi.h"
