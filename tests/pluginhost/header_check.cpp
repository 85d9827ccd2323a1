// The public header on its own, compiled as C++ with -pedantic -Werror.
#include "luma.h"

static_assert(LUMA_SDK_VERSION == 1);
static_assert(sizeof(luma_plugin_info) == 8 * sizeof(void*));
static_assert(sizeof(luma_node_def) == 13 * sizeof(void*));
static_assert(sizeof(luma_icon) == 24);
