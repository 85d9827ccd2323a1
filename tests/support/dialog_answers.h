// DialogAnswers: answers the modal dialogs that open while it lives, in order, the way a user
// would (a button of a message box, a file typed into a file dialog, Cancel), and records
// what each showed. Main thread; one at a time.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>

namespace luma::test {

class DialogAnswers {
public:
    using Answer = std::function<void(QWidget*)>;

    DialogAnswers()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
    }

    DialogAnswers& then(Answer answer)
    {
        answers_.push_back(std::move(answer));
        return *this;
    }
    size_t unused() const { return answers_.size(); }

    // "title: text" of every message box answered, and the title of every other dialog. A
    // dialog that comes when no answer is left is rejected and recorded as "unexpected: …",
    // so that a test fails instead of hanging; so is one still open two seconds after its
    // answer ("still open: …").
    QStringList seen;

    static Answer press(QMessageBox::StandardButton button)
    {
        return [button](QWidget* dialog) {
            qobject_cast<QMessageBox*>(dialog)->button(button)->click();
        };
    }
    // Presses the message box's button whose text is text.
    static Answer press_text(const QString& text)
    {
        return [text](QWidget* dialog) {
            for (QAbstractButton* button : qobject_cast<QMessageBox*>(dialog)->buttons()) {
                if (button->text() == text) {
                    button->click();
                    return;
                }
            }
        };
    }
    static Answer choose_file(const QString& path)
    {
        return [path](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            files->selectFile(path);
            static_cast<QDialog*>(files)->accept(); // QFileDialog hides accept()
        };
    }
    static Answer enter_text(const QString& text)
    {
        return [text](QWidget* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            input->setTextValue(text);
            input->accept();
        };
    }
    static Answer reject()
    {
        return [](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); };
    }

private:
    void tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal == last_ && modal->isVisible() && answered_.elapsed() > 2000) {
            seen << QStringLiteral("still open: ") + modal->windowTitle();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        if (!modal || modal == last_ || !modal->isVisible())
            return;
        last_ = modal;
        answered_.start();
        const QString prefix = answers_.empty() ? QStringLiteral("unexpected: ") : QString();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            seen << prefix + box->windowTitle() + ": " + box->text();
        else
            seen << prefix + modal->windowTitle();
        if (answers_.empty()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        answer(modal);
    }

    QTimer timer_;
    std::deque<Answer> answers_;
    QPointer<QWidget> last_;
    QElapsedTimer answered_;
};

} // namespace luma::test
