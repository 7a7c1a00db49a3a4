#include "archive/CustomColumnBoxes.h"

#include "common/ScreenKit.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Dialogs.h"
#include "session/SessionContext.h"

namespace web = platform::web;

namespace shown {

std::vector<web::CheckBox*> AddCustomFieldBoxes(web::Control* parent)
{
    std::vector<web::CheckBox*> boxes;
    try {
        const auto rows = CurrentSession().Conn.query(
            "Select Field_id, Field_name From CustomFields Order By Field_id");
        for (std::size_t i = 0; i < rows.rowCount(); ++i) {
            const int id = rows.value(i, 0).toInt();
            auto* box = new web::CheckBox(parent, "chkField" + std::to_string(id),
                                          web::Text(Trim(rows.value(i, 1).toString())));
            box->setTag(id);
            box->setWidth(kit::kWholeLine);
            boxes.push_back(box);
        }
    } catch (const std::exception& e) {
        web::showException(e);
    }
    return boxes;
}

std::string TickedTags(const std::vector<web::CheckBox*>& boxes)
{
    std::string list;
    for (web::CheckBox* box : boxes)
        if (box->checked())
            list += (list.empty() ? "" : "|") + std::to_string(box->tag());
    return list;
}

} // namespace shown
