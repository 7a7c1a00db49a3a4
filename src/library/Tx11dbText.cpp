/*
 * Shows one dataset field through a custom label. The constructor runs readingOrderChanged once,
 * so the field link starts on the field of the current reading order. Each link notice, field-name
 * change or reading-order change then copies the field's display text into the caption.
 */
#include "library/Tx11dbText.h"

#include "platform/web/DatasetRowSource.h"

Tx11dbText::Tx11dbText(platform::web::Control* parent, std::string name)
    : Tx11CustomLabel(parent, std::move(name))
{
    SetShowAccelChar(false);
    link_.setHandler([this](platform::db::DatasetNotice n, int field) {
        // Plain state changes are skipped; other notices refresh the caption only when the link
        // says they concern its field.
        if (n != platform::db::DatasetNotice::StateChanged && link_.concerns(n, field))
            show();
    });
    readingOrderChanged();
}

Tx11dbText::~Tx11dbText()
{
    link_.setHandler({});
}

void Tx11dbText::SetDataSource(platform::web::DataSource* source)
{
    link_.setDataSource(source);
}

void Tx11dbText::_DataField_a(std::string v)
{
    fieldA_ = std::move(v);
    readingOrderChanged();
}

void Tx11dbText::_DataField_e(std::string v)
{
    fieldE_ = std::move(v);
    readingOrderChanged();
}

std::string Tx11dbText::GetLabelText() const
{
    const platform::db::Field* f = link_.field();
    return f ? platform::web::DatasetRowSource::displayText(f->value()) : std::string();
}

void Tx11dbText::readingOrderChanged()
{
    Tx11CustomLabel::readingOrderChanged();
    // A right-to-left order picks _DataField_a, otherwise _DataField_e; the caption is re-read at
    // once for the new field.
    link_.setFieldName(rightToLeft() ? fieldA_ : fieldE_);
    show();
}

void Tx11dbText::show()
{
    setCaption(platform::web::Text(GetLabelText()));
}
