// FilePickerField (lui_open_file, lui_open_folder, lui_save_file): a path line edit and a
// browse button. Main thread. A change of its path asks for an immediate rebuild.
//
// Why a dialog seam: the browse dialogs are modal; tests answer them through set_file_dialog.
#pragma once

#include "field.h"

#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <optional>

namespace luma::lui {

class FilePickerField : public Field {
    Q_OBJECT
public:
    using Mode = FileMode;

    struct Request {
        Mode mode;
        QWidget* parent; // the browse button
        QString caption;
        QString start;   // the current path
        QString filter;
    };
    // Shows a dialog for request; the chosen path, or nothing when cancelled.
    using Dialog = std::function<std::optional<QString>(const Request& request)>;

    // Replaces the platform dialogs (null restores them); returns the previous one.
    static Dialog set_file_dialog(Dialog dialog);

    static constexpr InvalidateMode change_mode = lui::change_mode(FieldKind::File);

    FilePickerField(QString id, model::Property& property, const Editing& editing);
    void set_mode(Mode mode, const char* filter);

private:
    void show_value() override;
    void browse();

    QLineEdit* edit_;
    QPushButton* button_;
    Mode mode_ = Mode::OpenFile;
    QString filter_;
};

} // namespace luma::lui
