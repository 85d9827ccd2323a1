// The filter, operator and file kinds: they look at or change event contents and connect
// racks to text files. Main thread.
#pragma once

#include "node_kind.h"

#include <QByteArray>
#include <QFileSystemWatcher>

#include <optional>

namespace luma::nodes {

// A gate: an event whose value passes the comparison runs the children; any other ends.
class CompareNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.compare", "CompareNode.Name", Category::own, "NodeCategory.Filters", 42, "compare.png"};
    using Node::Node;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;

private:
    uint32_t type_ = 2;
    QByteArray property_;
    QByteArray value_;
    double a_ = 0, b_ = 0;
};

// The file name part of a UTF-8 path, as UTF-8 (what the file kinds show in their names).
QByteArray file_name(const QByteArray& path);

// Whether value passes comparison type (0–8) against text, a and b.
bool compare_passes(uint32_t type, const char* value, const QByteArray& text, double a, double b);

// Writes a template's result into the event.
class EvaluateNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.evaluate", "EvaluateNode.Name", Category::own, "NodeCategory.Operators", 38, "evaluate.png"};
    using Node::Node;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;

private:
    QByteArray key_;
    QByteArray expression_;
};

// Puts a text file's contents into the event.
class ReadTextNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.readtext", "ReadTextFileNode.Name", Category::own, "NodeCategory.Operators", 38, "read_text.png"};
    using Node::Node;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;

private:
    QByteArray path_;
    QByteArray key_;
};

// Writes a template's result over a text file.
class WriteTextNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.writetext", "WriteTextFileNode.Name", Category::own, "NodeCategory.Actions", 35, "write_text.png"};
    using Node::Node;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;

private:
    QByteArray path_;
    QByteArray content_;
};

// Fires when a file changes, optionally with its contents.
class FileChangedNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.onfilechanged", "OnFileChangedNode.Name", Category::own, "NodeCategory.Sources", 41, "file_changed.png"};
    explicit FileChangedNode(luma_node* node);
    void name(char* buffer) override;
    void build(luma_ui* ui) override;

private:
    void changed();
    // Watches the path again when the watcher dropped it and the file exists; true if so.
    bool rewatch();

    QByteArray path_;
    std::optional<QByteArray> key_;
    QFileSystemWatcher watcher_;
};

} // namespace luma::nodes
