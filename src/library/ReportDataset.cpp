#include "library/ReportDataset.h"

namespace db = platform::db;
namespace report = platform::report;

ReportDataset::ReportDataset(std::string name, db::Dataset& dataset)
    : name_(std::move(name)), ds_(dataset)
{
}

std::vector<std::string> ReportDataset::fieldNames() const
{
    std::vector<std::string> names;
    if (!ds_.active())
        return names;
    for (int i = 0; i < ds_.fieldCount(); ++i)
        names.push_back(ds_.field(i).name());
    return names;
}

int ReportDataset::rows() const
{
    if (!ds_.active() || ds_.isEmpty())
        return 0;
    return currentOnly_ ? 1 : ds_.recordCount();
}

int ReportDataset::position() const
{
    return currentOnly_ ? ds_.recNo() - 1 : row_;
}

void ReportDataset::first()
{
    row_ = 0;
}

void ReportDataset::next()
{
    if (row_ < rows())
        ++row_;
}

bool ReportDataset::eof() const
{
    return row_ >= rows();
}

int ReportDataset::fieldIndex(std::string_view field) const
{
    if (!ds_.active())
        return -1;
    const db::Field* f = ds_.findField(field);
    return f ? f->index() : -1;
}

report::Value ReportDataset::value(int index) const
{
    if (eof() || index < 0 || index >= ds_.fieldCount())
        return report::Value::null();
    return toReportValue(ds_.valueAt(position(), index));
}

report::Value ReportDataset::toReportValue(const db::Variant& v)
{
    switch (v.kind()) {
    case db::VariantKind::Empty:
    case db::VariantKind::Null:
        return report::Value::null();
    case db::VariantKind::Integer:
        return report::Value::ofNumber(static_cast<double>(v.asInt64()));
    case db::VariantKind::Float:
        return report::Value::ofNumber(v.asDouble());
    case db::VariantKind::Currency:
        return report::Value::ofNumber(v.asCurrency().toDouble());
    case db::VariantKind::Boolean:
        return report::Value::ofText(v.asBool() ? "True" : "False");
    case db::VariantKind::Blob: {
        const db::Blob& b = v.asBlob();
        return report::Value::ofBlob(std::string(b.begin(), b.end()));
    }
    case db::VariantKind::Text:
        return report::Value::ofText(v.asText());
    }
    return report::Value::null();
}
