#include "correspondence/RecordListCells.h"

#include "common/AppTexts.h"
#include "common/ReportLoading.h"
#include "common/TDataFrTools.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"

namespace reclist {

std::string dateText(int d)
{
    if (d <= 0)
        return {};
    const std::string s = std::to_string(d);
    return s.size() == 8 ? s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) : s;
}

void PrintList(const std::string& report, const std::string& title,
               platform::report::MemoryRowSource& data)
{
    platform::report::Report rep;
    if (!LoadReport(rep, ChooseText("", "e") + report, IniPrinterIndex()))
        return;
    rep.setVariable("RepTitle", title);
    data.first();
    rep.addDataset(data);
    rep.prepare();
    DataFrTools().MyFrxShow(rep);
}

} // namespace reclist
