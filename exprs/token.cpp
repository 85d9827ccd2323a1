#include "token.h"

namespace luma::exprs {

namespace {

bool is_special(char c)
{
    return c == '\\' || c == '{' || c == '}';
}

bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte count of the UTF-8 sequence that starts text. Bytes that do not form a sequence
// count one each, so malformed input passes through byte by byte and a brace after a stray
// lead byte is still a brace.
qsizetype scalar_size(QByteArrayView text)
{
    const auto lead = static_cast<unsigned char>(text.front());
    const qsizetype size = lead >= 0xF0 && lead <= 0xF4 ? 4
                           : lead >= 0xE0               ? 3
                           : lead >= 0xC2               ? 2
                                                        : 1;
    if (size > text.size())
        return 1;
    for (qsizetype i = 1; i < size; ++i) {
        if (!is_continuation(text[i]))
            return 1;
    }
    return size;
}

} // namespace

bool Tokenizer::next(Token& token)
{
    if (rest_.isEmpty())
        return false;
    qsizetype size = 1;
    switch (rest_.front()) {
    case '{': token.kind = Token::Open; break;
    case '}': token.kind = Token::Close; break;
    case '\\':
        // A backslash at the very end escapes nothing and is dropped.
        if (rest_.size() == 1) {
            rest_ = {};
            return false;
        }
        token.kind = Token::Literal;
        token.bytes = rest_.sliced(1, scalar_size(rest_.sliced(1)));
        rest_ = rest_.sliced(1 + token.bytes.size());
        return true;
    default:
        // Non-ASCII bytes are never special, so the run can be found bytewise.
        while (size < rest_.size() && !is_special(rest_[size]))
            ++size;
        token.kind = Token::Text;
        break;
    }
    token.bytes = rest_.first(size);
    rest_ = rest_.sliced(size);
    return true;
}

} // namespace luma::exprs
