// Tokenizer of expression templates: splits a template into text runs, escaped characters
// and braces, one token at a time. Pure; any thread; tokens are slices of the template, which
// the caller keeps alive.
#pragma once

#include <QByteArrayView>

namespace luma::exprs {

struct Token {
    enum Kind : unsigned char { Text, Literal, Open, Close };
    Kind kind = Text;
    // The bytes the token stands for: the run for Text, the escaped character for Literal,
    // the brace itself for Open and Close.
    QByteArrayView bytes;
};

class Tokenizer {
public:
    explicit Tokenizer(QByteArrayView text) : rest_(text) {}
    // Reads the next token into token; false at the end of the template.
    bool next(Token& token);

private:
    QByteArrayView rest_;
};

} // namespace luma::exprs
