#include "platform/web/DBCheckBox.h"

#include "platform/db/FieldType.h"

namespace platform::web {

DBCheckBox::DBCheckBox(Control* parent, std::string name, Text caption)
    : CheckBox(parent, std::move(name), std::move(caption))
{
    link_.setHandler([this](db::DatasetNotice n, int field) {
        if (n == db::DatasetNotice::StateChanged)
            updateState();
        else if (link_.concerns(n, field))
            load();
    });
}

DBCheckBox::~DBCheckBox()
{
    link_.setHandler({});
}

void DBCheckBox::setDataSource(DataSource* source)
{
    link_.setDataSource(source);
}

void DBCheckBox::setDataField(std::string field)
{
    link_.setFieldName(std::move(field));
}

void DBCheckBox::setReadOnly(bool r)
{
    ownReadOnly_ = r;
    updateState();
}

bool DBCheckBox::fieldChecked() const
{
    const db::Field* f = link_.field();
    if (!f)
        return false;
    const db::Variant v = f->value();
    try {
        return !v.isNullOrEmpty() && v.toBool();
    } catch (const std::exception&) {
        return false; // text that is no Boolean shows unchecked
    }
}

void DBCheckBox::load()
{
    setChecked(fieldChecked());
}

void DBCheckBox::updateState()
{
    const bool active = link_.active();
    if (active != wasActive_) {
        wasActive_ = active;
        setEnabled(active);
    }
    CheckBox::setReadOnly(ownReadOnly_ || !link_.canModify());
}

void DBCheckBox::applyClientValue(const boost::json::value& v)
{
    CheckBox::applyClientValue(v);
    if (checked() == fieldChecked())
        return;
    if (ownReadOnly_ || !link_.canModify()) {
        load();
        return;
    }
    const bool on = checked();
    try {
        const db::FieldType t = link_.field()->type();
        if (t == db::FieldType::Boolean)
            link_.write(db::Variant(on));
        else if (db::isNumericType(t))
            link_.write(db::Variant(on ? 1 : 0));
        else
            link_.write(db::Variant(on ? "True" : "False"));
    } catch (...) {
        load();
        throw;
    }
    updateState();
}

} // namespace platform::web
