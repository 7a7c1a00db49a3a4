#pragma once
// Store-side compression of document files and their checksum.
#include <cstdint>
#include <string>
#include <vector>

// Compresses source into the block format at dest (an existing dest is replaced). False on
// failure, with the reason in *error when given and in the debug log; no partial dest is left.
bool CompressDocFile(const std::string& source, const std::string& dest,
                     std::string* error = nullptr);
// The same, also giving the source's CRC-32 as CalcFileCrc32 has it, taken while compressing
// (the source is read once). With sync, the result is on disk before it takes dest's name.
bool CompressDocFileCrc(const std::string& source, const std::string& dest, std::int32_t& crc,
                        bool sync = false, std::string* error = nullptr);
// Expands a stored file. False on failure (missing, damaged or truncated file, a block of the
// wrong length, a disk error), with the reason in *error when given; no partial dest is left
// and an existing dest is kept.
bool DecompressDocFile(const std::string& source, const std::string& dest,
                       std::string* error = nullptr);

// Makes the data of every file durable (fdatasync), several at once on the codec's cores, so a
// batch of new files waits for about one journal commit instead of one per file. Throws
// EDocFileError naming the first file that could not be synced.
void SyncFilesTogether(const std::vector<std::string>& files);

// One step of the table-driven CRC-32 (reflected polynomial EDB88320, as zlib).
std::uint32_t Crc32Update(std::uint8_t b, std::uint32_t crc);

// The CRC-32 of the file's bytes as the signed 32-bit value the Doc_CRC column holds (a value
// with the top bit set is negative); 0 for an empty file. The file is opened read-only.
// Throws EFileChecksumError (library/LibUtils.h) when the file cannot be read: a failure is
// never returned as a checksum.
std::int32_t CalcFileCrc32(const std::string& fileName);
