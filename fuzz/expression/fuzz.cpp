// Fuzz entry for the expression language. The input up to the first NUL is the template, the
// rest is a value stored under "v" and under "", and also a key whose value is "v", so that
// templates can reach values that hold braces and keys built from values.
#include "luma.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray text = split < 0 ? input : input.first(split);
    const QByteArray value = split < 0 ? QByteArray() : input.sliced(split + 1);

    luma_event* event = luma_event_create();
    luma_event_set(event, "v", value.constData());
    luma_event_set(event, "", value.constData());
    luma_event_set(event, value.constData(), "v");

    char* result = luma_expression(text.constData(), event);
    const QByteArray full(result);
    char buffer[256];
    luma_expression_str(text.constData(), event, buffer);
    // The buffer holds the same result, cut at byte 255.
    if (QByteArray(buffer) != full.left(255))
        std::abort();
    // Without braces or backslashes a template is plain text.
    if (std::strpbrk(text.constData(), "\\{}") == nullptr && full != text)
        std::abort();

    luma_string_destroy(result);
    luma_event_destroy(event);
    return 0;
}
