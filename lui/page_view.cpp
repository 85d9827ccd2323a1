/*
 * Keeps a page's view count: each PageView holding a page stands for one add_view, undone in its
 * destructor, and a move hands that count over rather than adding one.
 */
#include "page_view.h"

#include "surface.h"

namespace luma::lui {

namespace {

std::unique_ptr<PageWidgets> make_surface(const Editing& editing)
{
    return std::make_unique<Surface>(editing);
}

} // namespace

PageView::PageView(Page* page) : page_(page)
{
    if (page_)
        page_->add_view(&make_surface);
}

PageView::PageView(PageView&& other) noexcept : page_(std::exchange(other.page_, nullptr)) {}

PageView& PageView::operator=(PageView&& other) noexcept
{
    if (this != &other) {
        // The page held before is released through a temporary view whose destructor calls
        // remove_view.
        PageView old(std::move(*this));
        page_ = std::exchange(other.page_, nullptr);
    }
    return *this;
}

PageView::~PageView()
{
    // A QPointer to a page already gone reads null, so nothing is called.
    if (page_)
        page_->remove_view();
}

PageView show_page(const engine::PropertySurface& surface)
{
    // A page of another type casts to null, giving an empty view.
    return PageView(dynamic_cast<Page*>(surface.page()));
}

} // namespace luma::lui
