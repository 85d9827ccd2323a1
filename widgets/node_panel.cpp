/*
 * Shows the view model's title and settings page in a PanelFrame, and replaces either one whenever
 * the model signals that it changed.
 */
#include "node_panel.h"

#include "node_panel_view_model.h"

namespace luma::widgets {

NodePanel::NodePanel(NodePanelViewModel& model, QWidget* parent)
    : PanelFrame(parent), model_(model)
{
    setObjectName(QStringLiteral("NodePanel"));
    connect(&model, &NodePanelViewModel::title_changed, this, [this] { set_title(model_.title()); });
    connect(&model, &NodePanelViewModel::config_panel_changed, this,
            [this] { set_content(model_.config_panel()); });
    set_title(model.title());
    set_content(model.config_panel());
}

NodePanel::~NodePanel()
{
    // Hands the borrowed page back unparented, so deleting the panel does not delete the page that
    // the view model still holds.
    set_content(nullptr);
}

} // namespace luma::widgets
