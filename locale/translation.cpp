/*
 * Collects typed arguments, then finish builds the lookup key, fetches its text from the component
 * locale, and replaces each %N with the Nth argument formatted for the locale's numbers. Plural
 * arguments equal to one rewrite their placeholder in the key, not in the looked-up text. A
 * backslash protects the next byte both when the key is rewritten and during substitution, so
 * "\%1" is never replaced.
 */
#include "translation.h"

#include <QLocale>

#include <cmath>

namespace luma::locale {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the digits after a "%" at text[at]; returns their value (saturated) and end index.
std::pair<qint64, qsizetype> placeholder(QByteArrayView text, qsizetype at)
{
    qsizetype end = at + 1;
    qint64 number = 0;
    while (end < text.size() && is_digit(text[end])) {
        // Clamping bounds the value for any run of digits. "%99999999999" yields INT32_MAX, which
        // no argument count reaches, so that placeholder is left as written.
        number = std::min<qint64>(number * 10 + (text[end] - '0'), INT32_MAX);
        ++end;
    }
    // A lone "%" gives -1 with end just past it, so callers copy the percent sign as plain text.
    return {end > at + 1 ? number : -1, end};
}

} // namespace

void Translation::add_text(const char* text)
{
    arguments_.append({Argument::Text, QByteArray(text ? text : ""), 0});
}

void Translation::add_int(int32_t value)
{
    arguments_.append({Argument::Int, {}, double(value)});
}

void Translation::add_int_plural(int32_t value)
{
    arguments_.append({Argument::PluralInt, {}, double(value)});
    // Once any plural argument equals one, singular_ stays set. It only decides whether
    // key_for_lookup rewrites the key at all.
    singular_ = singular_ || value == 1;
}

void Translation::add_float(double value)
{
    arguments_.append({Argument::Float, {}, value});
}

void Translation::add_float_plural(double value)
{
    arguments_.append({Argument::PluralFloat, {}, value});
    singular_ = singular_ || value == 1.0;
}

QByteArray Translation::key_for_lookup() const
{
    if (!singular_)
        return key_;
    QByteArray key;
    // Key "Name.%1" with add_int_plural(1) as the first argument becomes "Name.Singular". With
    // add_int(1) or add_int_plural(2), it stays "Name.%1".
    for (qsizetype i = 0; i < key_.size();) {
        if (key_[i] == '\\') {
            // The escape pair is copied whole, so an escaped percent is never read as a
            // placeholder.
            key += key_.mid(i, 2);
            i += 2;
            continue;
        }
        const auto [number, end] = key_[i] == '%' ? placeholder(key_, i) : std::pair{qint64(-1), i + 1};
        const bool one = number >= 1 && number <= arguments_.size()
                         && (arguments_[number - 1].tag == Argument::PluralInt
                             || arguments_[number - 1].tag == Argument::PluralFloat)
                         && arguments_[number - 1].number == 1.0;
        key += one ? QByteArray("Singular") : key_.mid(i, end - i);
        i = end;
    }
    return key;
}

QByteArray Translation::format(const Argument& argument) const
{
    // Without a locale, numbers use the en-US format; the QLocale is rebuilt on every call.
    const QLocale numbers = locale_ ? locale_->numbers() : ComponentLocale::number_format(ComponentLocale::fallback_code);
    switch (argument.tag) {
    case Argument::Text: return argument.text;
    case Argument::Int:
    // Ints are stored as double. Every int32_t converts exactly, so the cast back gives the
    // original value.
    case Argument::PluralInt: return numbers.toString(qint64(argument.number)).toUtf8();
    case Argument::Float:
    // 'g' with precision 6 keeps six significant digits, so 0.1234567 prints as 0.123457 in the
    // locale's separators.
    case Argument::PluralFloat: return numbers.toString(argument.number, 'g', 6).toUtf8();
    }
    return {};
}

QByteArray Translation::substitute(QByteArrayView text) const
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\\') {
            // A trailing backslash is dropped. i += 2 then passes the end and stops the loop.
            if (i + 1 < text.size())
                out += text[i + 1];
            i += 2;
            continue;
        }
        if (c == '%') {
            const auto [number, end] = placeholder(text, i);
            // A number outside 1..argument count, such as "%0", or "%3" with two arguments, falls
            // through. The '%' is copied, and its digits are copied on the following passes.
            if (number >= 1 && number <= arguments_.size()) {
                out += format(arguments_[number - 1]);
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

QByteArray Translation::finish() const
{
    const QByteArray key = key_for_lookup();
    // Without a locale, the rewritten key itself is substituted, so "Singular" can appear in the
    // output.
    return substitute(locale_ ? QByteArrayView(locale_->lookup(key.constData())) : QByteArrayView(key));
}

} // namespace luma::locale
