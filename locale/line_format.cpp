#include "line_format.h"

#include <QString>

namespace luma::locale {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void append_utf8(QByteArray& out, uint code_point)
{
    const char32_t scalar = code_point;
    out += QString::fromUcs4(&scalar, 1).toUtf8();
}

// Reads a sequence of characters while applying escapes, up to (not including) one of the
// stop characters at top level or the end of the line. A backslash before the line's end
// continues on the next line. Stops on LF; a CR before LF is not part of the text.
class Cursor {
public:
    explicit Cursor(QByteArrayView text) : text_(text) {}

    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return at_end() ? '\n' : text_[pos_]; }
    bool at_line_end() const
    {
        return at_end() || peek() == '\n'
               || (peek() == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n');
    }
    void skip_blanks()
    {
        while (!at_end() && is_blank(peek()))
            ++pos_;
    }
    void next_line()
    {
        while (!at_end() && peek() != '\n')
            ++pos_;
        if (!at_end())
            ++pos_;
    }
    void advance() { ++pos_; }

    // Reads escaped text until one of stops (unescaped) or the line's end. Returns the text
    // and whether it stopped at a stop character (left in place).
    std::pair<QByteArray, bool> read_until(QByteArrayView stops)
    {
        QByteArray out;
        while (!at_line_end()) {
            const char c = peek();
            if (stops.contains(c))
                return {out, true};
            ++pos_;
            if (c == '\\')
                read_escape(out);
            else
                out += c;
        }
        return {out, false};
    }

private:
    void read_escape(QByteArray& out)
    {
        if (at_line_end()) {
            // Continuation: the value goes on at the start of the next line.
            if (!at_end())
                pos_ += peek() == '\r' ? 2 : 1;
            return;
        }
        const char c = text_[pos_++];
        switch (c) {
        case 'b': out += '\b'; return;
        case 'f': out += '\f'; return;
        case 'n': out += '\n'; return;
        case 'r': out += '\r'; return;
        case 't': out += '\t'; return;
        case 'u': read_code_point(out, 4); return;
        case 'x': read_code_point(out, 2); return;
        default: out += c; return;
        }
    }

    void read_code_point(QByteArray& out, int digits)
    {
        uint value = 0;
        for (int i = 0; i < digits; ++i) {
            const int digit = pos_ + i < text_.size() ? hex_value(text_[pos_ + i]) : -1;
            if (digit < 0)
                return; // too few digits: the escape is dropped
            value = value * 16 + uint(digit);
        }
        pos_ += digits;
        append_utf8(out, value);
    }

    QByteArrayView text_;
    qsizetype pos_ = 0;
};

QByteArray trimmed_end(QByteArray text)
{
    while (!text.isEmpty() && is_blank(text.back()))
        text.chop(1);
    return text;
}

} // namespace

void parse_line_format(QByteArrayView text, const KeyLine& on_line)
{
    Cursor cursor(text);
    QByteArray section;
    while (!cursor.at_end()) {
        cursor.skip_blanks();
        const char first = cursor.peek();
        if (first == '#' || first == ';') {
            cursor.next_line();
            continue;
        }
        if (first == '[') {
            cursor.advance();
            cursor.skip_blanks();
            auto [name, closed] = cursor.read_until("]");
            if (closed)
                section = trimmed_end(name);
            cursor.next_line();
            continue;
        }
        auto [key, has_value] = cursor.read_until("=");
        if (!has_value) {
            cursor.next_line();
            continue;
        }
        cursor.advance();
        cursor.skip_blanks();
        QByteArray value;
        if (cursor.peek() == '"') {
            cursor.advance();
            value = cursor.read_until("\"").first;
        } else {
            value = trimmed_end(cursor.read_until({}).first);
        }
        on_line(section, trimmed_end(key), value);
        cursor.next_line();
    }
}

} // namespace luma::locale
