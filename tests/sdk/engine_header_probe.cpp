// Must not compile: a plugin sees the executable only through luma.h and the SDK.
#include "sdk/plugin.h"
#include "engine/node_manager.h"
