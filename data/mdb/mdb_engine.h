// The engine of .mdb/.accdb files (MdbConnection, whose tables a reader
// process of their own reads), as the rest of the program sees it through
// data/engine.h.
#pragma once

#include "data/engine.h"

namespace rowdesk {

const Engine& MdbEngine();

}  // namespace rowdesk
