/*
 * Keeps the text error log, supplies the numbered message texts and reports a program file's
 * version and build time. Writing an entry loads the whole log as lines, adds the new ones in
 * memory and replaces the file in a single step, so a write that breaks off halfway leaves the old
 * log in place. The login user's name arrives through an installed callback, which keeps the log
 * free of any dependency on the session.
 */
#include "UErrorLog.h"

#include "b_Global.h"
#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <optional>

namespace {

const QString kLogFile = QStringLiteral("errorlog.txt");

// Held inside a function so that it is constructed on first use, whatever the order in which other
// static objects start up. Until a source is installed the function is empty and must be tested
// before it is called.
std::function<QString()> &userNameSource()
{
    static std::function<QString()> source;
    return source;
}

// The date follows the system's regional short format and the time is fixed to 24 hours, so the
// date part can differ between machines.
QString logTimestamp(const QDateTime &when)
{
    const QLocale locale = QLocale::system();
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
         + when.time().toString(QStringLiteral("HH:mm:ss"));
}

// Any line break (CR LF, lone CR, lone LF) splits a line.
QStringList splitLines(const QString &text)
{
    // CR LF has to come first: with the lone CR ahead of it, "a\r\nb" would split into three parts
    // instead of two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

// The file as a list of lines: empty when it does not exist, nullopt when it
// exists but cannot be read (rewriting it would lose it).
std::optional<QStringList> loadLog()
{
    QFile file(kLogFile);
    if (!file.exists())
        return QStringList();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file splits into one empty string, which is dropped below, so it counts as a new
    // log. "a\r\n\r\n" gives "a", "", "" and loses just the last, keeping the blank line between
    // entries.
    QStringList lines = splitLines(fromGbk(file.readAll()));
    // The last line break ends the last line rather than starting a new one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool saveLog(const QStringList &lines)
{
    if (QFileInfo::exists(kLogFile) && !QFileInfo(kLogFile).isWritable())
        return false;
    QSaveFile file(kLogFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The log may quote data and SQL: its owner's only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    // The result needs no check here: QSaveFile remembers a write error, and commit() then returns
    // false and leaves the existing file alone.
    file.write(toGbk(text));
    return file.commit();
}

} // namespace

QString GetMessageText(int number)
{
    switch (number) {
    case 0: return QStringLiteral("非法登录。系统终止！");
    case 1: return QStringLiteral("连接服务器的数据库失败。\r请检查网络连接或数据库连接配置！\r系统终止！");
    case 2: return QStringLiteral("打开表出错！");
    case 3: return QStringLiteral("建立MDI窗体出错！");
    case 4: return QStringLiteral("程序内部错误！数据源为空！");
    case 5: return QStringLiteral("数据保存出错！");
    case 6: return QStringLiteral("用户名或密码错误！");
    case 7: return QStringLiteral("程序内部错误。请终止程序重新运行。");
    case 8: return QStringLiteral("该帐号用户已经登录，不允许使用同一帐号多次登录。\r请与系统管理员联系。");
    case 9: return QStringLiteral("建立数据连接失败!");
    case 11: return QStringLiteral("供应商和上级类别不能相同!");
    case 12: return QStringLiteral("请重新输入上级编号!");
    case 20: return QStringLiteral("建立参数文件");
    case 21: return QStringLiteral("检查数据连接设置...");
    case 22: return QStringLiteral("建立窗体...");
    case 23: return QStringLiteral("开始登录...");
    case 24: return QStringLiteral("建立数据窗体...");
    case 25: return QStringLiteral("请先保存当前数据, 再进行其它操作!");
    case 26: return QStringLiteral("数据库发生并发, 编号已被占用, 是否重试?");
    default: return QStringLiteral("未知的信息号！");
    }
}

void SetErrorLogUserName(std::function<QString()> userName)
{
    userNameSource() = std::move(userName);
}

void WriteErrorLog(const QString &text)
{
    std::optional<QStringList> lines = loadLog();
    if (!lines)
        return;
    const QString now = logTimestamp(QDateTime::currentDateTime());
    if (lines->isEmpty()) {
        *lines << QStringLiteral("系统异常记录") << QString()
               << QStringLiteral("开始于") + now
               << QStringLiteral("===================");
    }
    // The source is asked for each entry, so the name is the one valid at that moment.
    const QString user = userNameSource() ? userNameSource()() : QString();
    *lines << now + QStringLiteral(" 系统：") + ApplicationTitle() + QStringLiteral(" 登录用户：") + user;
    // The label goes in front before splitting, so it stands on the first line only; the empty
    // line closes the entry.
    const QStringList message = splitLines(QStringLiteral("错误信息:") + text);
    *lines << message << QString();
    saveLog(*lines);
}

QString GetFileVersionText(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return QString();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("-1");
    // Canonical paths resolve links and relative parts, so the running program is recognised
    // however its path was written.
    if (info.canonicalFilePath() != QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        return QString();

    // Always four parts, as the upgrade compares whole version texts.
    QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.join(QLatin1Char('.'));
}

QString GetAppVersion()
{
    return GetFileVersionText(QCoreApplication::applicationFilePath());
}

QString GetBuildStamp()
{
    return GetBuildStamp(QCoreApplication::applicationFilePath());
}

QString GetBuildStamp(const QString &programFile)
{
    // A missing file has no valid time, which formats as nothing and gives " []".
    const QDateTime written = QFileInfo(programFile).lastModified();
    return QStringLiteral(" [") + written.toString(QStringLiteral("yyyyMMddHH:mm")) + QStringLiteral("]");
}
