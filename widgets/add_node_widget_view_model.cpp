/*
 * Builds a flat list once from the registry: category headers, each followed by its kinds sorted
 * by name. A filter then narrows that list into the visible entries. Every filter change rebuilds
 * visible_ between before_entries_changed and entries_changed, so list models can reset around it.
 */
#include "add_node_widget_view_model.h"

#include "engine/node_registry.h"

#include <algorithm>
#include <map>

namespace luma::widgets {

AddNodeWidgetViewModel::AddNodeWidgetViewModel(const engine::NodeRegistry& registry,
                                               QObject* parent)
    : QObject(parent)
{
    // Categories meet lower-cased, so plugins that spell one differently share its group;
    // the header shows the first spelling met.
    std::map<QString, std::vector<Entry>> groups;
    // std::map keeps its keys sorted, so groups appear in the order of their lower-cased category
    // names.
    std::map<QString, QString> headers;
    for (const auto& definition : registry.definitions()) {
        const QString key = definition->category.toLower();
        // try_emplace keeps the first spelling: with "Logic" met before "logic", both go under the
        // key "logic" and the header reads "Logic".
        headers.try_emplace(key, definition->category);
        groups[key].push_back({false, definition->name, definition->id, definition->icon,
                               definition->description});
    }
    for (auto& [key, kinds] : groups) {
        // The compare ignores case, so "alpha" sorts before "Beta".
        std::sort(kinds.begin(), kinds.end(), [](const Entry& a, const Entry& b) {
            return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
        });
        all_.push_back({true, headers[key], {}, {}});
        all_.insert(all_.end(), kinds.begin(), kinds.end());
    }
    visible_ = all_;
}

void AddNodeWidgetViewModel::set_filter_text(const QString& text)
{
    // Setting the same text again returns early, so no signal and no model reset follow.
    if (text == filter_)
        return;
    filter_ = text;
    emit filter_text_changed();
    rebuild();
}

void AddNodeWidgetViewModel::rebuild()
{
    emit before_entries_changed();
    visible_.clear();
    // Holds the last header seen until one of its kinds passes the filter. It points into all_,
    // which rebuild never changes.
    const Entry* header = nullptr;
    for (const Entry& entry : all_) {
        if (entry.is_header) {
            header = &entry;
            continue;
        }
        // An empty filter is contained in every string, so all kinds stay visible.
        if (!entry.text.contains(filter_, Qt::CaseInsensitive)
            && !entry.id.contains(filter_, Qt::CaseInsensitive))
            continue;
        // A header comes only with the first of its kinds that stays.
        if (header) {
            visible_.push_back(*header);
            header = nullptr;
        }
        visible_.push_back(entry);
    }
    emit entries_changed();
}

void AddNodeWidgetViewModel::highlight(size_t row)
{
    // Rows past the end and header rows announce nothing.
    if (row < visible_.size() && !visible_[row].is_header)
        emit node_highlighted(visible_[row].id);
}

} // namespace luma::widgets
