/*
 * Shows one auto-raised tool button per service listed by the plugin host's shared ServiceStates,
 * each with a coloured dot and a translated "name and state" text. The whole row is rebuilt from
 * scratch whenever ServiceStates emits changed. Clicking a button emits preferences_requested with
 * that service's plugin id. The row hides itself when there are no services.
 */
#include "service_indicators.h"

#include "texts.h"

#include "pluginhost/service_states.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace luma::widgets {

namespace {

using pluginhost::ServiceStates;

const char* word_key(ServiceStates::State state)
{
    switch (state) {
    case ServiceStates::connected: return "Service.Connected";
    case ServiceStates::connecting: return "Service.Connecting";
    case ServiceStates::not_set_up: return "Service.NotSetUp";
    // Failed and any other state share the failed wording.
    default: return "Service.Failed";
    }
}

// A dot in the state's colour: green, amber, grey, red.
QIcon state_icon(ServiceStates::State state)
{
    // Red is the default, so every state not named below draws red.
    QColor colour(0xd3, 0x2f, 0x2f);
    if (state == ServiceStates::connected)
        colour = QColor(0x2e, 0x9d, 0x46);
    else if (state == ServiceStates::connecting)
        colour = QColor(0xe0, 0xa1, 0x00);
    else if (state == ServiceStates::not_set_up)
        colour = QColor(0x9e, 0x9e, 0x9e);
    // A 12-pixel transparent square with a 10-pixel circle inset by 1 pixel, leaving an
    // antialiased edge inside the pixmap.
    QPixmap dot(12, 12);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(1, 1, 10, 10));
    return QIcon(dot);
}

} // namespace

ServiceIndicators::ServiceIndicators(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("ServiceIndicators"));
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(2);
    connect(&ServiceStates::instance(), &ServiceStates::changed, this, &ServiceIndicators::rebuild);
    rebuild();
}

void ServiceIndicators::rebuild()
{
    // Later, not now: the click being handled may be the one that led here.
    while (QLayoutItem* item = row_->takeAt(0)) {
        // Hidden now so old buttons vanish at once, though deletion waits for the event loop.
        item->widget()->hide();
        item->widget()->deleteLater();
        // Deletes only the layout item, not its widget.
        delete item;
    }
    for (const ServiceStates::Service& service : ServiceStates::instance().services()) {
        auto* indicator = new QToolButton(this);
        indicator->setAutoRaise(true);
        indicator->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        indicator->setIcon(state_icon(service.state));
        // Two arguments fill the key in order: the service name, then its translated state word.
        indicator->setText(tr_args("Service.Indicator.%1.%2", {service.name, tr_text(word_key(service.state))}));
        indicator->setToolTip(service.reason.isEmpty() ? tr_text("Service.OpenPreferences") : service.reason);
        connect(indicator, &QToolButton::clicked, this,
                [this, id = service.plugin_id] { emit preferences_requested(id); });
        row_->addWidget(indicator);
    }
    // An empty row hides the widget.
    setVisible(row_->count() > 0);
}

} // namespace luma::widgets
