// ServiceStates: the outside services of every plugin as the plugins last reported them
// (luma_plugin_set_service_state), for the status bar's indicators. Main thread; one per
// process.
// Signal: changed after every report that changed what is shown, and after a plugin's
// services were forgotten.
#pragma once

#include <QObject>
#include <QString>

#include <vector>

namespace luma::pluginhost {

class ServiceStates : public QObject {
    Q_OBJECT
public:
    // The words of luma.h's LUMA_SERVICE_* values.
    enum State { hidden = 0, not_set_up = 1, connecting = 2, connected = 3, failed = 4 };
    struct Service {
        QString plugin_id;
        QByteArray id;
        QString name;
        State state = hidden;
        QString reason;
        bool operator==(const Service&) const = default;
    };

    static ServiceStates& instance();

    // The shown services in the order they were first reported.
    const std::vector<Service>& services() const { return services_; }
    // Records a report; a hidden service leaves the list.
    void report(Service service);
    // Drops every service of a plugin that goes.
    void forget(const QString& plugin_id);

signals:
    void changed();

private:
    std::vector<Service> services_;
};

} // namespace luma::pluginhost
