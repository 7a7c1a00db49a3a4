/*
 * Keeps a check box in step with a bound field. load() shows the field's value as a tick, and a
 * click from the page is written back in the form that the field's type holds.
 */
#include "platform/web/DBCheckBox.h"

#include "platform/db/FieldType.h"

namespace platform::web {

DBCheckBox::DBCheckBox(Control* parent, std::string name, Text caption)
    : FieldBoundControl(parent, std::move(name), std::move(caption))
{
}

bool DBCheckBox::fieldChecked() const
{
    const db::Field* f = field();
    if (!f)
        return false;
    const db::Variant v = f->value();
    try {
        // A null or empty value counts as unchecked before toBool runs, so an empty field never
        // reaches the conversion.
        return !v.isNullOrEmpty() && v.toBool();
    } catch (const std::exception&) {
        return false; // text that is no Boolean shows unchecked
    }
}

void DBCheckBox::load()
{
    setChecked(fieldChecked());
}

void DBCheckBox::applyClientValue(const boost::json::value& v)
{
    CheckBox::applyClientValue(v);
    // Nothing is written when the tick already matches the field.
    if (checked() == fieldChecked())
        return;
    if (!writable()) {
        load();
        return;
    }
    const bool on = checked();
    const db::FieldType t = field()->type();
    // Boolean fields get a bool, numeric fields get 1 or 0, and any other type gets the text True
    // or False.
    if (t == db::FieldType::Boolean)
        write(db::Variant(on));
    else if (db::isNumericType(t))
        write(db::Variant(on ? 1 : 0));
    else
        write(db::Variant(on ? "True" : "False"));
}

} // namespace platform::web
