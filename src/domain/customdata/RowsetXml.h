#pragma once
// The rowset file: rows of a dataset with their field layout, as UTF-8 XML.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <rowset>
//     <fields>
//       <field name="Field_id" type="Integer" size="0"/>
//       <field name="Field_name" type="String" size="32"/>
//     </fields>
//     <rows>
//       <row><v n="Field_id">1</v><v n="Field_name">الاسم</v></row>
//     </rows>
//   </rowset>
//
// Field types are the names of platform::db::FieldType ("String", "Integer", "Boolean",
// "Blob", ...). A value is the element text: Booleans "1"/"0", Blobs in Base64, everything
// else as its text. A field with no <v> in a row is null. Designer rows, schema rows and data
// files all use this one format.
#include "platform/db/Dataset.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace rowsetxml {

std::string ToText(const platform::db::Dataset& ds);
// Written to "<file>.part" first, then renamed over file.
void SaveFile(const platform::db::Dataset& ds, const std::filesystem::path& file);

// Loads the rows into ds. An inactive ds is first given the file's fields and opened empty;
// an active one keeps its fields and takes the values of the fields it has (by name, ignoring
// case). std::runtime_error on a malformed file.
void FromText(std::string_view text, platform::db::Dataset& ds);
void LoadFile(const std::filesystem::path& file, platform::db::Dataset& ds);

} // namespace rowsetxml
