#pragma once
// The shown columns of the correspondence list for one folder: the system columns and the
// custom fields, kept per folder in the ini section of the correspondence list (stored by
// field id, shown by name). Every opening shows the folder's stored choice afresh.
#include "archive/ColumnChooser.h"
#include "platform/web/Dialogs.h"

class TTreatmentCustomizeColumns : public TColumnChooser {
public:
    static constexpr const char* kFormName = "TreatmentCustomizeColumns";

    explicit TTreatmentCustomizeColumns(platform::web::Session& session);

    platform::web::GroupBox* pSystemcolumn = nullptr;

    // Shows the stored choice of the folder (its own, its parent's, the bare key's), from the
    // initial states when nothing is stored; what an earlier folder ticked never stays.
    void LoadChoice(int folderId, int parentId) override;

private:
    void writeChoice(const std::string& system, const std::string& custom) override;
};

// Shows the session's chooser for a folder modally and returns at once; callBack receives 1 (OK)
// or 2 (Cancel).
void ShowTreatmentCustomizeColumns(platform::web::DialogCallback callBack, int folderId,
                                   int parentId);
