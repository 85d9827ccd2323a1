// The name of a new rack: the first numbered name that no rack of the project carries.
#pragma once

#include <QString>

#include <functional>

namespace luma::model {

class Project;

// numbered_name(n) gives the candidate for n = 1, 2, 3, … (the translated "NewRackName.%1").
// Names compare exactly, case included.
QString new_rack_name(const Project& project, const std::function<QString(int)>& numbered_name);

} // namespace luma::model
