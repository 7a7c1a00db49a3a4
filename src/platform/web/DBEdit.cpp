#include "platform/web/DBEdit.h"

#include "platform/db/FieldType.h"
#include "platform/web/DatasetRowSource.h"

#include <boost/json.hpp>

namespace platform::web {

DBEdit::DBEdit(Control* parent, std::string name, EditMode mode)
    : Edit(parent, std::move(name), mode)
{
    link_.setHandler([this](db::DatasetNotice n, int field) { onNotice(n, field); });
}

DBEdit::~DBEdit()
{
    link_.setHandler({});
}

void DBEdit::setDataSource(DataSource* source)
{
    link_.setDataSource(source);
}

void DBEdit::setDataField(std::string field)
{
    link_.setFieldName(std::move(field));
}

void DBEdit::setReadOnly(bool r)
{
    ownReadOnly_ = r;
    updateState();
}

void DBEdit::onNotice(db::DatasetNotice notice, int field)
{
    if (notice == db::DatasetNotice::StateChanged)
        updateState();
    else if (link_.concerns(notice, field))
        load();
}

std::string DBEdit::fieldText() const
{
    const db::Field* f = link_.field();
    return f ? DatasetRowSource::displayText(f->value()) : std::string();
}

void DBEdit::load()
{
    const db::Field* f = link_.field();
    if (f && f->type() == db::FieldType::String)
        setMaxLength(f->size());
    setText(fieldText());
}

void DBEdit::updateState()
{
    const bool active = link_.active();
    if (active != wasActive_) {
        wasActive_ = active;
        setEnabled(active);
    }
    Edit::setReadOnly(ownReadOnly_ || !link_.canModify());
}

void DBEdit::applyClientValue(const boost::json::value& v)
{
    Edit::applyClientValue(v);
    if (text() == fieldText())
        return;
    if (ownReadOnly_ || !link_.canModify()) {
        load(); // the page was stale: show the field again
        return;
    }
    try {
        const db::Field* f = link_.field();
        const bool blankIsNull = text().empty() && !db::isTextType(f->type());
        link_.write(blankIsNull ? db::Variant::null() : db::Variant(text()));
    } catch (...) {
        load();
        throw;
    }
    updateState();
}

} // namespace platform::web
