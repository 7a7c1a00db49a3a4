#pragma once
// The base of the pickers that show a tree and answer with one node: a caption frame, the tree
// filling the window, and Ok and Cancel. A double click on a node is Ok. The picker closes at
// once when nobody is logged in; otherwise LoadTree fills it when it is built.
#include "common/ScreenKit.h"
#include "platform/web/Form.h"

#include <memory>
#include <string>

namespace platform::web {
class Button;
class TreeNode;
class TreeView;
} // namespace platform::web
class Tx60ADODataSet;

class TTreePicker : public platform::web::Form {
public:
    ~TTreePicker() override;

    // The rows behind the tree (named by the picker).
    std::unique_ptr<Tx60ADODataSet> Data;
    kit::CaptionFrame* FormCap = nullptr;
    platform::web::TreeView* Tree = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;

protected:
    TTreePicker(platform::web::Session& session, std::string formName,
                const platform::web::Text& title, std::string treeName, std::string dataName,
                const platform::web::Text& cancelCaption = kit::texts::Cancel);
    // The last step of the picker's constructor: closes when nobody is logged in, else loads.
    void Start();
    // Opens Data and fills Tree; a failure becomes an error box and leaves the tree empty.
    virtual void LoadTree() = 0;
    // The current node changed (also on a double click, before Accept).
    virtual void NodeChanged(platform::web::TreeNode* node) = 0;
    // Ok: reads the answer, then closes with mrOk.
    virtual void Accept() = 0;
    // Puts Data on the row whose keyField holds key; false when there is none.
    bool Locate(const char* keyField, long long key);
};
