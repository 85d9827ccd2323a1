/*
 * Loads a component's texts from per-language .ini files in its folder and answers key lookups.
 * The constructor fills the fallback table once. apply_language rebuilds the current table by
 * walking the requested code and then the codes it extends, depth first; the first text read for a
 * key is the one kept. lookup and find search the current table before the fallback and return
 * pointers into these hashes' stored values.
 */
#include "component_locale.h"

#include "line_format.h"

#include <QFile>

namespace luma::locale {

ComponentLocale::ComponentLocale(QByteArray component_id, QString folder)
    : component_id_(std::move(component_id)), folder_(std::move(folder))
{
    // Only the fallback is read here. current_ stays empty until apply_language, so until then
    // every lookup falls through to these texts.
    load_file(fallback_code, fallback_);
}

const char* ComponentLocale::lookup(const char* key) const
{
    if (!key)
        return "";
    // fromRawData wraps the caller's bytes without copying them; the wrapper only lives for this
    // one search.
    if (const char* text = find(QByteArray::fromRawData(key, qstrlen(key))))
        return text;
    qWarning("%s locale: %s = ??", component_id_.constData(), key);
    return key;
}

const char* ComponentLocale::find(const QByteArray& key) const
{
    // The current table is searched first, so a language's text hides the fallback's text for the
    // same key.
    for (const Texts* texts : {&current_, &fallback_}) {
        const auto it = texts->constFind(key);
        if (it != texts->constEnd())
            return it->constData();
    }
    return nullptr;
}

void ComponentLocale::load_file(const QByteArray& code, Texts& texts) const
{
    // For folder "locale" and code "de-DE", this opens "locale/de-DE.ini".
    QFile file(folder_ + u'/' + QString::fromUtf8(code) + QStringLiteral(".ini"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("%s locale: Couldn't find locale file for %s: %s", component_id_.constData(),
                 code.constData(), qUtf8Printable(file.errorString()));
    } else {
        parse_line_format(file.readAll(), [&texts](const QByteArray&, const QByteArray& key,
                                                   const QByteArray& value) {
            // The first text of a key wins, so a language's own texts beat its parents'.
            if (!texts.contains(key))
                texts.insert(key, value);
        });
    }
    // This is logged even when the file could not be opened. Since texts is shared by every file
    // of one language, the count includes texts read from earlier files.
    qInfo("%s locale: Loaded %lli strings for %s", component_id_.constData(),
          qint64(texts.size()), code.constData());
}

void ComponentLocale::load_with_parents(const QByteArray& code, const LocaleList& list,
                                        Texts& texts, QByteArrayList& visited) const
{
    const LocaleEntry* entry = list.entry(code);
    if (!entry) {
        qWarning("Couldn't load unknown locale %s", code.constData());
        return;
    }
    // A locale list whose languages extend each other in a circle must not recurse forever.
    if (visited.contains(code))
        return;
    visited << code;
    // The fallback is copied from memory rather than read again. Like a file, it only adds keys
    // that are not yet present.
    if (code == fallback_code) {
        for (auto it = fallback_.cbegin(); it != fallback_.cend(); ++it) {
            if (!texts.contains(it.key()))
                texts.insert(it.key(), it.value());
        }
    } else {
        load_file(code, texts);
    }
    // Each parent's own parents are visited before the next listed parent. So if de-AT extends
    // de-DE, which extends en-US, de-AT's texts win, then de-DE's, then en-US's.
    for (const QByteArray& parent : entry->extends)
        load_with_parents(parent, list, texts, visited);
}

void ComponentLocale::apply_language(const QByteArray& code, const LocaleList& list)
{
    // An unknown code is rejected before current_ is cleared, so current_ and numbers_ keep their
    // old values.
    if (!list.entry(code)) {
        qWarning("Couldn't load unknown locale %s", code.constData());
        return;
    }
    current_.clear();
    QByteArrayList visited;
    load_with_parents(code, list, current_, visited);
    // The number format follows the requested code itself, not the parent whose texts filled in
    // missing keys.
    numbers_ = number_format(code);
}

QLocale ComponentLocale::number_format(const QByteArray& code)
{
    // QLocale names use underscores, so "de-DE" becomes "de_DE".
    return QLocale(QString::fromUtf8(code).replace(u'-', u'_'));
}

} // namespace luma::locale
