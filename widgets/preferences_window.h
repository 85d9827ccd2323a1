// The preferences window: a list of components (the application's "General" page, an
// unselectable "Plugins" header, one row per plugin) beside the selected component's header
// and preferences page. Main thread. The pages belong to the components: the window shows one
// through a view while it is selected, and gives its widget back (detached) when another is
// selected or the window closes; the widgets go once no other view holds them.
// Signal: PreferencesWindowViewModel::selected_plugin_changed when another component shows.
#pragma once

#include "lui/page.h"

#include <QDialog>

class QGridLayout;
class QLabel;
class QListWidget;
class QScrollArea;
class QSettings;
class QSplitter;
class QVBoxLayout;

namespace luma::pluginhost {
class PluginList;
}

namespace luma::widgets {

class PreferencesWindowViewModel : public QObject {
    Q_OBJECT
public:
    explicit PreferencesWindowViewModel(const pluginhost::PluginList& plugins,
                                        QObject* parent = nullptr);

    const pluginhost::PluginList& plugins() const { return plugins_; }
    // Position in the plugin list; 0 is the application itself.
    int selected() const { return selected_; }
    void select(int index);
    // Selects the component with that id; the application when there is none.
    void select_id(const QString& id);
    QString selected_id() const;
    // A view of the selected component's preferences page; empty for one without.
    lui::PageView show_selected_page() const;

signals:
    void selected_plugin_changed();

private:
    const pluginhost::PluginList& plugins_;
    int selected_ = -1;
};

class PreferencesWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesWindow(PreferencesWindowViewModel& model, QWidget* parent = nullptr);
    // Detaches the shown page first, so that it outlives the window.
    ~PreferencesWindow() override;

    QListWidget& list() const { return *list_; }
    QSplitter& splitter() const { return *splitter_; }
    // The page shown now, or null.
    QWidget* shown_page() const { return shown_.widget(); }

private:
    void show_selected();
    void fit_first_page();
    void detach_page();

    PreferencesWindowViewModel& model_;
    QSplitter* splitter_;
    QListWidget* list_;
    QLabel* icon_;
    QLabel* name_;
    QLabel* subtitle_;
    QScrollArea* scroll_;
    QVBoxLayout* page_area_;
    lui::PageView shown_;
};

// Opens the window modally over parent with the stored geometry, splitter state and last
// component, stores them again when it closes, and then confirms every component's
// preferences (which writes each changed "prefs.xml").
void run_preferences_window(const pluginhost::PluginList& plugins, QSettings& settings,
                            QWidget* parent);

} // namespace luma::widgets
