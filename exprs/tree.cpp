#include "tree.h"

#include "token.h"

namespace luma::exprs {

void build_tree(QByteArrayView text, Tree& tree)
{
    QVarLengthArray<qsizetype, 16> open; // indexes of the groups not yet closed
    Tokenizer tokens(text);
    Token token;
    while (tokens.next(token)) {
        switch (token.kind) {
        case Token::Text:
        case Token::Literal: tree.append({Node::Bytes, token.bytes}); break;
        case Token::Open:
            open.append(tree.size());
            tree.append({Node::Group, {}, 0});
            break;
        case Token::Close:
            if (open.isEmpty()) {
                tree.append({Node::Bytes, token.bytes});
            } else {
                tree[open.back()].end = tree.size();
                open.removeLast();
            }
            break;
        }
    }
    // The outermost group still open holds every later node; all of it goes.
    if (!open.isEmpty())
        tree.resize(open.front());
}

} // namespace luma::exprs
