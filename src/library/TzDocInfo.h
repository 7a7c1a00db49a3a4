/*
 * A plain record of a document's fields with zero and empty defaults; it has no behaviour of its
 * own.
 */
#pragma once
// A stored document's descriptor.
#include <string>

struct TzDocInfo {
    int Doc_id = 0;
    int Doc_type = 0;
    std::string Doc_Arch_name;
    std::string Doc_Name;
    int Folder_id = 0;
    int Class_id = 0;
    std::string Remarks;
    int Shortcut = 0;
    int Link_id = 0;
    int Status_id = 0;
    // Kept as a plain int, so comparing two values orders them by date.
    int Status_date = 0; // integer date yyyymmdd
    std::string Doc_path;
    int Locked = 0;
    int User_id = 0;
};
