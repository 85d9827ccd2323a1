#include "app.h"

#include "engine/command_manager.h"
#include "engine/project_manager.h"
#include "lui/page.h"
#include "model/id_mapper.h"
#include "model/project.h"
#include "pluginhost/host_plugin.h"
#include "project/project_file.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace luma::app {

namespace {

QString host_tr(const char* key)
{
    return QString::fromUtf8(luma_plugin_tr(pluginhost::host_plugin_handle(), key));
}

} // namespace

App::App(engine::NodeRegistry& registry, const QString& settings_path, QObject* parent)
    : QObject(parent), settings_(settings_path, QSettings::IniFormat), registry_(registry),
      commands_(std::make_unique<engine::CommandManager>()),
      window_(std::make_unique<QMainWindow>())
{
    setObjectName(QStringLiteral("App"));
    auto* placeholder = new QLabel(window_.get());
    placeholder->setAlignment(Qt::AlignCenter);
    window_->setCentralWidget(placeholder);
    window_->resize(900, 600);

    const QString last = settings_.value(QStringLiteral("LastOpenPath")).toString();
    if (last.isEmpty() || !open_project(last))
        new_project();
    window_->restoreGeometry(settings_.value(QStringLiteral("MainWindow/Geometry")).toByteArray());
    window_->restoreState(settings_.value(QStringLiteral("MainWindow/State")).toByteArray());
}

App::~App()
{
    // The window and the project's managers go before the project they show.
    window_.reset();
    project_manager_.reset();
    project_.reset();
}

QMainWindow& App::main_window() const { return *window_; }
model::Project& App::project() const { return *project_; }
engine::ProjectManager& App::project_manager() const { return *project_manager_; }

bool App::open_project(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    auto project = std::make_unique<model::Project>();
    model::IdMapper identity;
    if (project::read_project(file.readAll(), *project, identity) != project::read_ok)
        return false;
    set_project(std::move(project), path);
    return true;
}

void App::new_project()
{
    set_project(std::make_unique<model::Project>(), {});
}

void App::set_project(std::unique_ptr<model::Project> project, const QString& path)
{
    project_manager_.reset();
    commands_->clear();
    project_ = std::move(project);
    project_manager_ = std::make_unique<engine::ProjectManager>(*project_, registry_, *commands_);
    // Every node builds its page at once: that is how its instance learns its settings.
    lui::attach_node_pages(*project_manager_);
    project_path_ = path;
    update_title();
}

void App::update_title()
{
    const QString file = project_path_.isEmpty() ? host_tr("MainWindow.UnnamedProjectTitle")
                                                 : QFileInfo(project_path_).fileName();
    luma_tr* title = luma_plugin_tr_arg(pluginhost::host_plugin_handle(), "MainWindow.Title.%1.%2");
    const QByteArray file_utf8 = file.toUtf8();
    luma_tr_str(title, file_utf8.constData());
    luma_tr_str(title, "Lumawell " LUMA_VERSION);
    char* text = luma_tr_end(title);
    window_->setWindowTitle(QString::fromUtf8(text));
    luma_string_destroy(text);
    static_cast<QLabel*>(window_->centralWidget())->setText(window_->windowTitle());
}

void App::save_window_state()
{
    settings_.setValue(QStringLiteral("MainWindow/Geometry"), window_->saveGeometry());
    settings_.setValue(QStringLiteral("MainWindow/State"), window_->saveState());
}

} // namespace luma::app
