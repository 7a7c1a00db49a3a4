#include "support/TestEnv.h"

#include <atomic>
#include <cstdlib>
#include <random>
#include <unistd.h>

namespace testenv {

std::string pgConninfo()
{
    const char* v = std::getenv("QM_TEST_PG");
    return v ? std::string(v) : std::string();
}

std::string uniqueName(const std::string& prefix)
{
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device{}() & 0xffffu;
    return prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(salt) + "_" +
           std::to_string(counter++);
}

TempDir::TempDir(const std::string& tag)
{
    path_ = std::filesystem::temp_directory_path() / uniqueName(tag);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace testenv
