#include "keyboard.h"

#include <QChar>

#include <xkbcommon/xkbcommon.h>

#include <utility>

namespace luma::platform {

namespace {

// The named keys a hotkey may use; any other key without a character cannot be watched or
// sent.
constexpr std::pair<int, xkb_keysym_t> named_keys[] = {
    {Qt::Key_Escape, XKB_KEY_Escape}, {Qt::Key_Tab, XKB_KEY_Tab}, {Qt::Key_Backtab, XKB_KEY_Tab},
    {Qt::Key_Backspace, XKB_KEY_BackSpace}, {Qt::Key_Return, XKB_KEY_Return},
    {Qt::Key_Enter, XKB_KEY_Return}, {Qt::Key_Insert, XKB_KEY_Insert}, {Qt::Key_Delete, XKB_KEY_Delete},
    {Qt::Key_Pause, XKB_KEY_Pause}, {Qt::Key_Print, XKB_KEY_Print}, {Qt::Key_Printer, XKB_KEY_Print},
    {Qt::Key_Clear, XKB_KEY_Clear}, {Qt::Key_Home, XKB_KEY_Home}, {Qt::Key_End, XKB_KEY_End},
    {Qt::Key_Left, XKB_KEY_Left}, {Qt::Key_Up, XKB_KEY_Up}, {Qt::Key_Right, XKB_KEY_Right},
    {Qt::Key_Down, XKB_KEY_Down}, {Qt::Key_PageUp, XKB_KEY_Prior}, {Qt::Key_PageDown, XKB_KEY_Next},
    {Qt::Key_CapsLock, XKB_KEY_Caps_Lock}, {Qt::Key_NumLock, XKB_KEY_Num_Lock},
    {Qt::Key_ScrollLock, XKB_KEY_Scroll_Lock}, {Qt::Key_Select, XKB_KEY_Select},
    {Qt::Key_Cancel, XKB_KEY_Cancel}, {Qt::Key_Execute, XKB_KEY_Execute},
    {Qt::Key_Sleep, XKB_KEY_XF86Sleep}, {Qt::Key_Menu, XKB_KEY_Menu}, {Qt::Key_Help, XKB_KEY_Help},
    {Qt::Key_Forward, XKB_KEY_XF86Forward}, {Qt::Key_Stop, XKB_KEY_XF86Stop},
    {Qt::Key_Refresh, XKB_KEY_XF86Refresh}, {Qt::Key_VolumeDown, XKB_KEY_XF86AudioLowerVolume},
    {Qt::Key_VolumeMute, XKB_KEY_XF86AudioMute}, {Qt::Key_VolumeUp, XKB_KEY_XF86AudioRaiseVolume},
    {Qt::Key_MediaPlay, XKB_KEY_XF86AudioPlay}, {Qt::Key_MediaStop, XKB_KEY_XF86AudioStop},
    {Qt::Key_MediaPrevious, XKB_KEY_XF86AudioPrev}, {Qt::Key_MediaNext, XKB_KEY_XF86AudioNext},
    {Qt::Key_HomePage, XKB_KEY_XF86HomePage}, {Qt::Key_Favorites, XKB_KEY_XF86Favorites},
    {Qt::Key_Search, XKB_KEY_XF86Search}, {Qt::Key_LaunchMail, XKB_KEY_XF86Mail},
    {Qt::Key_LaunchMedia, XKB_KEY_XF86AudioMedia}, {Qt::Key_Launch0, XKB_KEY_XF86Launch0},
    {Qt::Key_Launch1, XKB_KEY_XF86Launch1}, {Qt::Key_Touroku, XKB_KEY_Touroku},
    {Qt::Key_Massyo, XKB_KEY_Massyo}, {Qt::Key_Mode_switch, XKB_KEY_Mode_switch},
    {Qt::Key_Play, XKB_KEY_XF86AudioPlay},
};

} // namespace

std::optional<uint32_t> keysym_of_qt_key(int qt_key)
{
    // Qt names a character key by its upper-case character; the key types the lower-case one.
    if (qt_key >= ' ' && qt_key <= 0xFFFF && qt_key != 0x7F) {
        const xkb_keysym_t keysym = xkb_utf32_to_keysym(QChar::toLower(char32_t(qt_key)));
        if (keysym == XKB_KEY_NoSymbol)
            return std::nullopt;
        return keysym;
    }
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24)
        return XKB_KEY_F1 + uint32_t(qt_key - Qt::Key_F1);
    for (const auto& [qt, keysym] : named_keys) {
        if (qt == qt_key)
            return keysym;
    }
    return std::nullopt;
}

QString keysym_name(uint32_t keysym)
{
    char name[64];
    if (keysym == XKB_KEY_NoSymbol || xkb_keysym_get_name(keysym, name, sizeof name) <= 0)
        return {};
    return QString::fromUtf8(name);
}

} // namespace luma::platform
