#include "Engine/Sound/SndApi.h"
