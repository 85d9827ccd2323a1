/*
 * Builds a grey label that shows only while the search field holds text and the model has no rows.
 * One lambda recomputes this on every text edit and on each model signal that can change the row
 * count.
 */
#include "no_matches.h"

#include "texts.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>

namespace luma::widgets {

QLabel* no_matches_label(const QLineEdit& search, const QAbstractItemModel& list, QWidget* parent)
{
    auto* label = new QLabel(tr_text("Search.NoMatches"), parent);
    label->setObjectName(QStringLiteral("NoMatches"));
    label->setStyleSheet(QStringLiteral("color: #666; padding: 4px;"));
    // Both conditions must hold, so an empty field keeps the label hidden even over an empty list,
    // for example before any search.
    const auto update = [label, &search, &list] {
        label->setVisible(!search.text().isEmpty() && list.rowCount() == 0);
    };
    QObject::connect(&search, &QLineEdit::textChanged, label, update);
    QObject::connect(&list, &QAbstractItemModel::modelReset, label, update);
    QObject::connect(&list, &QAbstractItemModel::rowsInserted, label, update);
    QObject::connect(&list, &QAbstractItemModel::rowsRemoved, label, update);
    QObject::connect(&list, &QAbstractItemModel::layoutChanged, label, update);
    // Starts hidden; its state is first computed on the next text or model signal, even if the
    // field already holds text now.
    label->setVisible(false);
    return label;
}

} // namespace luma::widgets
