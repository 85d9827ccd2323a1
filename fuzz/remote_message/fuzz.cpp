// Fuzz entry for the frames a remote-control client sends.
#include "remote/message.h"

#include "../quiet_log.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silence_logs();
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    const luma::remote::Message message = luma::remote::parse_message(text);
    // A refused frame always says why; a request always has an id to answer to.
    const bool invalid = message.op == luma::remote::Message::invalid;
    if (invalid != (message.code != nullptr))
        __builtin_trap();
    if (message.op == luma::remote::Message::request && !message.id.isString() && !message.id.isDouble())
        __builtin_trap();
    return 0;
}
