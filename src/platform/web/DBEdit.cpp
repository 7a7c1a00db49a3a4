/*
 * Shows one field's value in an edit and writes edited text back to it. load() copies the field's
 * display text in, and applyClientValue writes only when the page's text differs from that display
 * text.
 */
#include "platform/web/DBEdit.h"

#include "platform/db/FieldType.h"
#include "platform/web/DatasetRowSource.h"

#include <boost/json.hpp>

namespace platform::web {

DBEdit::DBEdit(Control* parent, std::string name, EditMode mode)
    : FieldBoundControl(parent, std::move(name), mode)
{
}

std::string DBEdit::fieldText() const
{
    const db::Field* f = field();
    return f ? DatasetRowSource::displayText(f->value()) : std::string();
}

void DBEdit::load()
{
    const db::Field* f = field();
    // String fields cap the edit at the field's size, and setMaxLength re-cleans the current text
    // to that many characters.
    if (f && f->type() == db::FieldType::String)
        setMaxLength(f->size());
    setText(fieldText());
}

void DBEdit::applyClientValue(const boost::json::value& v)
{
    Edit::applyClientValue(v);
    if (text() == fieldText())
        return;
    if (!writable()) {
        load(); // the page was stale: show the field again
        return;
    }
    // For example, clearing a numeric field stores null, while clearing a text field stores an
    // empty string.
    const bool blankIsNull = text().empty() && !db::isTextType(field()->type());
    write(blankIsNull ? db::Variant::null() : db::Variant(text()));
}

} // namespace platform::web
