#include "domain/customdata/RowsetXml.h"

#include "library/Tx60MsgHolder.h"
#include "platform/db/Field.h"
#include "platform/report/detail/Xml.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

using platform::db::Dataset;
using platform::db::FieldDef;
using platform::db::FieldType;
using platform::db::Variant;
using platform::db::VariantKind;
using platform::report::detail::escapeXml;
using platform::report::detail::parseXml;
using platform::report::detail::XmlElement;

namespace rowsetxml {

namespace {

constexpr std::array kTypes{FieldType::Unknown,   FieldType::Boolean,  FieldType::SmallInt,
                            FieldType::Integer,   FieldType::LargeInt, FieldType::AutoInc,
                            FieldType::Float,     FieldType::Currency, FieldType::String,
                            FieldType::FixedChar, FieldType::Memo,     FieldType::Blob,
                            FieldType::DateTime,  FieldType::Guid};

FieldType typeNamed(const std::string& name)
{
    for (FieldType t : kTypes)
        if (platform::db::fieldTypeName(t) == name)
            return t;
    throw std::runtime_error("rowset file: unknown field type " + name);
}

std::string valueText(const Variant& v)
{
    switch (v.kind()) {
    case VariantKind::Boolean:
        return v.asBool() ? "1" : "0";
    case VariantKind::Blob: {
        const auto& b = v.asBlob();
        return Base64Encode(std::string(b.begin(), b.end()));
    }
    default:
        return v.toString();
    }
}

Variant valueOf(const std::string& text, FieldType type)
{
    switch (type) {
    case FieldType::Blob: {
        const std::string bytes = Base64Decode(text);
        return Variant(platform::db::Blob(bytes.begin(), bytes.end()));
    }
    case FieldType::Boolean:
        return Variant(text == "1" || text == "true" || text == "True");
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        return Variant(static_cast<std::int64_t>(std::stoll(text)));
    default:
        return Variant(text);
    }
}

const XmlElement* child(const XmlElement& e, std::string_view name)
{
    for (const auto& c : e.children)
        if (c.name == name)
            return &c;
    return nullptr;
}

} // namespace

std::string ToText(const Dataset& ds)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rowset>\n  <fields>\n";
    for (int f = 0; f < ds.fieldCount(); ++f) {
        const auto& d = ds.field(f).def();
        out += "    <field name=\"" + escapeXml(d.name, true) + "\" type=\"" +
               std::string(platform::db::fieldTypeName(d.type)) + "\" size=\"" +
               std::to_string(d.size) + "\"/>\n";
    }
    out += "  </fields>\n  <rows>\n";
    for (int r = 0; r < ds.recordCount(); ++r) {
        out += "    <row>";
        for (int f = 0; f < ds.fieldCount(); ++f) {
            const Variant v = ds.valueAt(r, f);
            if (v.isNullOrEmpty())
                continue;
            out += "<v n=\"" + escapeXml(ds.field(f).name(), true) + "\">" +
                   escapeXml(valueText(v), false) + "</v>";
        }
        out += "</row>\n";
    }
    out += "  </rows>\n</rowset>\n";
    return out;
}

void SaveFile(const Dataset& ds, const std::filesystem::path& file)
{
    const std::string text = ToText(ds);
    const auto part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + part);
    }
    std::filesystem::rename(part, file);
}

void FromText(std::string_view text, Dataset& ds)
{
    const XmlElement root = parseXml(text);
    if (root.name != "rowset")
        throw std::runtime_error("not a rowset file");
    const XmlElement* fields = child(root, "fields");
    if (!fields)
        throw std::runtime_error("rowset file without fields");
    std::vector<FieldDef> defs;
    for (const auto& f : fields->children) {
        const std::string* name = f.attribute("name");
        const std::string* type = f.attribute("type");
        const std::string* size = f.attribute("size");
        if (!name || !type)
            throw std::runtime_error("rowset file: field without name or type");
        defs.push_back({*name, typeNamed(*type), size ? std::atoi(size->c_str()) : 0});
    }
    if (!ds.active()) {
        ds.clearFieldDefs();
        for (const auto& d : defs)
            ds.addFieldDef(d);
        ds.createDataSet();
    }
    const XmlElement* rows = child(root, "rows");
    if (!rows)
        return;
    for (const auto& row : rows->children) {
        ds.append();
        for (const auto& v : row.children) {
            const std::string* n = v.attribute("n");
            if (!n)
                continue;
            FieldType type = FieldType::String;
            for (const auto& d : defs)
                if (d.name == *n)
                    type = d.type;
            if (auto* target = ds.findField(*n))
                target->setValue(valueOf(v.text, type));
        }
        ds.post();
    }
}

void LoadFile(const std::filesystem::path& file, Dataset& ds)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FromText(text, ds);
}

} // namespace rowsetxml
