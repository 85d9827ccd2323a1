/*
 * Resolves and produces the IRCv3 tag-value escapes. append_unescaped copies each run between
 * backslashes in one append and maps the byte after each backslash through unescaped.
 * append_escaped walks byte by byte and writes a backslash pair wherever escape_letter gives a
 * letter.
 */
#include "tag_escapes.h"

#include <cstring>

namespace twitch {

namespace {

// Maps the letter after a backslash to the byte it stands for. Letters without a mapping, the
// backslash included, fall to default and stand for themselves: "\\" yields one backslash and "\x"
// yields "x".
char unescaped(char c)
{
    switch (c) {
    case ':': return ';';
    case 's': return ' ';
    case 'r': return '\r';
    case 'n': return '\n';
    default: return c;
    }
}

// The letter that follows the backslash for c, or 0 when c stands for itself.
char escape_letter(char c)
{
    switch (c) {
    case ';': return ':';
    case ' ': return 's';
    case '\\': return '\\';
    case '\r': return 'r';
    case '\n': return 'n';
    default: return 0;
    }
}

} // namespace

void append_unescaped(QByteArray& out, QByteArrayView raw)
{
    const char* at = raw.data();
    const char* end = at + raw.size();
    while (at < end) {
        const auto* slash = static_cast<const char*>(std::memchr(at, '\\', size_t(end - at)));
        if (!slash) {
            out.append(at, end - at);
            return;
        }
        out.append(at, slash - at);
        // The lone trailing backslash is dropped; nothing after it is read.
        if (slash + 1 == end)
            return;
        out.append(unescaped(slash[1]));
        // Skips both the backslash and its letter, so raw "a\sb" appends "a", then a space, then
        // resumes at "b".
        at = slash + 2;
    }
}

void append_escaped(QByteArray& out, QByteArrayView value)
{
    for (const char c : value) {
        if (const char letter = escape_letter(c)) {
            out.append('\\');
            out.append(letter);
        } else {
            out.append(c);
        }
    }
}

} // namespace twitch
