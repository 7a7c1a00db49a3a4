#include "common/ProcRegistry.h"

#include "common/AppTexts.h"
#include "platform/base/Text.h"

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

const auto sameIgnoringCase = platform::iequals;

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
