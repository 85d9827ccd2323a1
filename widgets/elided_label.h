// ElidedLabel: a one-line label that shortens its text with an ellipsis when it does not
// fit. Main thread. Setting the text it already shows does nothing.
#pragma once

#include <QFrame>

namespace luma::widgets {

class ElidedLabel : public QFrame {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void set_text(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace luma::widgets
