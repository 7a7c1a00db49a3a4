#include "archive/ShownColumns.h"

#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"

#include <set>

namespace shown {

namespace {

constexpr const char* kSection = "Shown Columns";

std::string read(const char* section, const std::string& key, int folderId, int parentId,
                 const char* def)
{
    std::string v = Trim(ReadIniValue(section, key + std::to_string(folderId), ""));
    if (v.empty())
        v = Trim(ReadIniValue(section, key + std::to_string(parentId), ""));
    if (v.empty())
        v = Trim(ReadIniValue(section, key, def));
    return v;
}

std::string read(const std::string& key, int folderId, int parentId, const char* def)
{
    return read(kSection, key, folderId, parentId, def);
}

std::vector<std::string> items(const std::string& list)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos <= list.size()) {
        const auto bar = list.find('|', pos);
        std::string piece =
            Trim(list.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
        if (!piece.empty())
            out.push_back(piece);
        if (bar == std::string::npos)
            break;
        pos = bar + 1;
    }
    return out;
}

} // namespace

const std::vector<FixedColumn>& FixedColumns()
{
    static const std::vector<FixedColumn> columns = {
        {"User_id", {"المستخدم", "User"}},    {"Status_id", {"الحالة", "Status"}},
        {"Doc_ver", {"الاصدار", "Version"}},  {"Doc_size", {"الحجم", "Size"}},
        {"Doc_name", {"اسم الملف", "File Name"}}, {"State", {"الوضع الحالى", "State"}},
    };
    return columns;
}

std::string ReadSystemColumns(int folderId, int parentId)
{
    std::string v = read("SystemColumns", folderId, parentId, "Doc_name");
    return v.empty() ? "User_id|Status_id|Doc_ver|Doc_size|Doc_name|State" : v;
}

std::string ReadCustomColumns(int folderId, int parentId)
{
    const std::string v = read("CustomColumns", folderId, parentId, "");
    return v == "-1" ? std::string() : v;
}

std::vector<CustomColumn> CustomColumnsOf(Tx11AdoConnection& conn, const std::string& list)
{
    std::vector<CustomColumn> out;
    const auto wanted = items(list);
    if (wanted.empty())
        return out;
    const auto rows = conn.query("Select Field_id, Field_name From CustomFields");
    std::set<int> taken;
    for (const std::string& item : wanted)
        for (std::size_t i = 0; i < rows.rowCount(); ++i) {
            const int id = rows.value(i, 0).toInt();
            const std::string name = Trim(rows.value(i, 1).toString());
            if ((item == std::to_string(id) || SameTrimmedText(item, name)) && taken.insert(id).second) {
                out.push_back({id, name});
                break;
            }
        }
    return out;
}

void WriteShownColumns(int folderId, const std::string& systemList, const std::string& customList)
{
    WriteShownColumnsIn(kSection, folderId, systemList, customList);
}

std::string ReadSystemColumnsIn(const char* section, int folderId, int parentId)
{
    return read(section, "SystemColumns", folderId, parentId, "");
}

std::string ReadCustomColumnsIn(const char* section, int folderId, int parentId)
{
    const std::string v = read(section, "CustomColumns", folderId, parentId, "");
    return v == "-1" ? std::string() : v;
}

std::vector<std::string> ListItems(const std::string& list)
{
    return items(list);
}

void WriteShownColumnsIn(const char* section, int folderId, const std::string& systemList,
                         const std::string& customList)
{
    if (folderId == 0) {
        WriteIniValue(section, "SystemColumns", systemList);
        WriteIniValue(section, "CustomColumns", customList);
        return;
    }
    WriteIniValue(section, "SystemColumns" + std::to_string(folderId), systemList);
    WriteIniValue(section, "CustomColumns" + std::to_string(folderId),
                  customList.empty() ? std::string("-1") : customList);
}

} // namespace shown
