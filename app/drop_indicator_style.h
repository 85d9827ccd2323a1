// The application style: the platform style, except that an item view's drop indicator is a
// line across the whole view, so a drop between rows of a tree reads as "insert here".
#pragma once

#include <QProxyStyle>

namespace luma::app {

class DropIndicatorStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace luma::app
