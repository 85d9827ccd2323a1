// Text results handed across the C interface: owned copies the caller frees with
// luma_string_destroy (malloc'd), and copies into the caller's 256-byte buffers.
#pragma once

#include <QByteArrayView>

namespace luma::pluginhost {

// A malloc'd, NUL-terminated copy of text.
char* owned_copy(QByteArrayView text);
// Writes at most 255 bytes of text and a NUL into buffer; NULL buffer does nothing.
void copy_to_buffer(QByteArrayView text, char* buffer);

} // namespace luma::pluginhost
