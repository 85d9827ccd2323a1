// Fuzz entry for the account-link callback server's request reader and its routing. The input
// is a request head; one that reads must resolve to a loopback URL with a path, and routing it
// must give one of the fixed answers.
#include "callback_server.h"
#include "http_request.h"

#include "../quiet_log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silence_logs();
    const auto request = luma::plugins::parse_request_head(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!request)
        return 0;
    if (request->url.host() != QLatin1String("127.0.0.1") || !request->url.path().startsWith('/'))
        std::abort();
    const luma::plugins::CallbackAnswer answer =
        luma::plugins::route_callback(*request, "1/state", QStringLiteral("Twitch auth"));
    if (answer.status.isEmpty() || answer.text.isEmpty() ||
        (answer.outcome == luma::plugins::CallbackAnswer::linked &&
         (answer.access_token.isEmpty() || answer.refresh_token.isEmpty())))
        std::abort();
    return 0;
}
