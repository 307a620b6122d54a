#include "Base/rtl/ExeBase.h"
#include "App/EvtApi.h"
