#include "keyboard_layout.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <bit>
#include <utility>

namespace luma::platform {

namespace {

// Each row: a modifier and the keysyms that are it, the one a sender presses first.
struct ModifierKeys {
    uint32_t modifier;
    xkb_keysym_t keysyms[2];
};

constexpr ModifierKeys modifier_keys[] = {
    {modifier::shift, {XKB_KEY_Shift_L, XKB_KEY_Shift_R}},
    {modifier::ctrl, {XKB_KEY_Control_L, XKB_KEY_Control_R}},
    // A layout that puts AltGr on the right Alt key has no Alt_R there: AltGr then does not
    // count as Alt.
    {modifier::alt, {XKB_KEY_Alt_L, XKB_KEY_Alt_R}},
    {modifier::meta, {XKB_KEY_Super_L, XKB_KEY_Super_R}},
    {modifier::level3, {XKB_KEY_ISO_Level3_Shift, XKB_KEY_Mode_switch}},
};

} // namespace

KeyboardLayout::KeyboardLayout(xkb_keymap* keymap, uint32_t group)
    : keymap_(keymap ? std::shared_ptr<xkb_keymap>(keymap, xkb_keymap_unref) : nullptr), group_(group)
{
}

KeyboardLayout KeyboardLayout::from_names(const QString& layout, const QString& variant,
                                          const QString& model, const QString& options)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return {};
    const QByteArray names[] = {layout.toUtf8(), variant.toUtf8(), model.toUtf8(), options.toUtf8()};
    const auto field = [](const QByteArray& name) { return name.isEmpty() ? nullptr : name.constData(); };
    const xkb_rule_names rules = {nullptr, field(names[2]), field(names[0]), field(names[1]), field(names[3])};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    return KeyboardLayout(keymap, 0);
}

QString KeyboardLayout::name() const
{
    if (!keymap_)
        return {};
    const xkb_layout_index_t count = xkb_keymap_num_layouts(keymap_.get());
    const char* name = count ? xkb_keymap_layout_get_name(keymap_.get(), group_ % count) : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

std::vector<KeyStroke> KeyboardLayout::strokes(uint32_t keysym) const
{
    std::vector<KeyStroke> found;
    if (!keymap_ || keysym == XKB_KEY_NoSymbol)
        return found;
    xkb_keymap* keymap = keymap_.get();
    const xkb_mod_mask_t shift = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    const xkb_mod_index_t mod5 = xkb_keymap_mod_get_index(keymap, "Mod5");
    const xkb_mod_mask_t level3 = mod5 == XKB_MOD_INVALID ? 0 : 1u << mod5;
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, code);
        if (layouts == 0)
            continue;
        const xkb_layout_index_t layout = group_ % layouts;
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, code, layout);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, code, layout, level, &syms);
            if (std::find(syms, syms + std::max(count, 0), keysym) == syms + std::max(count, 0))
                continue;
            if (level == 0) {
                found.push_back({code, 0});
                break;
            }
            // Levels reached with Shift and AltGr only: Caps Lock and Num Lock are states a
            // sender would have to undo.
            xkb_mod_mask_t masks[8];
            const size_t mask_count = xkb_keymap_key_get_mods_for_level(keymap, code, layout, level, masks, 8);
            for (size_t i = 0; i < mask_count; ++i) {
                if (masks[i] == 0 || (masks[i] & ~(shift | level3)) != 0)
                    continue;
                found.push_back({code, ((masks[i] & shift) ? modifier::shift : 0)
                                           | ((masks[i] & level3) ? modifier::level3 : 0)});
                break;
            }
            break;
        }
    }
    // The fewest modifiers win: "1" is the digit row's key, not a key that needs AltGr.
    const auto cost = [](const KeyStroke& stroke) { return std::popcount(stroke.modifiers); };
    if (!found.empty()) {
        const int least = cost(*std::min_element(found.begin(), found.end(),
                                                 [&](const KeyStroke& a, const KeyStroke& b) { return cost(a) < cost(b); }));
        std::erase_if(found, [&](const KeyStroke& stroke) { return cost(stroke) != least; });
    }
    return found;
}

bool KeyboardLayout::types(uint32_t code, uint32_t keysym) const
{
    const std::vector<KeyStroke> found = strokes(keysym);
    return std::any_of(found.begin(), found.end(), [code](const KeyStroke& stroke) { return stroke.code == code; });
}

uint32_t KeyboardLayout::keysym(uint32_t code) const
{
    if (!keymap_)
        return XKB_KEY_NoSymbol;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_.get(), code);
    const xkb_keysym_t* syms = nullptr;
    if (layouts == 0 || xkb_keymap_key_get_syms_by_level(keymap_.get(), code, group_ % layouts, 0, &syms) < 1)
        return XKB_KEY_NoSymbol;
    return syms[0];
}

uint32_t KeyboardLayout::modifier_of(uint32_t code) const
{
    const xkb_keysym_t sym = keysym(code);
    for (const ModifierKeys& row : modifier_keys) {
        if (row.modifier != modifier::level3 && (sym == row.keysyms[0] || sym == row.keysyms[1]))
            return row.modifier;
    }
    return 0;
}

uint32_t KeyboardLayout::code_of_modifier(uint32_t modifier) const
{
    for (const ModifierKeys& row : modifier_keys) {
        if (row.modifier != modifier)
            continue;
        for (const xkb_keysym_t sym : row.keysyms) {
            if (const std::vector<KeyStroke> found = strokes(sym); !found.empty())
                return found.front().code;
        }
    }
    return 0;
}

uint32_t KeyboardLayout::modifiers_of(const std::vector<uint32_t>& codes) const
{
    uint32_t modifiers = 0;
    for (const uint32_t code : codes)
        modifiers |= modifier_of(code);
    return modifiers;
}

} // namespace luma::platform
