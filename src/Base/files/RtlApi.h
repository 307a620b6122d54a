// The runtime library's public face: strings and the formatter, the in-memory
// log, the per-context module slots, the containers (arrays, FIFO queues,
// intrusive lists, hash tables, priority queues), the file interface, web
// links, profile and chunk files, file names, random numbers and time. It
// reaches the executive's file layer, so code below that layer includes the
// narrow header it needs instead.
#pragma once

#include "Base/rtl/Array.h"
#include "Base/rtl/Fifo.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/PriQ.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Crc.h"
#include "Base/files/File.h"
#include "Base/rtl/Url.h"
#include "Base/files/Profile.h"
#include "Base/files/Riff.h"
#include "Base/os/Path.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Sort.h"
#include "Base/rtl/Time.h"
