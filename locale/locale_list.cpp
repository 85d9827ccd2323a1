/*
 * Builds the language list from the line format, one section per language code, and answers
 * lookups against it. parse collects entries into a hash and then stores its keys sorted. closest
 * scans that sorted list, so a prefix match picks the lowest matching code in byte order.
 */
#include "locale_list.h"

#include "line_format.h"

#include <QFile>

#include <algorithm>

namespace luma::locale {

LocaleList LocaleList::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Couldn't read locale list file: %s", qUtf8Printable(file.errorString()));
        return {};
    }
    return parse(file.readAll());
}

LocaleList LocaleList::parse(QByteArrayView text)
{
    LocaleList list;
    parse_line_format(text, [&list](const QByteArray& section, const QByteArray& key,
                                    const QByteArray& value) {
        // operator[] creates the entry on a section's first key, so key lines before any header
        // land under the empty section name. "Extends" lines accumulate, and split does not trim,
        // so "de-DE, en-US" keeps the space before "en-US".
        LocaleEntry& entry = list.entries_[section];
        if (key == "Name")
            entry.name = value;
        else if (key == "Extends")
            entry.extends += value.split(',');
        else
            qDebug("Unknown key %s in locale list file", key.constData());
    });
    list.codes_ = list.entries_.keys();
    std::sort(list.codes_.begin(), list.codes_.end());
    return list;
}

const LocaleEntry* LocaleList::entry(const QByteArray& code) const
{
    const auto it = entries_.constFind(code);
    return it == entries_.constEnd() ? nullptr : &*it;
}

QByteArray LocaleList::closest(const QLocale& locale) const
{
    // QLocale names read "de_DE"; ours "de-DE".
    const QByteArray exact = locale.name().replace(u'_', u'-').toUtf8();
    if (entries_.contains(exact))
        return exact;
    // For "de-AT" this gives "de-". For a name without '-', indexOf is -1 and left(-1) returns the
    // whole name, so "C" gives "C-".
    const QByteArray language = exact.left(exact.indexOf('-')) + '-';
    for (const QByteArray& code : codes_) {
        if (code.startsWith(language))
            return code;
    }
    // This is returned even when the list has no en-US entry.
    return "en-US";
}

} // namespace luma::locale
