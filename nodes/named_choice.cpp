/*
 * Maps names to numbers that stay fixed for the run. pick lists the default, the current names and
 * a missing chosen name with their numbers, then reads the chosen number back into a name. load
 * turns a stored name into that number first, and save writes the name.
 */
#include "named_choice.h"

#include "node_kind.h"

#include <QList>

namespace luma::nodes {

namespace {

// One number per name for the process's life (0 is the empty name), so a select's stored
// number means the same name however the list of names changes. It only grows.
QByteArrayList& numbered_names()
{
    static QByteArrayList names{QByteArray()};
    return names;
}

int32_t number_of(const QByteArray& name)
{
    QByteArrayList& names = numbered_names();
    qsizetype index = names.indexOf(name);
    // A name not seen before gets the next number, e.g. the third new name after the empty one
    // gets 3.
    if (index < 0) {
        index = names.size();
        names << name;
    }
    return int32_t(index);
}

} // namespace

const QByteArray& NamedChoice::pick(luma_ui* ui, const char* label, const char* default_text,
                                    const QByteArrayList& names, const char* absent_key)
{
    QByteArrayList texts{default_text};
    QList<int32_t> values{0};
    for (const QByteArray& name : names) {
        texts << name;
        values << number_of(name);
    }
    if (!chosen_.isEmpty() && !names.contains(chosen_)) {
        luma_tr* text = luma_plugin_tr_arg(host(), absent_key);
        luma_tr_str(text, chosen_.constData());
        char* absent = luma_tr_end(text);
        texts << absent;
        luma_string_destroy(absent);
        values << number_of(chosen_);
    }
    QList<const char*> options;
    for (const QByteArray& text : std::as_const(texts))
        options << text.constData();
    const int32_t number = lui_select(ui, key_, label, options.constData(), values.constData(),
                                      options.size(), 0);
    // value() gives the empty name for a number outside the list, so an unknown number reads as
    // the default.
    chosen_ = numbered_names().value(number);
    return chosen_;
}

void NamedChoice::load(luma_store* store)
{
    // A saved project holds the name as a string; it is replaced by this run's number so the
    // select can read it.
    if (luma_store_has_string(store, key_))
        luma_store_set_int(store, key_, number_of(luma_store_get_string(store, key_)));
    chosen_ = numbered_names().value(luma_store_get_int(store, key_));
}

void NamedChoice::save(luma_store* store) const
{
    luma_store_set_string(store, key_, chosen_.constData());
}

} // namespace luma::nodes
