#pragma once
// What the custom-data setup screens share: a read-only grid of query rows kept as texts,
// the right test behind every write, and small conversions.
#include "common/ScreenKit.h"
#include "platform/db/Connection.h"
#include "platform/web/Grid.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web {
class Control;
class Frame;
class TabSheet;
class VectorRowSource;
} // namespace platform::web
class Tx11AdoConnection;
class TRelationStore;

namespace customdata {

// A grid whose rows are the texts of a query's columns (fields: the query's column names, in
// the order given). Columns not shown keep keys beside the texts.
class RowsGrid {
public:
    RowsGrid(platform::web::Control* parent, std::string name, std::vector<std::string> fields,
             std::vector<platform::web::GridColumn> columns);

    // Replaces the rows; the current row becomes keepRow when it exists, else the first.
    void load(std::vector<std::vector<std::string>> rows, int keepRow = 0);
    int current() const; // -1 when the grid is empty
    int count() const { return static_cast<int>(rows_.size()); }
    std::string cell(int row, std::string_view field) const;
    // The row whose field has value, or -1.
    int find(std::string_view field, const std::string& value) const;
    void select(int row);
    // load, then makes current the row whose field holds keepId (the first when none does).
    void loadAt(std::vector<std::vector<std::string>> rows, std::string_view field, int keepId);
    // As wide as the line, height tall.
    void size(int height);

    platform::web::Grid* grid;

private:
    std::vector<std::string> fields_;
    std::vector<std::vector<std::string>> rows_;
    platform::web::VectorRowSource* source_;
};

// A grid column: field under title, width wide.
platform::web::GridColumn Column(std::string field, platform::web::Text title, int width,
                                 platform::web::ColumnKind kind = platform::web::ColumnKind::Text,
                                 bool visible = true);
// The text in the session's language.
std::string InLanguage(const platform::web::Text& text);
// Each of texts in the session's language: the items of a combo.
std::vector<std::string> TextsInLanguage(std::span<const platform::web::Text> texts);

// Choosing a row of grid and cancel both end adding (adding becomes false) and show the row as
// stored.
void ShowStoredRowOn(RowsGrid& grid, platform::web::Button* cancel, bool& adding,
                     std::function<void()> show);

// The item (in ids: a combo's items' ids) whose id reads id; otherwise when there is none.
int ItemOfId(const std::vector<int>& ids, const std::string& id, int otherwise);

// The value lists as the choices of a combo: "(no list)" with id 0 first, then every list by
// name.
struct ValueListChoices {
    std::vector<int> ids;
    std::vector<std::string> names;
};
ValueListChoices LoadValueListChoices();

// The session connection.
Tx11AdoConnection& Db();
// Rows of a query as texts (NULL as "").
std::vector<std::vector<std::string>> QueryTexts(std::string_view sql,
                                                 const platform::db::Params& params = {});
// The rows of a detail query whose one parameter is master; none while no master is chosen (0).
std::vector<std::vector<std::string>> DetailRows(int master, std::string_view sql);
// A whole number, or 0.
int ToInt(const std::string& text);
std::string TrimText(const std::string& text);

// Refuses (UserError with the refusal for a missing right) when the logged-in user lacks the
// screen right key/action: the server side of every write of the setup screens.
void RequireRight(const std::string& key, const std::string& action = "Open");
// A user error in both languages.
[[noreturn]] void Refuse(const platform::web::Text& text);

// A frame's content under its caption: aligned Client, children flowing, scrolling when a tab
// is smaller than the content.
platform::web::Panel* AddScrollContent(platform::web::Control* parent, std::string name);

// A line of buttons at the reading end, as wide as their captions.
platform::web::Panel* AddButtonLine(platform::web::Control* parent, std::string name);
platform::web::Button* AddLineButton(platform::web::Panel* line, std::string name,
                                     const platform::web::Text& caption);

// Asks before deleting the record called name (ask: the question's first line); on yes runs
// remove with a relation store and the user's id, then shows the store's error when it fails
// or calls done.
void ConfirmDelete(const platform::web::Text& ask, const std::string& name,
                   std::function<bool(TRelationStore&, int user)> remove,
                   std::function<void()> done);
// What mayDelete says; when it says the record is in use, inUse is shown first.
bool MayDelete(const std::function<bool(TRelationStore&)>& mayDelete,
               const platform::web::Text& inUse);
// ConfirmDelete, unless mayDelete says the record is in use: then inUse is shown and nothing
// is asked.
void ConfirmDeleteUnused(std::function<bool(TRelationStore&)> mayDelete,
                         const platform::web::Text& inUse, const platform::web::Text& ask,
                         const std::string& name,
                         std::function<bool(TRelationStore&, int user)> remove,
                         std::function<void()> done);

// Runs a screen's first load; a failure is shown and the screen stays empty (the details are
// logged).
void LoadShowingErrors(const std::function<void()>& load);

// Opens the frame class className in tab when the user may open screenKey, as the tab's whole
// content; null when the user may not.
platform::web::Frame* OpenInTab(platform::web::TabSheet* tab, const char* screenKey,
                                const char* className, std::string name);
void SetTabCaption(platform::web::TabSheet* tab, const kit::CaptionFrame& caption);

// Opens the setup frame F in tab (OpenInTab) under the caption of its FormCap.
template <class F>
void HostInTab(platform::web::TabSheet* tab, std::string name)
{
    if (auto* f = static_cast<F*>(OpenInTab(tab, F::kScreenKey, F::kClassName, std::move(name))))
        SetTabCaption(tab, *f->FormCap);
}

} // namespace customdata
