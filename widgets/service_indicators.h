// ServiceIndicators: the status bar's row of service indicators, one per service a plugin
// reported (pluginhost::ServiceStates): an icon and "name: word", the reason as tooltip.
// Main thread. Owned by the status bar.
// Signal: preferences_requested(plugin_id) when the user clicked an indicator.
#pragma once

#include <QWidget>

class QHBoxLayout;

namespace luma::widgets {

class ServiceIndicators : public QWidget {
    Q_OBJECT
public:
    explicit ServiceIndicators(QWidget* parent = nullptr);

signals:
    void preferences_requested(const QString& plugin_id);

private:
    void rebuild();

    QHBoxLayout* row_;
};

} // namespace luma::widgets
