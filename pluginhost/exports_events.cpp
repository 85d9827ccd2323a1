// The event and string families of the C interface, and the engine's pass count.
#include "engine/event_handle.h"
#include "engine/handles.h"
#include "engine/run_queue.h"

#include <cstdlib>

using luma::engine::Event;
using luma::engine::EventScope;

extern "C" {

LUMA_API luma_event* luma_event_create(void)
{
    // The caller owns the handle and frees it with luma_event_destroy.
    return new luma_event{EventScope(new Event)};
}

LUMA_API void luma_event_destroy(luma_event* ev)
{
    delete ev;
}

LUMA_API void luma_event_set(luma_event* ev, const char* key, const char* value)
{
    if (!ev || !key)
        return;
    // Called before writing, so that when the scope is shared with a clone this handle's change
    // goes to its own copy.
    ev->scope.detach();
    // A NULL value is stored as empty text.
    ev->scope->set(key, value ? value : "");
}

LUMA_API const char* luma_event_get(luma_event* ev, const char* key)
{
    return ev && key ? ev->scope->value(key) : nullptr;
}

LUMA_API int64_t luma_event_count(luma_event* ev)
{
    return ev ? ev->scope->count() : 0;
}

LUMA_API const char* luma_event_get_key(luma_event* ev, uint64_t index)
{
    // The index is compared as unsigned, so any index at or past the count answers NULL.
    if (!ev || index >= uint64_t(ev->scope->count()))
        return nullptr;
    return ev->scope->key_at(qsizetype(index));
}

LUMA_API luma_event* luma_event_clone(luma_event* ev)
{
    // The new handle shares the scope and must be destroyed on its own.
    return ev ? new luma_event{ev->scope} : nullptr;
}

LUMA_API void luma_event_post(luma_sink* sink, luma_event* ev)
{
    // Only the scope is posted; the handle stays the caller's to destroy.
    if (sink && ev)
        luma::engine::from_handle(sink)->post(ev->scope);
}

LUMA_API void luma_string_destroy(char* s)
{
    // Frees the texts made by owned_copy, which are malloc'd.
    std::free(s);
}

LUMA_API uint64_t luma_engine_pass(void)
{
    return luma::engine::RunQueue::instance().pass();
}

} // extern "C"
