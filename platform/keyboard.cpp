#include "keyboard.h"

#include <string_view>

namespace luma::platform {

namespace {

// Each row: the unshifted and the shifted character of one US key.
struct OemKey {
    char plain;
    char shifted;
    uint32_t key;
};

constexpr OemKey oem_keys[] = {
    {';', ':', 186}, {'=', '+', 187}, {',', '<', 188}, {'-', '_', 189},
    {'.', '>', 190}, {'/', '?', 191}, {'`', '~', 192}, {'[', '{', 219},
    {'\\', '|', 220}, {']', '}', 221}, {'\'', '"', 222},
};

// The shifted digits, from 0 to 9.
constexpr std::string_view shifted_digits = ")!@#$%^&*(";

} // namespace

std::optional<uint32_t> key_for_character(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return uint32_t(c);
    if (c >= 'a' && c <= 'z')
        return uint32_t(c - 'a' + 'A');
    if ((c >= '0' && c <= '9') || c == ' ')
        return uint32_t(c);
    if (c > 0x7F)
        return std::nullopt;
    if (const size_t digit = shifted_digits.find(char(c)); digit != std::string_view::npos)
        return uint32_t('0' + digit);
    for (const OemKey& oem : oem_keys) {
        if (c == char32_t(oem.plain) || c == char32_t(oem.shifted))
            return oem.key;
    }
    return std::nullopt;
}

} // namespace luma::platform
