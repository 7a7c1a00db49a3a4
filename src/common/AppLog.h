#pragma once
// The application log (one text file per data folder) and the user log table secLog.
#include <exception>
#include <string>

class Tx11AdoConnection;

// The application log's file name: the session's data folder + "Velmora.LOG".
std::string AppLogFileName();
// Appends text + CR LF to the application log in one write; never raises (a missing folder or
// no session loses the line).
void AppendLogLine(const std::string& text);
// The same into a given data folder (with a trailing "/"); for code without a session.
void AppendLogLineTo(const std::string& dataFolder, const std::string& text);

// The boundary of an object that answers False with its last-error text (the security
// objects): logs e after "where:" with its statement and engine code, and returns the text
// for the user in the session's language (see platform/db/ErrorText.h).
std::string FailureText(const std::string& where, const std::exception& e);

// secLog rows on the session connection (conn is not used). The remark is bound as a
// parameter and cut to the column's 100 characters. Two rows of one user in the same encoded
// time do not collide: the later row takes the next free Log_time. None raises; a row that
// cannot be written leaves a line in the application log.
void WriteSecLog(Tx11AdoConnection* conn, int userId, int opSecurity, int opFolder, int opDoc,
                 const std::string& remark);
void WriteLoginSecLog(Tx11AdoConnection* conn, int userId, int opSecurity,
                      const std::string& remark);
// Op_folder and Op_doc take their defaults; the three trailing arguments are not written.
void WriteTableSecLog(Tx11AdoConnection* conn, int userId, int opSecurity,
                      const std::string& remark, const std::string& = {}, const std::string& = {},
                      const std::string& = {});

// The encoded time of secLog: hour*1000000 + minute*10000 + second*100 + millisecond (the
// millisecond is added, so 100 ms and more run into the seconds).
int SecLogTime(int hour, int minute, int second, int millisecond);
// The remark cut to at most maxChars characters (whole UTF-8 characters).
std::string CutToChars(const std::string& text, std::size_t maxChars);
