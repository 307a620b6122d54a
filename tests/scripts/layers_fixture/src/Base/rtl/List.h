#pragma once
struct CList;
#include "Base/exe/ExeBase.h"
