// The numbered names a new rack is given ("Rack 1", "Rack 2", …), in the application's
// language. Main thread.
#pragma once

#include <QString>

namespace luma::base {

// The translation of "NewRackName.%1" with n; what new_rack_name() tries for n = 1, 2, ….
QString numbered_rack_name(int n);

} // namespace luma::base
