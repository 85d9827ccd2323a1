// ComponentLocale: the texts of one component (the application or a plugin): its "en-US"
// fallback, read once, and the current language's texts, read when a language is applied.
// Main thread. Texts returned stay valid until the next language is applied.
#pragma once

#include "locale_list.h"

#include <QByteArray>
#include <QHash>
#include <QLocale>
#include <QString>

namespace luma::locale {

class ComponentLocale {
public:
    static constexpr const char* fallback_code = "en-US";

    // Reads the fallback texts from folder + "/en-US.ini".
    ComponentLocale(QByteArray component_id, QString folder);

    // The text of key: the current language's, else the fallback's, else (with a warning)
    // the key itself. A null key gives "".
    const char* lookup(const char* key) const;
    // The text of key as lookup finds it, but null, and no warning, when there is none.
    const char* find(const QByteArray& key) const;
    // Makes code (and the codes it extends) the current language; an unknown code is logged
    // and changes nothing.
    void apply_language(const QByteArray& code, const LocaleList& list);

    const QByteArray& component_id() const { return component_id_; }
    // How numbers are written in the current language ("1,5" in German).
    const QLocale& numbers() const { return numbers_; }
    // The number format of a language code.
    static QLocale number_format(const QByteArray& code);

private:
    using Texts = QHash<QByteArray, QByteArray>;

    void load_file(const QByteArray& code, Texts& texts) const;
    void load_with_parents(const QByteArray& code, const LocaleList& list, Texts& texts,
                           QByteArrayList& visited) const;

    QByteArray component_id_;
    QString folder_;
    Texts fallback_;
    Texts current_;
    QLocale numbers_ = number_format(fallback_code);
};

} // namespace luma::locale
