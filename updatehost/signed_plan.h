// Whether a hand-off holds only what signed manifests offered: each component's manifest, as
// the updater received it, must carry a valid signature by the key named (for the program
// itself, a key this build trusts), and the component's steps must be those of one of its
// entries. Main thread; reads the hand-off folder.
//
// Why again in the host: the host is what downloads and runs; it must not take steps from
// anything but a manifest its maker signed, whatever wrote the hand-off.
#pragma once

#include "updater/plan.h"
#include "updater/signature.h"

namespace luma::updatehost {

// Why plan cannot be carried out, or nothing. folder is the hand-off folder; program_keys the
// keys trusted for the program's own manifest.
QString signed_plan_problem(const updater::Plan& plan, const QString& folder,
                            const QList<updater::PublicKey>& program_keys);

} // namespace luma::updatehost
