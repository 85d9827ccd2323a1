/*
 * Routes each plugin message to the installed presenter, kept in a function-local static, or to
 * the log when none is installed; a logged message is answered with 0.
 */
#include "plugin_messages.h"

#include "luma.h"

namespace luma::pluginhost {

namespace {

MessagePresenter& presenter()
{
    static MessagePresenter installed;
    return installed;
}

void log_message(const PluginMessage& message)
{
    const char* format = "Message from %s: %s: %s";
    const QByteArray plugin = message.plugin.toUtf8();
    const QByteArray title = message.title.toUtf8();
    const QByteArray text = message.text.toUtf8();
    // Info and warning map to their own log levels; every other level, unknown ones included, is
    // logged as critical.
    switch (message.level) {
    case LUMA_MESSAGE_INFO:
        qInfo(format, plugin.constData(), title.constData(), text.constData());
        break;
    case LUMA_MESSAGE_WARNING:
        qWarning(format, plugin.constData(), title.constData(), text.constData());
        break;
    default:
        qCritical(format, plugin.constData(), title.constData(), text.constData());
    }
}

} // namespace

void set_message_presenter(MessagePresenter presenter)
{
    // Replacing the stored presenter leaves alone any copy that present_message is still running.
    pluginhost::presenter() = std::move(presenter);
}

uint32_t present_message(const PluginMessage& message)
{
    // A copy: the presenter may be replaced while its box waits (the window going).
    const MessagePresenter show = presenter();
    if (!show) {
        log_message(message);
        return 0;
    }
    return show(message);
}

} // namespace luma::pluginhost
