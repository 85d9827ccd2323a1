// PageView: what a window holds to show a page; the first view of a page makes its widgets
// (a Surface), the last one to go releases them. Main thread.
#pragma once

#include "page.h"

#include <QPointer>

namespace luma::lui {

// Shows a page while it lives. Move-only. The page's widgets exist while it has a
// view; a view outliving its page shows nothing.
class PageView {
public:
    PageView() = default;
    explicit PageView(Page* page);
    PageView(PageView&& other) noexcept;
    PageView& operator=(PageView&& other) noexcept;
    ~PageView();

    // The page widget, filled by a pass when the first view came; null without a page.
    QWidget* widget() const { return page_ ? page_->widget() : nullptr; }

private:
    QPointer<Page> page_;
};

// A view of surface's page; an empty view when no page is attached.
PageView show_page(const engine::PropertySurface& surface);

} // namespace luma::lui
