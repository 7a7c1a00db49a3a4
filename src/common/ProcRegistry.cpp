#include "common/ProcRegistry.h"

#include "common/AppTexts.h"

#include <algorithm>
#include <cctype>

namespace {

std::vector<ProcListItemRec>& registry()
{
    // The system's procedures in their order; each owning module binds its procedure.
    static std::vector<ProcListItemRec> list{
        {"ObjecTEdit", {}}, {"MailSenderMan", {}},         {"WorkFlowEdit", {}},
        {"StateEdit", {}},  {"ShowGeneralTableForms", {}}, {"OpenGeneralSettings", {}},
    };
    return list;
}

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void RegisterProc(const std::string& name, std::function<void()> proc)
{
    auto& list = registry();
    for (auto& item : list)
        if (item.Proc_Name == name && !item.Proc_Ptr) {
            item.Proc_Ptr = std::move(proc);
            return;
        }
    list.push_back({name, std::move(proc)});
}

const std::vector<ProcListItemRec>& ProcList()
{
    return registry();
}

void CallProc(const std::string& name)
{
    for (const auto& item : registry())
        if (sameIgnoringCase(item.Proc_Name, name)) {
            if (!item.Proc_Ptr)
                break;
            item.Proc_Ptr();
            return;
        }
    ShowErrorMsg(nullptr, "The specified procedure [" + name + "] not registered.");
}
