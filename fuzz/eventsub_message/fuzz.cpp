// Fuzz entry for the EventSub message parser. The input is the text of one WebSocket
// message; a message that parses has what its type needs (a session id for welcomes and
// reconnects, a ws/wss reconnect URL, a subscription type for notifications and
// revocations, a valid time), and the delivery filter takes it twice as fresh then repeated.
#include "eventsub_delivery.h"
#include "eventsub_message.h"

#include "../quiet_log.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silence_logs();
    const auto parsed = twitch::parse_eventsub_message(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const auto* message = std::get_if<twitch::EventSubMessage>(&parsed);
    if (!message)
        return 0;
    using Type = twitch::EventSubMessage::Type;
    if (message->id.isEmpty() || !message->sent.isValid())
        __builtin_trap();
    if ((message->type == Type::welcome || message->type == Type::reconnect) && message->session_id.isEmpty())
        __builtin_trap();
    if (message->type == Type::reconnect && message->reconnect_url.scheme() != QLatin1String("wss") &&
        message->reconnect_url.scheme() != QLatin1String("ws"))
        __builtin_trap();
    if ((message->type == Type::notification || message->type == Type::revocation) &&
        message->subscription_type.isEmpty())
        __builtin_trap();
    twitch::DeliveryFilter filter;
    if (filter.take(message->id, message->sent, message->sent) != twitch::DeliveryFilter::fresh ||
        filter.take(message->id, message->sent, message->sent) != twitch::DeliveryFilter::repeated)
        __builtin_trap();
    return 0;
}
