// NodePanel: the right panel of the main window: the selected node's settings page under
// its title. Main thread. Borrows its view model and the page it shows (the node's property
// surface owns it; the panel hands it back unparented when it changes or goes).
#pragma once

#include "panel_frame.h"

namespace luma::widgets {

class NodePanelViewModel;

class NodePanel : public PanelFrame {
    Q_OBJECT
public:
    explicit NodePanel(NodePanelViewModel& model, QWidget* parent = nullptr);
    ~NodePanel() override;

    NodePanelViewModel& model() const { return model_; }

private:
    NodePanelViewModel& model_;
};

} // namespace luma::widgets
