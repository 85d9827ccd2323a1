// LocaleList: the languages the program offers, read from "locale.ini": per code its
// display name and the codes it extends. Main thread; plain value.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QLocale>
#include <QHash>
#include <QString>

namespace luma::locale {

struct LocaleEntry {
    QByteArray name;
    QByteArrayList extends;
};

class LocaleList {
public:
    // Reads the file at path; a file that cannot be read is logged and gives an empty list.
    static LocaleList read(const QString& path);
    static LocaleList parse(QByteArrayView text);

    // Sorted by byte value; a code's position is what the "language" preference stores.
    const QByteArrayList& codes() const { return codes_; }
    const LocaleEntry* entry(const QByteArray& code) const;
    // The offered code closest to a desktop's locale: the same language and country ("de-DE"
    // for de_DE), else the first with the same language ("de-DE" for de_AT), else en-US.
    QByteArray closest(const QLocale& locale) const;

private:
    QHash<QByteArray, LocaleEntry> entries_;
    QByteArrayList codes_;
};

} // namespace luma::locale
