#pragma once

#include <QString>

#include <functional>

// The numbered standard messages; unknown numbers give "未知的信息号！".
QString GetMessageText(int number);

// Appends an entry to errorlog.txt in the current directory (GBK, CR LF),
// starting a new file with its header. Failures are ignored: the log must
// never stand in the way of the caller.
void WriteErrorLog(const QString &text);

// Where the log finds the login user's name; the session installs it after
// login. Without one the name is empty.
void SetErrorLogUserName(std::function<QString()> userName);

// The version of a program file as major.minor.release.build. Our programs
// carry the version they were built with (the application version); any
// other file has none and gives "". "-1" when the file cannot be read.
QString GetFileVersionText(const QString &fileName);
QString GetAppVersion();

// " [" + last-write time of the program file as yyyyMMddhh:mm + "]".
QString GetBuildStamp();
QString GetBuildStamp(const QString &programFile);
