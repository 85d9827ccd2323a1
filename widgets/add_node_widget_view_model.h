// AddNodeWidgetViewModel: the node kinds a user can add, grouped under their categories, and
// the filter that narrows them. Main thread. Copies what it shows from the registry when made.
// Signals: filter_text_changed when the filter changed; before_entries_changed and
// entries_changed around every rebuild of the visible entries; node_highlighted(node_id)
// when a kind was highlighted.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <vector>

namespace luma::engine {
class NodeRegistry;
}

namespace luma::widgets {

class AddNodeWidgetViewModel : public QObject {
    Q_OBJECT
public:
    struct Entry {
        bool is_header = false;
        QString text; // the category, or the kind's display name
        QString id;   // the kind's id; empty for a header
        QIcon icon;
        QString description; // the kind's one line; empty for a header or a kind without one
    };

    explicit AddNodeWidgetViewModel(const engine::NodeRegistry& registry, QObject* parent = nullptr);

    const std::vector<Entry>& entries() const { return visible_; }
    const QString& filter_text() const { return filter_; }
    // Keeps the kinds whose name or id contains text, ignoring case, each under its header.
    void set_filter_text(const QString& text);
    // Announces the kind at row of the visible entries (nothing for a header).
    void highlight(size_t row);

signals:
    void filter_text_changed();
    void before_entries_changed();
    void entries_changed();
    void node_highlighted(const QString& node_id);

private:
    void rebuild();

    std::vector<Entry> all_; // every header and kind, in display order
    std::vector<Entry> visible_;
    QString filter_;
};

} // namespace luma::widgets
