/*
 * Runs a settings pass over a page's live fields. Every field is told the pass begins, then the
 * build declares the page through a GenerateContext backed by a WidgetPass. Afterwards the
 * undeclared fields are destroyed, the root is laid out and the declared fields are told the pass
 * ended.
 */
#include "surface_p.h"

#include "generate_context.h"
#include "widget_pass.h"

namespace luma::lui {

namespace {

QFormLayout* make_form(QWidget& page)
{
    auto* form = new QFormLayout(&page);
    form->setContentsMargins(0, 0, 0, 0);
    return form;
}

} // namespace

Surface::Impl::Impl(Editing editing)
    : editing(std::move(editing)), page(new QWidget), root(make_form(*page), this->editing)
{
}

Surface::Impl::~Impl()
{
    // page is a QPointer, so if a window has already deleted the page, this deletes null.
    qDeleteAll(fields);
    delete page;
}

void Surface::Impl::adopt(Field* field)
{
    // value gives null when the id is new, and deleting null does nothing.
    delete fields.value(field->id());
    fields.insert(field->id(), field);
    connect(field, &Field::invalidated, this, &Impl::invalidated);
}

Surface::Surface(Editing editing, QObject* parent)
    : PageWidgets(parent), impl_(std::make_unique<Impl>(std::move(editing)))
{
    connect(impl_.get(), &Impl::invalidated, this, &Surface::invalidated);
}

Surface::~Surface() = default;

QWidget* Surface::widget() const { return impl_->page; }

void Surface::run_pass(Declarations& declarations, const QString& prefix,
                       const std::function<void(GenerateContext&)>& build)
{
    Impl& d = *impl_;
    // A field that asks for a rebuild during a pass would otherwise start a second pass inside
    // this one.
    if (d.in_pass)
        return;
    d.in_pass = true;
    for (Field* field : std::as_const(d.fields))
        field->begin_pass();

    WidgetPass widgets(d);
    GenerateContext context(declarations, &widgets, prefix);
    build(context);
    context.finish();

    const QList<Field*>& declared = widgets.declared();
    if (declared.size() != d.fields.size()) {
        for (auto it = d.fields.begin(); it != d.fields.end();) {
            if (!declared.contains(it.value())) {
                delete it.value();
                it = d.fields.erase(it);
            } else {
                ++it;
            }
        }
    }
    d.root.lay_out();
    for (Field* field : declared)
        field->end_pass();
    d.anonymous.resize(widgets.anonymous_used());
    d.in_pass = false;
}

} // namespace luma::lui
