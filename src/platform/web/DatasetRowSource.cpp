/*
 * Lets a grid read a dataset by position. Counts, names and cells come straight from the dataset,
 * and rows are 0-based against its 1-based record numbers. Sorting passes a sort text to the
 * dataset. A missing or closed dataset reads as no rows and no fields.
 */
#include "platform/web/DatasetRowSource.h"

namespace platform::web {

std::string DatasetRowSource::displayText(const db::Variant& v)
{
    switch (v.kind()) {
    case db::VariantKind::Empty:
    case db::VariantKind::Null:
        return {};
    case db::VariantKind::Boolean:
        return v.asBool() ? "True" : "False";
    case db::VariantKind::Blob:
        return "(BLOB)";
    default:
        return v.toString();
    }
}

int DatasetRowSource::rowCount()
{
    return usable() ? ds_->recordCount() : 0;
}

int DatasetRowSource::fieldCount()
{
    return usable() ? ds_->fieldCount() : 0;
}

std::string DatasetRowSource::fieldName(int field)
{
    if (!usable() || field < 0 || field >= ds_->fieldCount())
        return {};
    return ds_->field(field).name();
}

std::string DatasetRowSource::cellText(int row, int field)
{
    if (!usable() || row < 0 || row >= ds_->recordCount() || field < 0 ||
        field >= ds_->fieldCount())
        return {};
    return displayText(ds_->valueAt(row, field));
}

int DatasetRowSource::currentRow()
{
    if (!usable() || ds_->isEmpty())
        return -1;
    // For example, record number 1 is row 0; an empty dataset gives -1.
    return ds_->recNo() - 1;
}

void DatasetRowSource::setCurrentRow(int row)
{
    // While following, or for a row out of range, the dataset's record stays where it is.
    if (following_ || !usable() || row < 0 || row >= ds_->recordCount())
        return;
    ds_->setRecNo(row + 1);
}

bool DatasetRowSource::sortBy(std::string_view field, bool descending)
{
    if (!usable() || !ds_->findField(field))
        return false;
    // For example, sortBy("Name", true) sets "Name DESC"; an unknown field returns false and
    // leaves the sort unchanged.
    ds_->setSort(std::string(field) + (descending ? " DESC" : ""));
    return true;
}

} // namespace platform::web
