// UpdateWindow: the dialog that offers the updates found: the components on the left, the
// current one's caption, skip toggle and change log on the right, "remind me later" and
// "accept" below (or, for an installation the user cannot write, a line pointing to the
// system's package manager). Main thread. Owns its view model; borrows the update manager
// and the settings, where it keeps its splitter state ("UpdateWindow/State").
#pragma once

#include "update_window_view_model.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QSettings;
class QSplitter;
class QTextBrowser;

namespace luma::updater {

class UpdateWindow : public QDialog {
    Q_OBJECT
public:
    UpdateWindow(QWidget* main_window, UpdateManager& manager, QSettings& settings);

    UpdateWindowViewModel& view_model() { return model_; }
    void done(int result) override;

private:
    void fill_list();
    void show_current();

    UpdateWindowViewModel model_;
    QSettings& settings_;
    QSplitter* splitter_;
    QListWidget* list_;
    QLabel* caption_;
    QPushButton* toggle_;
    QTextBrowser* description_;
};

} // namespace luma::updater
