// Fuzz entry for the locale text format and the locale list built on it.
#include "locale/line_format.h"
#include "locale/locale_list.h"

#include "../quiet_log.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silence_logs();
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype total = 0;
    luma::locale::parse_line_format(text, [&total](const QByteArray&, const QByteArray& key,
                                                   const QByteArray& value) {
        total += key.size() + value.size();
    });
    // Keys and values come from separate stretches of the input and escapes never grow text
    // (a code point escape of 4 or 6 characters yields at most 3 bytes), so together they
    // never outgrow the input.
    if (total > qsizetype(size))
        __builtin_trap();
    luma::locale::LocaleList::parse(text);
    return 0;
}
