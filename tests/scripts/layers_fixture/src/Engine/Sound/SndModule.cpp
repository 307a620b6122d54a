#include "Engine/Agent/AgApi.h"
