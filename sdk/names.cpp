/*
 * Copies at most 255 bytes, then a NUL; a 300-byte text keeps bytes 0 to 254.
 */
#include "sdk/names.h"

namespace luma::sdk {

void copy_name(QByteArrayView text, char* buffer)
{
    qsizetype at = 0;
    for (; at < name_buffer_size - 1 && at < text.size(); ++at)
        buffer[at] = text[at];
    buffer[at] = '\0';
}

} // namespace luma::sdk
