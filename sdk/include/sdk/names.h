// The bounded copy into the host's 256-byte name buffers (node names, migrated kind ids).
// Any thread; no allocation.
#pragma once

#include <QByteArrayView>

namespace luma::sdk {

inline constexpr qsizetype name_buffer_size = 256;

// Writes at most 255 bytes of text and a terminating NUL into buffer. A longer text is cut at
// 255 bytes, inside a UTF-8 sequence if that is where the limit falls.
void copy_name(QByteArrayView text, char* buffer);

} // namespace luma::sdk
