/*
 * Copies text into memory the C caller owns, or into a caller's fixed buffer, always
 * NUL-terminated.
 */
#include "c_strings.h"

#include <cstdlib>
#include <cstring>

namespace luma::pluginhost {

char* owned_copy(QByteArrayView text)
{
    // One byte more than the text holds, for the NUL, so an empty view still gets a one-byte "".
    auto* copy = static_cast<char*>(std::malloc(size_t(text.size()) + 1));
    if (!copy)
        return nullptr;
    // An empty view may have no data pointer, so the copy is skipped.
    if (!text.isEmpty())
        std::memcpy(copy, text.data(), size_t(text.size()));
    copy[text.size()] = '\0';
    return copy;
}

void copy_to_buffer(QByteArrayView text, char* buffer)
{
    if (!buffer)
        return;
    // A cap of 255 leaves room for the NUL in a 256-byte buffer. For example, 300 bytes of text
    // copy 255 and set buffer[255] to 0.
    const size_t size = std::min<size_t>(size_t(text.size()), 255);
    if (size)
        std::memcpy(buffer, text.data(), size);
    buffer[size] = '\0';
}

} // namespace luma::pluginhost
