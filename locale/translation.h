// Translation: a text looked up in a component locale with arguments put in place of its
// "%1", "%2" … placeholders (the object behind luma_tr). Main thread.
// Plural arguments equal to one make the key's placeholder read "Singular", so a locale can
// word the singular on its own ("Name.Singular" next to "Name.%1").
#pragma once

#include "component_locale.h"

#include <QByteArray>
#include <QList>

namespace luma::locale {

class Translation {
public:
    // Without a locale every key is its own text.
    Translation(const ComponentLocale* locale, QByteArray key)
        : locale_(locale), key_(std::move(key)) {}

    void add_text(const char* text); // null adds nothing in its place
    void add_int(int32_t value);
    void add_int_plural(int32_t value);
    void add_float(double value);
    void add_float_plural(double value);

    QByteArray finish() const;

private:
    struct Argument {
        enum Tag { Text, Int, PluralInt, Float, PluralFloat } tag;
        QByteArray text;
        double number = 0;
    };

    QByteArray key_for_lookup() const;
    QByteArray substitute(QByteArrayView text) const;
    QByteArray format(const Argument& argument) const;

    const ComponentLocale* locale_;
    QByteArray key_;
    QList<Argument> arguments_;
    bool singular_ = false;
};

} // namespace luma::locale
