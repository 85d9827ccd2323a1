/*
 * Keeps the process-wide list of reported services, keyed by plugin id plus service id, and emits
 * changed only when a report or a forget alters that list. The C entry point maps a plugin handle
 * to its record's id and feeds report; a plugin record's destructor calls forget.
 */
#include "service_states.h"

#include "plugin.h"

#include "luma.h"

#include <algorithm>

namespace luma::pluginhost {

ServiceStates& ServiceStates::instance()
{
    static ServiceStates states;
    return states;
}

void ServiceStates::report(Service service)
{
    const auto same = [&service](const Service& known) {
        return known.plugin_id == service.plugin_id && known.id == service.id;
    };
    const auto known = std::find_if(services_.begin(), services_.end(), same);
    // A hidden report removes the entry; a hidden report for a service not listed changes nothing
    // and emits nothing.
    if (service.state == hidden) {
        if (known == services_.end())
            return;
        services_.erase(known);
    } else if (known == services_.end()) {
        services_.push_back(std::move(service));
    } else if (*known == service) {
        return;
    } else {
        *known = std::move(service);
    }
    emit changed();
}

void ServiceStates::forget(const QString& plugin_id)
{
    if (std::erase_if(services_, [&](const Service& known) { return known.plugin_id == plugin_id; }) > 0)
        emit changed();
}

} // namespace luma::pluginhost

extern "C" {

LUMA_API void luma_plugin_set_service_state(luma_plugin* plugin, const char* service,
                                            const char* name, int32_t state, const char* reason)
{
    using luma::pluginhost::ServiceStates;
    // A null plugin or service id is ignored; a null name falls back to the service id, and a null
    // reason to an empty text.
    if (!plugin || !service)
        return;
    // A state this host does not know is shown as a failure.
    const auto known = state >= ServiceStates::hidden && state <= ServiceStates::failed
                           ? ServiceStates::State(state) : ServiceStates::failed;
    ServiceStates::instance().report(
        {luma::pluginhost::from_handle(plugin)->info.id, QByteArray(service),
         QString::fromUtf8(name ? name : service), known,
         QString::fromUtf8(reason ? reason : "")});
}

} // extern "C"
