/*
 * Implements the row bookkeeping shared by all containers, and the two layouts it drives. lay_out
 * compares the rows laid out last with the children declared this pass, both in order. Only when
 * they differ does it remove rows that no child shows, then walk the children, moving a matching
 * row up or inserting a new one wherever a position disagrees. Subclasses supply insert_row and
 * take_row for a form layout or a horizontal box; each removes layout items and leaves the widgets
 * to their fields. children_ is cleared at the end of lay_out, so add_child must be called anew
 * each pass.
 */
#include "container.h"

#include "widget_stats.h"

namespace luma::lui {

Container::~Container()
{
    for (const Row& row : rows_) {
        for (QWidget* widget : {row.label.data(), row.widget.data()}) {
            // Only widgets still parented to this container's widget are detached, so deleting
            // that widget does not also delete widgets their fields own; QPointer turns widgets
            // already deleted into null.
            if (widget && widget->parentWidget() == this->widget())
                widget->setParent(nullptr);
        }
    }
}

bool Container::shows(qsizetype position, const Field* child) const
{
    const Row& row = rows_[position];
    QWidget* label = child->label_widget();
    return row.id == child->id() && row.widget == child->widget()
        && row.labelled == (label != nullptr) && row.label == label;
}

void Container::lay_out()
{
    const auto declared = [this](qsizetype position) {
        for (const Field* child : children_) {
            if (shows(position, child))
                return true;
        }
        return false;
    };
    // The usual pass changes nothing: the same children with the same widgets, in order.
    bool unchanged = rows_.size() == children_.size();
    for (qsizetype i = 0; unchanged && i < rows_.size(); ++i)
        unchanged = shows(i, children_[i]);

    if (!unchanged) {
        // Removal runs backwards so that removeAt does not shift the indexes still to be checked.
        for (qsizetype i = rows_.size() - 1; i >= 0; --i) {
            if (!declared(i)) {
                take_row(i);
                rows_.removeAt(i);
            }
        }
        for (qsizetype i = 0; i < children_.size(); ++i) {
            if (i >= rows_.size() || !shows(i, children_[i]))
                move_or_insert(i, children_[i]);
        }
    }
    children_.clear();
}

void Container::move_or_insert(qsizetype position, Field* child)
{
    // Example: rows A,B,C and children C,A. B is removed first, leaving A,C; at position 0, C is
    // found at index 1, taken out and reinserted at 0, giving C,A.
    for (qsizetype j = position + 1; j < rows_.size(); ++j) {
        if (shows(j, child)) {
            take_row(j);
            rows_.removeAt(j);
            break;
        }
    }
    insert_row(position, child->label_widget(), child->widget());
    rows_.insert(position, Row{child->id(), child->label_widget(), child->widget(),
                               child->label_widget() != nullptr});
}

void FormContainer::insert_row(qsizetype position, QWidget* label, QWidget* widget)
{
    if (label)
        form_->insertRow(int(position), label, widget);
    else
        form_->insertRow(int(position), widget);
}

void FormContainer::take_row(qsizetype position)
{
    // The row's widgets stay with their fields; only the layout's items go.
    const QFormLayout::TakeRowResult taken = form_->takeRow(int(position));
    delete taken.labelItem;
    delete taken.fieldItem;
}

RootContainer::RootContainer(QFormLayout* form, const Editing& editing)
    : FormContainer({}, nullptr, editing)
{
    set_form(form);
}

GroupContainer::GroupContainer(QString id, const Editing& editing)
    : FormContainer(std::move(id), nullptr, editing), box_(new QGroupBox)
{
    set_widget(box_);
    set_form(new QFormLayout(box_));
}

void GroupContainer::set_title(const char* title)
{
    const QString text = QString::fromUtf8(title);
    if (differs(box_->title(), text))
        box_->setTitle(text);
}

ColumnContainer::ColumnContainer(QString id, const Editing& editing)
    : Container(std::move(id), nullptr, editing)
{
    auto* row = new QWidget;
    set_widget(row);
    box_ = new QHBoxLayout(row);
    box_->setContentsMargins(0, 0, 0, 0);
}

void ColumnContainer::insert_row(qsizetype position, QWidget* label, QWidget* widget)
{
    // Rows before position are intact here, so their items are where the rows say.
    int index = 0;
    // A labelled row occupies two box items, label then widget, so after one labelled row and one
    // unlabelled row, position 2 starts at index 3.
    for (qsizetype i = 0; i < position; ++i)
        index += rows()[i].labelled ? 2 : 1;
    if (label)
        box_->insertWidget(index++, label);
    box_->insertWidget(index, widget);
}

void ColumnContainer::take_row(qsizetype position)
{
    const Row& row = rows()[position];
    for (QWidget* widget : {row.label.data(), row.widget.data()}) {
        const int index = widget ? box_->indexOf(widget) : -1;
        if (index >= 0)
            delete box_->takeAt(index);
    }
}

} // namespace luma::lui
