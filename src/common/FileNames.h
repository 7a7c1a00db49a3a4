#pragma once
// Temporary, cache and stored file names, and file-size texts. Folders are written with "/"
// and end with "/".
#include <string>

// --- Temporary, cache and stored file names -------------------------------------------------

// With withPath: the session's temporary folder (DataFolder + "Temp/", created when missing)
// + 32 digits + ext; without: the 32 digits alone.
void NewTempFileName(const std::string& ext, bool withPath, std::string& name);
// Appends 32 digits and ext to s.
void NewGUIDFileName(const std::string& ext, std::string& s);
// "Temp" + n + ext for the first n whose folder + "Temp" + n + ".Temp" did not exist; that
// ".Temp" file is created empty at once (exclusively), so two sessions never get the same n.
// folder "" means the program folder's "files/Temp/". With withPath the folder is prefixed.
// Throws std::system_error when the folder is unusable.
void NumberedTempFileName(const std::string& ext, const std::string& folder, bool withPath,
                          std::string& name);
// Creates the session's temporary folder when missing and deletes every file in it; never
// raises.
void ClearTempFolder();
// A file name in the current session's cache folder: name, then "." + ext when ext is given.
void CacheFilePath(const std::string& name, const std::string& ext, std::string& path);
// The whole file's bytes; throws std::system_error when it cannot be read.
std::string FileToMemoryStream(const std::string& fileName);
// The stored name of an uploaded file by the file-name settings of the session.
void FormatDocFileName(const std::string& fileName, const std::string& userIdText,
                       std::string& name);
void FileNameDatePart(std::string& s);
void FileNameTimePart(std::string& s);

// --- Sizes ----------------------------------------------------------------------------------

// "2 MB", "1,234 KB", "1 KB" for any size up to 1024 bytes, "0 KB" for nothing.
std::string FileSizeText(double size);
// "12 KB" -> 12, "3 MB" -> 3072; anything else (also "12 kb" or "1,024 KB") -> 0.
double SizeTextToKB(const std::string& s);
