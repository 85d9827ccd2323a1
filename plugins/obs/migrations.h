// The retired OBS node kinds and how their nodes become current ones. Main thread.
#pragma once

namespace luma::sdk {
class KindRegistrar;
}

namespace obs {

void register_migrations(luma::sdk::KindRegistrar& kinds);

} // namespace obs
