// What the settings pass knows of a field without its widgets: the kinds of keyed fields,
// their invalidate flags and how a change of each kind's value asks for a rebuild.
#pragma once

#include "invalidate_mode.h"

#include <cstdint>

namespace luma::lui {

// Bits of a field's invalidate flags: what makes the field ask for a rebuild.
enum FieldFlag : uint32_t {
    ValueChanged = 1,
    Pressed = 2,
    Clicked = 4,
    RackRenamed = 8,
    Reserved = 16,
    FocusGained = 32,
    FocusLost = 64,
};
inline constexpr uint32_t default_field_flags = ValueChanged | Clicked | Reserved;

// The keyed fields, one per lui_* call that stores a value.
enum class FieldKind {
    Checkbox,
    RadioGroup,
    List,
    Select,
    SelectRack,
    Text,
    TextArea,
    File,
    Slider,
    Integer,
    Floating,
    Color,
    Hotkey,
};

// The elements that store nothing; identified by their position in the pass.
enum class KeylessKind { Label, Spacer, Separator, Button };

enum class FileMode { OpenFile = 0, OpenFolder = 1, SaveFile = 2 };

// How a change of a kind's value asks for a rebuild: a picked file and a recorded hotkey at
// once, every other kind on the next event-loop pass.
constexpr InvalidateMode change_mode(FieldKind kind)
{
    return kind == FieldKind::File || kind == FieldKind::Hotkey ? InvalidateMode::Immediate
                                                                : InvalidateMode::Queued;
}

} // namespace luma::lui
