/*
 * Copies a finished translation into a QByteArray and frees the host's string.
 */
#include "texts.h"

namespace gamepad {

QByteArray finish(luma_tr* text)
{
    char* made = luma_tr_end(text);
    const QByteArray copy(made);
    luma_string_destroy(made);
    return copy;
}

} // namespace gamepad
