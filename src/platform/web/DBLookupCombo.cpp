/*
 * Keeps a lookup combo's items and shown key in step with two data sources. listLink_ feeds the
 * item list from the list dataset's key and list fields. link_ gives the bound field, whose value
 * picks the shown item. Any change to the key field, the list field or the list data reloads the
 * items and then the shown key. A choice from the page writes its key back through link_, or
 * restores the shown key when the field cannot take it.
 */
#include "platform/web/DBLookupCombo.h"

#include "platform/web/DataSource.h"
#include "platform/web/DatasetRowSource.h"

namespace platform::web {

DBLookupCombo::DBLookupCombo(Control* parent, std::string name)
    : LookupCombo(parent, std::move(name))
{
    link_.setHandler([this](db::DatasetNotice n, int field) {
        // State changes toggle enabling and reload the value; other notices reload only when they
        // concern the bound field.
        if (n == db::DatasetNotice::StateChanged)
            updateState();
        else if (link_.concerns(n, field))
            loadValue();
    });
    listLink_.setHandler([this](db::DatasetNotice n, int) {
        // Cursor moves in the list dataset leave the items alone, because the list is read by
        // position.
        if (n != db::DatasetNotice::RecordMoved)
            loadList();
    });
}

DBLookupCombo::~DBLookupCombo()
{
    link_.setHandler({});
    listLink_.setHandler({});
}

void DBLookupCombo::setDataSource(DataSource* source)
{
    link_.setDataSource(source);
}

void DBLookupCombo::setDataField(std::string field)
{
    link_.setFieldName(std::move(field));
}

void DBLookupCombo::setListSource(DataSource* source)
{
    listLink_.setDataSource(source);
}

void DBLookupCombo::setKeyField(std::string field)
{
    keyField_ = std::move(field);
    loadList();
}

void DBLookupCombo::setListField(std::string field)
{
    listField_ = std::move(field);
    loadList();
}

std::string DBLookupCombo::fieldKey() const
{
    const db::Field* f = link_.field();
    return f ? DatasetRowSource::displayText(f->value()) : std::string();
}

void DBLookupCombo::loadList()
{
    std::vector<std::pair<std::string, std::string>> items;
    db::Dataset* ds = listLink_.active() ? listLink_.dataset() : nullptr;
    // Both fields must be named and found in the open list dataset; otherwise the combo gets an
    // empty list.
    const db::Field* key = ds && !keyField_.empty() ? ds->findField(keyField_) : nullptr;
    const db::Field* text = ds && !listField_.empty() ? ds->findField(listField_) : nullptr;
    if (key && text) {
        // By position: the list dataset's cursor (and its scroll events) stay untouched.
        const int n = ds->recordCount();
        items.reserve(n);
        for (int row = 0; row < n; ++row)
            items.emplace_back(DatasetRowSource::displayText(ds->valueAt(row, text->index())),
                               DatasetRowSource::displayText(ds->valueAt(row, key->index())));
    }
    setItems(std::move(items));
    loadValue();
}

void DBLookupCombo::loadValue()
{
    setKeyValue(fieldKey());
}

void DBLookupCombo::updateState()
{
    const bool active = link_.active();
    // wasActive_ starts true, so a combo begins enabled; setEnabled runs only when activity
    // actually flips.
    if (active != wasActive_) {
        wasActive_ = active;
        setEnabled(active);
    }
    loadValue();
}

void DBLookupCombo::applyClientValue(const boost::json::value& v)
{
    LookupCombo::applyClientValue(v);
    const std::string key = keyValue();
    // Choosing the item already shown writes nothing.
    if (key == fieldKey())
        return;
    if (!link_.canModify()) {
        loadValue();
        return;
    }
    try {
        // An empty key, meaning no item chosen, stores null.
        link_.write(key.empty() ? db::Variant::null() : db::Variant(key));
    } catch (...) {
        // If the write throws, the combo shows the field's key again before the error propagates.
        loadValue();
        throw;
    }
}

} // namespace platform::web
