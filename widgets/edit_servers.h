// EditServers: a panel's servers of the five Edit-menu actions (cut, copy, paste, delete,
// select all), enabled while the panel's item view has keyboard focus; paste only while the
// clipboard holds a document of the panel's format. Main thread. Owned by the panel;
// watches the view, which must outlive it.
#pragma once

#include "app_action.h"

#include <QObject>
#include <QString>

class QWidget;

namespace luma::widgets {

class EditServers : public QObject {
    Q_OBJECT
public:
    EditServers(QWidget& view, QString paste_format, QObject* parent = nullptr);

    ActiveAppAction cut;
    ActiveAppAction copy;
    ActiveAppAction paste;
    ActiveAppAction remove;
    ActiveAppAction select_all;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_enabled(bool enabled);
    void update_paste();

    QString paste_format_;
    bool focused_ = false;
};

} // namespace luma::widgets
