// Tree builder of expression templates. The tree is kept flat, in template order: a group
// node is followed by everything it holds and records where that ends, so neither building
// nor walking it recurses, however deep the braces nest. Pure; any thread; nodes slice the
// template, which the caller keeps alive.
#pragma once

#include <QByteArrayView>
#include <QVarLengthArray>

namespace luma::exprs {

struct Node {
    // Text runs and escaped characters both stand for their own bytes, so they share a kind.
    enum Kind : unsigned char { Bytes, Group };
    Kind kind = Bytes;
    QByteArrayView bytes; // Bytes only
    qsizetype end = 0;    // Group only: the index just past its last node
};

// Room for the nodes of a typical template without touching the heap.
using Tree = QVarLengthArray<Node, 32>;

// Appends the nodes of text to tree, which is expected to be empty. A stray "}" is text; an
// unclosed "{" drops the rest of the template from that brace on.
void build_tree(QByteArrayView text, Tree& tree);

} // namespace luma::exprs
