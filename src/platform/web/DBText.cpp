/*
 * Shows one bound field's display text as a label caption, updating it on each notice that
 * concerns that field; state changes alone leave the caption as it is.
 */
#include "platform/web/DBText.h"

#include "platform/web/DatasetRowSource.h"

namespace platform::web {

DBText::DBText(Control* parent, std::string name) : Label(parent, std::move(name))
{
    link_.setHandler([this](db::DatasetNotice n, int field) {
        if (n == db::DatasetNotice::StateChanged || !link_.concerns(n, field))
            return;
        const db::Field* f = link_.field();
        // With no field (unbound, closed dataset or unknown name), the caption becomes empty.
        setCaption(Text(f ? DatasetRowSource::displayText(f->value()) : std::string()));
    });
}

DBText::~DBText()
{
    link_.setHandler({});
}

void DBText::setDataSource(DataSource* source)
{
    link_.setDataSource(source);
}

void DBText::setDataField(std::string field)
{
    link_.setFieldName(std::move(field));
}

} // namespace platform::web
