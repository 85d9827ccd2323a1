// SearchableComboBox: a combo-like field whose drop-down is a small popup with a search line
// over the list of choices, for fields with many options. Main thread. Owns its widgets; the
// popup exists while it is open.
// Signal: current_index_changed(index) when the user chose another option (or it was set).
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QDialog;
class QPushButton;

namespace luma::widgets {

class SearchableComboBox : public QWidget {
    Q_OBJECT
public:
    explicit SearchableComboBox(QWidget* parent = nullptr);

    void set_items(const QStringList& items);
    const QStringList& items() const { return items_; }
    // −1 when nothing is chosen.
    int current_index() const { return current_; }
    void set_current_index(int index);

    // Opens the popup below the field; returns it (tests answer it).
    QDialog* open_popup();
    QDialog* popup() const { return popup_; }

signals:
    void current_index_changed(int index);

private:
    QStringList items_;
    int current_ = -1;
    QPushButton* button_;
    QPointer<QDialog> popup_;
};

} // namespace luma::widgets
