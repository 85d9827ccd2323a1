/*
 * The view model keeps the selected index into the plugin list, where position 0 is the
 * application's own General component, and PreferencesWindow mirrors it. List rows carry their
 * plugin index under plugin_role, a selection change calls select, and selected_plugin_changed
 * comes back to show_selected, which fills the header and swaps the page view. A page is detached
 * before the next one arrives or the window is destroyed. run_preferences_window ties this to
 * QSettings and saves each plugin's preferences after closing.
 */
#include "preferences_window.h"

#include "texts.h"

#include "lui/page.h"
#include "pluginhost/plugin_list.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace luma::widgets {

namespace {

// A list that asks for no more width than its rows need.
class PluginListWidget : public QListWidget {
public:
    // The width is the minimum width that the constructor sets from the widest row, so the
    // splitter is not asked for more.
    QSize sizeHint() const override { return {minimumWidth(), QListWidget::sizeHint().height()}; }
};

// Rows of the list hold the position of their component in the plugin list.
constexpr int plugin_role = Qt::UserRole;

} // namespace

PreferencesWindowViewModel::PreferencesWindowViewModel(const pluginhost::PluginList& plugins,
                                                       QObject* parent)
    : QObject(parent), plugins_(plugins)
{
}

void PreferencesWindowViewModel::select(int index)
{
    // Also ignores out-of-range indexes and reselecting the same one, so selected_plugin_changed
    // fires only on a real change.
    if (index == selected_ || index < 0 || size_t(index) >= plugins_.plugins().size())
        return;
    selected_ = index;
    emit selected_plugin_changed();
}

void PreferencesWindowViewModel::select_id(const QString& id)
{
    const auto& plugins = plugins_.plugins();
    for (size_t i = 0; i < plugins.size(); ++i) {
        if (plugins[i]->info.id == id) {
            select(int(i));
            return;
        }
    }
    // An unknown or empty id falls back to index 0; on a fresh model that is a change from -1, so
    // it emits.
    select(0);
}

QString PreferencesWindowViewModel::selected_id() const
{
    // -1 means nothing has been selected yet and gives an empty id.
    return selected_ >= 0 ? plugins_.plugins()[size_t(selected_)]->info.id : QString();
}

lui::PageView PreferencesWindowViewModel::show_selected_page() const
{
    // Indexes with selected_ unchecked; the constructor selects 0 when nothing is selected before
    // show_selected calls this.
    const pluginhost::Plugin& plugin = *plugins_.plugins()[size_t(selected_)];
    return plugin.preferences ? lui::show_page(plugin.preferences->surface()) : lui::PageView();
}

PreferencesWindow::PreferencesWindow(PreferencesWindowViewModel& model, QWidget* parent)
    : QDialog(parent), model_(model), splitter_(new QSplitter(Qt::Horizontal, this)),
      list_(new PluginListWidget), icon_(new QLabel), name_(new QLabel), subtitle_(new QLabel)
{
    setWindowTitle(tr_text("PreferencesWindow.Title"));
    list_->setUniformItemSizes(true);
    list_->setStyleSheet(QStringLiteral("QListWidget { margin: 6px; }"));
    const auto& plugins = model.plugins().plugins();
    for (size_t i = 0; i < plugins.size(); ++i) {
        // Position 0 does not get a plugin row. It becomes the General row (data 0) followed by
        // the Plugins heading, so from there on list rows run one ahead of plugin indexes; for
        // example, plugin 1 sits in list row 2.
        if (i == 0) {
            auto* general = new QListWidgetItem(tr_text("PreferencesWindow.General"), list_);
            general->setData(plugin_role, 0);
            auto* header = new QListWidgetItem(tr_text("PreferencesWindow.Plugins"), list_);
            // NoItemFlags makes the heading unselectable, and show_selected skips it by these
            // flags.
            header->setFlags(Qt::NoItemFlags);
            // Not greyed out like a disabled row: it is a heading.
            header->setForeground(QColor(0x55, 0x55, 0x55));
            QFont bold = header->font();
            bold.setBold(true);
            header->setFont(bold);
            continue;
        }
        auto* row = new QListWidgetItem(plugins[i]->info.icon, plugins[i]->info.name, list_);
        row->setData(plugin_role, int(i));
    }

    auto* header = new QFrame;
    header->setStyleSheet(
        QStringLiteral(".QFrame { border-radius: 4px; border: 2px solid #ccc; background: #fff; }"));
    auto* grid = new QGridLayout(header);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 1);
    icon_->setFixedSize(50, 50);
    name_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    subtitle_->setStyleSheet(QStringLiteral("color: #666;"));
    subtitle_->setWordWrap(true);
    grid->addWidget(icon_, 0, 0, 2, 1);
    grid->addWidget(name_, 0, 1);
    grid->addWidget(subtitle_, 1, 1);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(6, 6, 6, 6);
    column->addWidget(header);
    page_area_ = new QVBoxLayout;
    column->addLayout(page_area_);
    column->addStretch();
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Pages scroll down, never sideways: the area is as wide as the page needs.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(content);

    splitter_->addWidget(list_);
    splitter_->addWidget(scroll_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setCollapsible(0, false);
    // At least as wide as the longest plugin name, so no row is cut off ("Stream D…"); the
    // page, not the list, takes the room a narrow page leaves.
    const int list_margins = 2 * 6 + 2 * list_->frameWidth() + 8;
    list_->setMinimumWidth(std::max(120, list_->sizeHintForColumn(0) + list_margins));
    list_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Edits apply as they are made; the window only needs a way out.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->setContentsMargins(8, 0, 8, 8);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_, 1);
    layout->addWidget(buttons);

    // Rows carry the plugin index, so the model is given that index, not the list row.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = list_->selectedItems();
        if (!chosen.isEmpty())
            model_.select(chosen.first()->data(plugin_role).toInt());
    });
    connect(&model, &PreferencesWindowViewModel::selected_plugin_changed, this,
            &PreferencesWindow::show_selected);
    // run_preferences_window has already selected through select_id; this covers a model with no
    // selection, since show_selected needs a valid index.
    if (model.selected() < 0)
        model.select(0);
    // Called directly because a model that already had a selection sends no
    // selected_plugin_changed to show it.
    show_selected();
    fit_first_page();
}

void PreferencesWindow::fit_first_page()
{
    // Large enough for the page shown first (the General page on a first opening) without
    // scrolling, within the screen; a size the user chose is restored over this.
    const QSize page = scroll_->widget()->sizeHint();
    // The width adds the list minimum, the page hint, a vertical scroll bar and 24px of slack. The
    // height adds the page hint, the button box (item 1 of the top layout) and 24px. For example,
    // a 500px-wide page with a 172px list and a 15px bar asks for 711px.
    QSize wanted(list_->minimumWidth() + page.width() + scroll_->verticalScrollBar()->sizeHint().width() + 24,
                 page.height() + layout()->itemAt(1)->sizeHint().height() + 24);
    if (const QScreen* shown_on = screen())
        wanted = wanted.boundedTo(shown_on->availableSize());
    // Never smaller than the General page needs, whichever page opens first.
    resize(wanted.expandedTo(QSize(700, 560)));
}

PreferencesWindow::~PreferencesWindow()
{
    detach_page();
}

void PreferencesWindow::detach_page()
{
    // Removes the page from the layout and unparents it before clearing the view, so destroying
    // the window does not delete a widget the component still holds.
    if (QWidget* page = shown_.widget()) {
        page_area_->removeWidget(page);
        page->hide();
        page->setParent(nullptr);
    }
    shown_ = {};
}

void PreferencesWindow::show_selected()
{
    const int index = model_.selected();
    const pluginhost::Plugin& plugin = *model_.plugins().plugins()[size_t(index)];
    // Matches by plugin_role and skips the heading: its unset data reads as 0 and would otherwise
    // match the General index.
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        if (item->flags() != Qt::NoItemFlags && item->data(plugin_role).toInt() == index)
            list_->setCurrentItem(item);
    }
    icon_->setPixmap(plugin.info.icon.pixmap(50, 50));
    name_->setText(plugin.info.name);
    subtitle_->setText(tr_args("PreferencesWindow.PluginSubtitle.%1.%2",
                               {plugin.info.version.toString(), plugin.info.author}));
    // The old page must leave before the new view is assigned, because detach_page reads shown_.
    detach_page();
    shown_ = model_.show_selected_page();
    if (QWidget* page = shown_.widget()) {
        page_area_->addWidget(page);
        page->show();
    }
    // Gives the scroll area at least the content's minimum width plus a scroll bar, so with
    // horizontal scrolling off, the page is not cut sideways.
    const int page_width = scroll_->widget()->minimumSizeHint().width()
                           + scroll_->verticalScrollBar()->sizeHint().width();
    scroll_->setMinimumWidth(page_width);
}

void run_preferences_window(const pluginhost::PluginList& plugins, QSettings& settings,
                            QWidget* parent)
{
    // The model outlives the inner block, so selected_id can still be read and stored after the
    // window is gone.
    PreferencesWindowViewModel model(plugins);
    model.select_id(settings.value(QStringLiteral("PreferencesWindow/OpenPanel")).toString());
    {
        // Scoped so that the window is destroyed, and its page detached, before the preferences
        // are saved below.
        PreferencesWindow window(model, parent);
        window.restoreGeometry(
            settings.value(QStringLiteral("PreferencesWindow/Geometry")).toByteArray());
        window.splitter().restoreState(
            settings.value(QStringLiteral("PreferencesWindow/State")).toByteArray());
        // Modal; returns once Close rejects or the window is dismissed.
        window.exec();
        settings.setValue(QStringLiteral("PreferencesWindow/Geometry"), window.saveGeometry());
        settings.setValue(QStringLiteral("PreferencesWindow/State"), window.splitter().saveState());
        settings.setValue(QStringLiteral("PreferencesWindow/OpenPanel"), model.selected_id());
    }
    // Every plugin with preferences saves, whether or not its page was opened.
    for (const auto& plugin : plugins.plugins()) {
        if (plugin->preferences)
            plugin->preferences->save();
    }
}

} // namespace luma::widgets
