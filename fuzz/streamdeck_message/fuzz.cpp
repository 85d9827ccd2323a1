// Fuzz entry for the messages the companion Stream Deck plugin sends to the bridge.
#include "wire_message.h"

#include "../quiet_log.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silence_logs();
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    const streamdeck::WireMessage message = streamdeck::parse_wire_message(text);
    // A message that names a key always names one.
    const bool names_key = message.status == streamdeck::WireMessage::set_title
                           || message.status == streamdeck::WireMessage::activate;
    if (names_key && message.key.isEmpty())
        __builtin_trap();
    return 0;
}
