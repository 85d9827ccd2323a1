// The expression family of the C interface: templates evaluated over an event's values.
#include "c_strings.h"

#include "engine/event_handle.h"
#include "exprs/evaluate.h"
#include "luma.h"

using luma::pluginhost::copy_to_buffer;
using luma::pluginhost::owned_copy;

namespace {

// The host's lookup: the event's value for key, or "" when there is no event or no such key.
const char* event_value(void* context, const char* key)
{
    const auto* event = static_cast<const luma_event*>(context);
    const char* value = event ? event->scope->value(key) : nullptr;
    return value ? value : "";
}

// The engine's result, released when it goes out of scope.
class Evaluation {
public:
    Evaluation(const char* text, luma_event* event)
        : result_(luma::exprs::evaluate(text, event_value, event))
    {
    }
    ~Evaluation() { luma::exprs::release(result_); }
    Evaluation(const Evaluation&) = delete;
    Evaluation& operator=(const Evaluation&) = delete;

    const char* text() const { return result_; }

private:
    char* result_;
};

} // namespace

extern "C" {

LUMA_API char* luma_expression(const char* text, luma_event* event)
{
    return text ? owned_copy(Evaluation(text, event).text()) : nullptr;
}

LUMA_API void luma_expression_str(const char* text, luma_event* event, char* buffer)
{
    copy_to_buffer(text ? Evaluation(text, event).text() : "", buffer);
}

} // extern "C"
