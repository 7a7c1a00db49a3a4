#pragma once
// Where the source tree lies: the default web root and the test data are found from it.
#include <filesystem>

namespace platform {

std::filesystem::path sourceTreePath();

} // namespace platform
