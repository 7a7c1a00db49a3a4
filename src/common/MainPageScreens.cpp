#include "common/MainPageScreens.h"

#include <map>
#include <mutex>

namespace {

std::mutex screensMutex;
std::map<std::string, TMainPageScreen>& screens()
{
    static std::map<std::string, TMainPageScreen> m;
    return m;
}

} // namespace

void RegisterMainPageScreen(const std::string& procName, std::function<void()> show,
                            const std::string& screenKey)
{
    std::lock_guard lock(screensMutex);
    screens()[procName] = TMainPageScreen{std::move(show), screenKey};
}

void ClearMainPageScreens()
{
    std::lock_guard lock(screensMutex);
    screens().clear();
}

const TMainPageScreen* FindMainPageScreen(const std::string& procName)
{
    std::lock_guard lock(screensMutex);
    const auto it = screens().find(procName);
    return it == screens().end() ? nullptr : &it->second;
}
