/*
 * Names CList as an incomplete type, usable here through pointers or references.
 */
#pragma once
struct CList;
#include "Base/rtl/ExeBase.h"
