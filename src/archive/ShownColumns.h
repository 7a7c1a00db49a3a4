#pragma once
// Which columns the document list shows per folder, kept in the application ini, section
// "Shown Columns", which every session shares: "SystemColumns" + folder id holds the chosen
// fixed columns joined by "|", "CustomColumns" + folder id the chosen custom fields by their
// Field_id ("-1": none). A folder without a value of its own reads its parent's, then the
// unnumbered key; folder 0 writes the unnumbered keys.
#include "platform/web/Text.h"

#include <string>
#include <vector>

class Tx11AdoConnection;

namespace shown {

struct FixedColumn {
    const char* stored; // the name kept in the ini
    platform::web::Text caption;
};
// In the order the ini keeps them: User_id, Status_id, Doc_ver, Doc_size, Doc_name, State.
const std::vector<FixedColumn>& FixedColumns();

// The fixed-column list of a folder, with the fallbacks; never empty.
std::string ReadSystemColumns(int folderId, int parentId);
// The custom-column list of a folder, with the fallbacks; "" for none (also for "-1").
std::string ReadCustomColumns(int folderId, int parentId);
// The custom fields of a list, by id, in order, each once: items that are ids of CustomFields,
// and (lists written before fields were kept by id) items that are a field's name.
struct CustomColumn {
    int fieldId;
    std::string name;
};
std::vector<CustomColumn> CustomColumnsOf(Tx11AdoConnection& conn, const std::string& list);
// Writes the choice of a folder (0: the unnumbered keys, the custom list as it is).
void WriteShownColumns(int folderId, const std::string& systemList, const std::string& customList);

// The same storage in another section (the correspondence list keeps its own): the raw lists
// with the same fallbacks ("" when nothing is stored; a custom "-1" reads as ""), the items of
// a list, and the write.
std::string ReadSystemColumnsIn(const char* section, int folderId, int parentId);
std::string ReadCustomColumnsIn(const char* section, int folderId, int parentId);
std::vector<std::string> ListItems(const std::string& list);
void WriteShownColumnsIn(const char* section, int folderId, const std::string& systemList,
                         const std::string& customList);

} // namespace shown
