#pragma once
// What the workflow definition screens share: lists held in memory under a grid, the names of
// users and conditions for display, and the opening refusal.
#include "platform/web/Text.h"

#include <string>
#include <vector>

namespace platform::web {
class Control;
class Grid;
class VectorRowSource;
} // namespace platform::web

namespace wflists {

struct Column {
    std::string field;
    platform::web::Text title; // empty: a hidden column
    int width = 0;             // 0: as wide as the title needs
};

// A read-only grid over rows held in memory, saying so while it is empty.
platform::web::Grid* MakeList(platform::web::Control* parent, std::string name,
                              const std::vector<Column>& columns);
platform::web::VectorRowSource& Rows(platform::web::Grid* grid);
// Empties the rows (and the selection); the caller adds rows, then calls grid->refresh().
void ClearRows(platform::web::Grid* grid);
// A cell of a row by field name; "" when there is no such row.
std::string Cell(platform::web::Grid* grid, int row, const std::string& field);
// The integer of the current row's field; 0 when no row is chosen.
int CurrentId(platform::web::Grid* grid, const std::string& field);
// Moves to the row whose field holds id (the first row when none does).
void SelectId(platform::web::Grid* grid, const std::string& field, int id);

// secUsers.User_name of the id; "0" for an id secUsers lacks.
std::string UserName(int userId);
// The names of the listed users, joined for display.
std::string UserNames(const std::string& userIds);

// The text in the session's language.
std::string Say(const platform::web::Text& t);
// A refusal in both languages (a platform::UserError; ends the handler with its box).
[[noreturn]] void Refuse(const platform::web::Text& t);

// Shows the registered frame class in the session's frame host, the host titled caption.
void ShowInFrameHost(const std::string& frameClass, const platform::web::Text& caption);

// The screens' refusal when the "Open" right of the key is missing (ends the handler).
void RequireOpenRight(const std::string& screenKey);

} // namespace wflists
