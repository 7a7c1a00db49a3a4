#pragma once
// The shown columns of the document list for one folder: the fixed columns and the custom
// fields, kept per folder (archive/ShownColumns.h). Closes with Ok after writing the choice.
#include "archive/ColumnChooser.h"

#include <functional>

class TCustomizeColumns : public TColumnChooser {
public:
    static constexpr const char* kFormName = "CustomizeColumns";

    explicit TCustomizeColumns(platform::web::Session& session);

    platform::web::GroupBox* pnlSystem = nullptr;

    // Ticks what is stored for the folder (ticks are only added).
    void LoadChoice(int folderId, int parentId) override;

private:
    void writeChoice(const std::string& system, const std::string& custom) override;
};

using TCustomizeColumnsCallback = std::function<void(TCustomizeColumns& form, int modalResult)>;

// Shows the session's dialog for a folder modally and returns at once.
void ShowCustomizeColumns(TCustomizeColumnsCallback callBack, int folderId, int parentId);
