#include "evaluate.h"

#include "tree.h"

#include <cstring>

namespace luma::exprs {

namespace {

using Output = QVarLengthArray<char, 256>;

void append(Output& out, QByteArrayView bytes)
{
    out.append(bytes.data(), bytes.size());
}

// Walks the flat tree once. Groups being evaluated build their keys at the tail of out; when
// a group ends, its key is looked up and replaced by the value.
class Evaluator {
public:
    Evaluator(Lookup lookup, void* context) : lookup_(lookup), context_(context) {}

    void run(const Tree& tree)
    {
        for (qsizetype i = 0; i < tree.size(); ++i) {
            close_groups_ending_at(i);
            const Node& node = tree[i];
            if (node.kind == Node::Group)
                open_.append({node.end, out_.size()});
            else
                append(out_, node.bytes);
        }
        close_groups_ending_at(tree.size());
    }

    char* take_result() const
    {
        auto* result = new char[size_t(out_.size()) + 1];
        if (!out_.isEmpty())
            std::memcpy(result, out_.data(), size_t(out_.size()));
        result[out_.size()] = '\0';
        return result;
    }

private:
    struct OpenGroup {
        qsizetype end;       // index of the first node after the group
        qsizetype key_start; // where the group's key starts in out_
    };

    void close_groups_ending_at(qsizetype index)
    {
        while (!open_.isEmpty() && open_.back().end == index) {
            const qsizetype start = open_.back().key_start;
            open_.removeLast();
            out_.append('\0');
            const char* value = lookup_(context_, out_.data() + start);
            out_.resize(start);
            append(out_, value ? value : "");
        }
    }

    Lookup lookup_;
    void* context_;
    Output out_;
    QVarLengthArray<OpenGroup, 16> open_;
};

} // namespace

char* evaluate(const char* text, Lookup lookup, void* context)
{
    Tree tree;
    build_tree(text ? text : "", tree);
    Evaluator evaluator(lookup, context);
    evaluator.run(tree);
    return evaluator.take_result();
}

void release(char* result)
{
    delete[] result;
}

} // namespace luma::exprs
