/*
 * Implements FilePickerField: a line edit whose every user edit is written at once, and a browse
 * button that opens a modal dialog chosen by mode and writes the path it returns. The dialog is
 * held in a function-local static that set_file_dialog can replace. By default, platform_dialog
 * uses a QFileDialog object for folders and the static open or save helpers for files. The stored
 * path is the dialog's starting point, and show_value keeps the edit in step with it.
 */
#include "file_picker_field.h"

#include "plain_fields.h"
#include "texts.h"
#include "widget_stats.h"

#include <QFileDialog>
#include <QHBoxLayout>

namespace luma::lui {

namespace {

std::optional<QString> platform_dialog(const FilePickerField::Request& request)
{
    using Mode = FilePickerField::Mode;
    if (request.mode == Mode::OpenFolder) {
        QFileDialog dialog(request.parent, request.caption, request.start);
        dialog.setFileMode(QFileDialog::Directory);
        // Folders need a dialog object to set ShowDirsOnly; an empty selection after acceptance is
        // treated as cancelled too.
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    }
    const QString path = request.mode == Mode::OpenFile
        ? QFileDialog::getOpenFileName(request.parent, request.caption, request.start,
                                       request.filter)
        : QFileDialog::getSaveFileName(request.parent, request.caption, request.start,
                                       request.filter);
    // The static helpers return an empty string on cancel, so empty maps to no path.
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

FilePickerField::Dialog& file_dialog()
{
    static FilePickerField::Dialog dialog = platform_dialog;
    return dialog;
}

} // namespace

FilePickerField::Dialog FilePickerField::set_file_dialog(Dialog dialog)
{
    // An empty Dialog restores platform_dialog rather than leaving a null function to be called.
    return std::exchange(file_dialog(), dialog ? std::move(dialog) : Dialog(platform_dialog));
}

FilePickerField::FilePickerField(QString id, model::Property& property, const Editing& editing)
    : Field(std::move(id), &property, editing), edit_(new QLineEdit),
      button_(new QPushButton(QStringLiteral("...")))
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    set_widget(row);
    show_value();
    watch_property(change_mode);
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only for user edits, so setText in show_value does not write back;
        // write_from_signal covers an immediate rebuild that may drop this field.
        write_from_signal(model::PropertyValue::string(text.toUtf8()));
    });
    connect(button_, &QPushButton::clicked, this, &FilePickerField::browse);
}

void FilePickerField::set_mode(Mode mode, const char* filter)
{
    mode_ = mode;
    filter_ = QString::fromUtf8(filter);
}

void FilePickerField::browse()
{
    static constexpr const char* captions[] = {"OpenFileField.Caption",
                                               "OpenFolderField.Caption",
                                               "SaveFileField.Caption"};
    // captions is indexed by the mode's value, 0 to 2, in FileMode's order.
    const Request request{mode_, button_, tr_text(captions[int(mode_)]),
                          QString::fromUtf8(stored_text(*property())), filter_};
    if (const std::optional<QString> path = file_dialog()(request))
        write(model::PropertyValue::string(path->toUtf8()));
}

void FilePickerField::show_value()
{
    const QString wanted = QString::fromUtf8(stored_text(*property()));
    if (differs(edit_->text(), wanted))
        edit_->setText(wanted);
}

} // namespace luma::lui
