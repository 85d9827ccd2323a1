// The "No matches" line under a search field: shown while the field holds text and the
// filtered list it narrows has no row. Main thread; the label is parented to parent.
#pragma once

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QWidget;

namespace luma::widgets {

QLabel* no_matches_label(const QLineEdit& search, const QAbstractItemModel& list, QWidget* parent);

} // namespace luma::widgets
