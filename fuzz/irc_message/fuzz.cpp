// Fuzz entry for the IRC message parser. The input is one line; a line that parses must
// serialise to a line that parses to the same message (tags as a set), and serialising that
// again must give the same bytes.
#include "irc_message.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using twitch::IrcMessage;

namespace {

bool same(const IrcMessage& a, const IrcMessage& b)
{
    if (a.tags() != b.tags() || a.prefix() != b.prefix() || a.command() != b.command() ||
        a.param_count() != b.param_count())
        return false;
    for (qsizetype i = 0; i < a.param_count(); ++i) {
        if (a.param(i) != b.param(i))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto first = IrcMessage::parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const auto* message = std::get_if<IrcMessage>(&first);
    if (!message)
        return 0;
    const QByteArray line = message->serialise();
    const auto second = IrcMessage::parse(line);
    const auto* again = std::get_if<IrcMessage>(&second);
    if (!again || !same(*message, *again) || again->serialise() != line)
        std::abort();
    // Lookups of every key and of one that is absent.
    for (const QByteArray& key : message->tags().keys())
        (void)message->tag(key);
    (void)message->has_tag("id");
    (void)message->param(message->param_count());
    return 0;
}
