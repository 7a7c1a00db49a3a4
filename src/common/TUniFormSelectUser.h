#pragma once
// The user list picker: every row of secUsers (groups and users alike) in a grid. Its answer
// is SelectedUserId and SelectedUserName (0 and empty when there was no current row).
#include "library/Tx60MsgHolder.h"
#include "common/GridPicker.h"

#include <functional>
#include <memory>
#include <string>


class TUniFormSelectUser : public TGridPicker {
public:
    static constexpr const char* kFormName = "UniFormSelectUser";

    // Loads the list; closes itself at once when nobody is logged in or there is no row.
    explicit TUniFormSelectUser(platform::web::Session& session);
    ~TUniFormSelectUser() override;

    Tx60ADODataSet* db_;
    Tx60MsgHolder Msg1; // item 1: the list's SQL
    Tx60MsgHolder Fx;   // 1 no records, 2 find, 3 name
    platform::web::Grid* G;

    int SelectedUserId = 0;
    std::string SelectedUserName;

    void FormCreate();
    void btnOkClick() { Accept(); }

protected:
    void Accept() override;
};

using TUniFormSelectUserCallback = std::function<void(TUniFormSelectUser& form, int modalResult)>;

// Open the session's user list picker and return at once; callBack gets the form and the
// modal result (1 OK, 2 Cancel). The arguments carry nothing back; the report variant clears
// userName.
void ShowUniFormSelectUser(TUniFormSelectUserCallback callBack, int& userID, std::string& userName);
void ShowUniFormSelectUserForReport(TUniFormSelectUserCallback callBack, int& userID,
                                    std::string& userName);
