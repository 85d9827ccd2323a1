/*
 * Turns a plugin message into a QMessageBox. One table maps LUMA_BUTTON_* bits to standard
 * buttons, and the same table is read backwards to turn the pressed button into its bit. A
 * non-waiting box runs non-modally and deletes itself on close; a waiting one runs exec and is
 * deleted here afterwards.
 */
#include "plugin_message_box.h"

#include "luma.h"

#include <QMessageBox>
#include <QPointer>

#include <array>
#include <utility>

namespace luma::widgets {

namespace {

constexpr std::array<std::pair<uint32_t, QMessageBox::StandardButton>, 4> buttons{{
    {LUMA_BUTTON_OK, QMessageBox::Ok},
    {LUMA_BUTTON_CANCEL, QMessageBox::Cancel},
    {LUMA_BUTTON_YES, QMessageBox::Yes},
    {LUMA_BUTTON_NO, QMessageBox::No},
}};

// Any level other than info or warning, unknown values included, shows as critical.
QMessageBox::Icon icon_of(int32_t level)
{
    switch (level) {
    case LUMA_MESSAGE_INFO:
        return QMessageBox::Information;
    case LUMA_MESSAGE_WARNING:
        return QMessageBox::Warning;
    default:
        return QMessageBox::Critical;
    }
}

} // namespace

uint32_t show_plugin_message(QWidget* window, const pluginhost::PluginMessage& message)
{
    QMessageBox::StandardButtons shown;
    // Bits with no entry in the table are ignored, and with no matching bit, shown stays empty.
    for (const auto& [bit, button] : buttons) {
        if (message.buttons & bit)
            shown |= button;
    }
    auto* box = new QMessageBox(icon_of(message.level), message.title, message.text, shown, window);
    if (!message.wait) {
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
        return 0;
    }
    // The window may go while the box waits, and the box with it.
    const QPointer<QMessageBox> alive(box);
    box->exec();
    // If deleting the window during exec took the box with it, alive is null and the box is not
    // touched again.
    if (!alive)
        return 0;
    // With no clicked button, standardButton gives NoButton, which matches no table entry, so 0 is
    // returned.
    const QMessageBox::StandardButton pressed = box->standardButton(box->clickedButton());
    delete box;
    for (const auto& [bit, button] : buttons) {
        if (button == pressed)
            return bit;
    }
    return 0;
}

} // namespace luma::widgets
