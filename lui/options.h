// The options of a field that chooses one of a list (lui_select, lui_radio_group, lui_list),
// and the value a drop-down falls back to. Main thread.
#pragma once

#include "model/property.h"

#include <QList>
#include <QStringList>

namespace luma::lui {

struct Options {
    QStringList texts;
    QList<int32_t> values; // one per text

    // count texts of options with values (null: 0, 1, 2, …); null texts read as "".
    static Options from(const char* const* options, const int32_t* values, int64_t count);
    bool operator==(const Options&) const = default;
};

// What a drop-down stores when no option has the stored value: the option valued -1, else
// the first; with no options at all, -1 (and nothing is shown). Each pass applies it, with or
// without widgets, so the builder always reads a value one of the options has.
void apply_select_fallback(model::Property& property, const QList<int32_t>& values);

} // namespace luma::lui
