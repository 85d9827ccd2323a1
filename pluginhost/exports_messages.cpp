// Messages of the C interface. A NULL plugin is named "unknown"; NULL texts are empty.
#include "plugin.h"
#include "plugin_messages.h"

#include "luma.h"

using luma::pluginhost::from_handle;
using luma::pluginhost::PluginMessage;

namespace {

// The only buttons a message may carry; any other bits are dropped.
constexpr uint32_t known_buttons = LUMA_BUTTON_OK | LUMA_BUTTON_CANCEL | LUMA_BUTTON_YES | LUMA_BUTTON_NO;

PluginMessage message_of(luma_plugin* plugin, int32_t level, const char* title, const char* text,
                         uint32_t buttons)
{
    PluginMessage message;
    // The id comes from the plugin's record.
    message.plugin = plugin ? from_handle(plugin)->info.id : QStringLiteral("unknown");
    message.level = level;
    message.title = QString::fromUtf8(title ? title : "");
    message.text = QString::fromUtf8(text ? text : "");
    // Unknown bits are cleared, and if none are left the message falls back to OK. For example, 0,
    // or only unknown bits, gives an OK button alone.
    buttons &= known_buttons;
    message.buttons = buttons ? buttons : LUMA_BUTTON_OK;
    return message;
}

} // namespace

extern "C" {

LUMA_API uint32_t luma_plugin_message(luma_plugin* plugin, int32_t level, const char* title,
                                      const char* text, uint32_t buttons)
{
    return luma::pluginhost::present_message(message_of(plugin, level, title, text, buttons));
}

LUMA_API void luma_plugin_show_message(luma_plugin* plugin, int32_t level, const char* title,
                                       const char* text)
{
    PluginMessage message = message_of(plugin, level, title, text, LUMA_BUTTON_OK);
    // Sets wait to false and drops present_message's answer, unlike luma_plugin_message, which
    // returns it.
    message.wait = false;
    luma::pluginhost::present_message(message);
}

} // extern "C"
