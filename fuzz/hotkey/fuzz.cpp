// Fuzz entry for hotkey texts as stored in projects: any bytes read back as a combination,
// and a combination found only for keys the key table lists.
#include "nodes/key_table.h"
#include "platform/keyboard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QKeySequence sequence = luma::nodes::hotkey_sequence(text);
    const auto combination = luma::nodes::combination_of(sequence);
    if (combination && (combination->modifiers > 15
                        || luma::platform::keysym_of_qt_key(int(sequence[0].key())) != combination->key))
        std::abort();
    return 0;
}
