#include "Base/rtl/Str.h"
