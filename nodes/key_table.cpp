#include "key_table.h"

#include "platform/keyboard.h"

#include <utility>

namespace luma::nodes {

namespace {

constexpr std::pair<int, uint32_t> named_keys[] = {
    {Qt::Key_Escape, 27}, {Qt::Key_Tab, 9}, {Qt::Key_Backtab, 9}, {Qt::Key_Backspace, 8},
    {Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46},
    {Qt::Key_Pause, 19}, {Qt::Key_Print, 42}, {Qt::Key_Printer, 42}, {Qt::Key_Clear, 12},
    {Qt::Key_Home, 36}, {Qt::Key_End, 35}, {Qt::Key_Left, 37}, {Qt::Key_Up, 38},
    {Qt::Key_Right, 39}, {Qt::Key_Down, 40}, {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34},
    {Qt::Key_CapsLock, 20}, {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
    {Qt::Key_Select, 41}, {Qt::Key_Cancel, 3}, {Qt::Key_Execute, 43}, {Qt::Key_Sleep, 95},
    {Qt::Key_Menu, 93}, {Qt::Key_Help, 47}, {Qt::Key_Forward, 167}, {Qt::Key_Stop, 169},
    {Qt::Key_Refresh, 168}, {Qt::Key_VolumeDown, 174}, {Qt::Key_VolumeMute, 173},
    {Qt::Key_VolumeUp, 175}, {Qt::Key_MediaPlay, 179}, {Qt::Key_MediaStop, 178},
    {Qt::Key_MediaPrevious, 177}, {Qt::Key_MediaNext, 176}, {Qt::Key_HomePage, 172},
    {Qt::Key_Favorites, 171}, {Qt::Key_Search, 170}, {Qt::Key_LaunchMail, 180},
    {Qt::Key_LaunchMedia, 181}, {Qt::Key_Launch0, 182}, {Qt::Key_Launch1, 183},
    {Qt::Key_Touroku, 148}, {Qt::Key_Massyo, 147}, {Qt::Key_Mode_switch, 31},
    {Qt::Key_Play, 250},
};

} // namespace

std::optional<uint32_t> virtual_key(int qt_key)
{
    if (qt_key > 0 && qt_key <= 0xFFFF) {
        if (const auto key = platform::key_for_character(char32_t(qt_key)))
            return key;
        return qt_key == '.' ? 110u : uint32_t(qt_key & 0xFF);
    }
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24)
        return uint32_t(112 + (qt_key - Qt::Key_F1));
    for (const auto& [qt, key] : named_keys) {
        if (qt == qt_key)
            return key;
    }
    return std::nullopt;
}

QKeySequence hotkey_sequence(const QByteArray& text)
{
    return QKeySequence::fromString(QString::fromUtf8(text), QKeySequence::PortableText);
}

std::optional<Combination> combination_of(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return std::nullopt;
    const QKeyCombination first = sequence[0];
    const int qt_key = int(first.key());
    if (qt_key == 0 || qt_key == Qt::Key_unknown)
        return std::nullopt;
    const auto key = virtual_key(qt_key);
    if (!key)
        return std::nullopt;
    const Qt::KeyboardModifiers qt_modifiers = first.keyboardModifiers();
    uint32_t modifiers = 0;
    if (qt_modifiers & Qt::AltModifier)
        modifiers |= modifier::alt;
    if (qt_modifiers & Qt::ControlModifier)
        modifiers |= modifier::ctrl;
    if (qt_modifiers & Qt::ShiftModifier)
        modifiers |= modifier::shift;
    if (qt_modifiers & Qt::MetaModifier)
        modifiers |= modifier::meta;
    return Combination{*key, modifiers};
}

bool is_held(platform::Keyboard& keyboard, const Combination& combination)
{
    namespace vk = platform::vk;
    if (combination.key != 0 && !keyboard.is_down(combination.key))
        return false;
    const auto matches = [&](bool down, uint32_t bit) {
        return down == ((combination.modifiers & bit) != 0);
    };
    return matches(keyboard.is_down(vk::shift), modifier::shift)
           && matches(keyboard.is_down(vk::control), modifier::ctrl)
           && matches(keyboard.is_down(vk::alt), modifier::alt)
           && matches(keyboard.is_down(vk::left_meta) || keyboard.is_down(vk::right_meta),
                      modifier::meta);
}

} // namespace luma::nodes
