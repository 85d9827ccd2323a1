// The about window (picture, name, version, thanks and links) and the licences window it
// opens. Main thread. Both are modal dialogs, created when opened.
#pragma once

#include <QDialog>

class QLabel;

namespace luma::widgets {

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);

    // The rich-text line of links; activating one follows it (tests activate them).
    QLabel& links() const { return *links_; }
    void follow_link(const QString& link);

private:
    QLabel* links_;
};

// The licences of the libraries the program links, from ":/luma/thirdparty.html".
class ThirdPartyWindow : public QDialog {
    Q_OBJECT
public:
    explicit ThirdPartyWindow(QWidget* parent = nullptr);
};

} // namespace luma::widgets
