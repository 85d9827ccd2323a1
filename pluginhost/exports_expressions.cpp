// Templates. Stand-in until the expression language exists: the text comes back unchanged.
#include "c_strings.h"

#include "luma.h"

using luma::pluginhost::copy_to_buffer;
using luma::pluginhost::owned_copy;

extern "C" {

LUMA_API char* luma_expression(const char* text, luma_event*)
{
    return owned_copy(text ? text : "");
}

LUMA_API void luma_expression_str(const char* text, luma_event*, char* buffer)
{
    copy_to_buffer(text ? text : "", buffer);
}

} // extern "C"
