#pragma once
// What the workflow definition screens share: lists held in memory under a grid, the names of
// users and conditions for display, and the opening refusal.
#include "platform/web/Text.h"

#include <string>
#include <vector>

namespace platform::web {
class Button;
class ComboBox;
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

// MakeList as wide as the line, height tall.
platform::web::Grid* MakeLineList(platform::web::Control* parent, std::string name,
                                  const std::vector<Column>& columns, int height);
// After the rows changed: shows them with the first row current.
void ShowFromFirst(platform::web::Grid* grid);

// Two buttons on a line of their own under a list (the add and remove of its rows).
struct ButtonPair {
    platform::web::Button* first;
    platform::web::Button* second;
};
ButtonPair AddButtonPair(platform::web::Control* parent, std::string lineName,
                         std::string firstName, const platform::web::Text& firstCaption,
                         std::string secondName, const platform::web::Text& secondCaption);

// Fills combo with the custom fields' names (by name); returns their ids in the same order.
std::vector<int> FillCustomFields(platform::web::ComboBox* combo);

// A list of users (fields User_id, User_name).
platform::web::Grid* MakeUserList(platform::web::Control* parent, std::string name, int height);
// Replaces the rows by the listed users with their names.
void FillUsers(platform::web::Grid* grid, const std::string& userIds);
// The users' ids, comma separated.
std::string ListedUserIds(platform::web::Grid* grid);
// Adds the user as the current row; refuses with alreadyListed when the list holds them.
void AddUser(platform::web::Grid* grid, int id, const std::string& name,
             const platform::web::Text& alreadyListed);
// Drops the user's row; the others stay as shown.
void RemoveUser(platform::web::Grid* grid, const std::string& id);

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
