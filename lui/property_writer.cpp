/*
 * Sends each edit to the history as a command, with a finisher that ends the merge run when the
 * history calls back.
 */
#include "property_writer.h"

namespace luma::lui {

// Nulls the shared pointer so that a finisher run later finds no writer.
PropertyWriter::~PropertyWriter() { *self_ = nullptr; }

void PropertyWriter::write(model::PropertyValue value)
{
    if (!editing_.commands || !editing_.make_command)
        return;
    merging_now = merge_allowed;
    std::weak_ptr<PropertyWriter*> self = self_;
    editing_.commands->execute(editing_.make_command(key_, std::move(value)), [self] {
        if (auto writer = self.lock(); writer && *writer)
            (*writer)->end_merge();
    });
}

void PropertyWriter::end_merge()
{
    merging_now = false;
    first_run_done = true;
}

} // namespace luma::lui
