#include "platform/web/FrameRegistry.h"

#include "platform/web/Form.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace platform::web {
namespace {

struct NoCase {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const
    {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return std::tolower((unsigned char)x) < std::tolower((unsigned char)y);
            });
    }
};

std::map<std::string, FrameFactory, NoCase>& registry()
{
    static std::map<std::string, FrameFactory, NoCase> r;
    return r;
}
std::mutex registryMutex;

} // namespace

void registerFrameClass(std::string className, FrameFactory factory)
{
    std::lock_guard lock(registryMutex);
    registry()[std::move(className)] = std::move(factory);
}

bool frameClassRegistered(std::string_view className)
{
    std::lock_guard lock(registryMutex);
    return registry().find(className) != registry().end();
}

Frame* createFrame(std::string_view className, Control* parent, std::string name)
{
    FrameFactory f;
    {
        std::lock_guard lock(registryMutex);
        auto it = registry().find(className);
        if (it == registry().end())
            return nullptr;
        f = it->second;
    }
    return f(parent, std::move(name));
}

} // namespace platform::web
