#include "update_manager.h"

#include <QDialog>
#include <QTimer>

namespace luma::widgets {

void UpdateManager::set_state(State state)
{
    if (state == state_)
        return;
    state_ = state;
    if (state == checking_in_background || state == checking_shown)
        failure_.clear();
    emit state_changed();
}

void UpdateManager::check(State checking)
{
    set_state(checking);
    // No component can be updated yet: the check ends on the next pass, as one without any
    // manifest to fetch would.
    QTimer::singleShot(0, this, [this] { set_state(idle); });
}

std::unique_ptr<QDialog> UpdateManager::make_update_window(QWidget*)
{
    return nullptr;
}

void UpdateManager::install_plugin(const QByteArray&)
{
    set_state(idle);
    emit install_plugin_errored();
}

} // namespace luma::widgets
