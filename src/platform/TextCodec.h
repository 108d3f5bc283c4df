#pragma once

#include <QByteArray>
#include <QString>

// Text in the code page of Chinese Windows (GBK / code page 936), which the
// error log, imports and exports are written in. Characters GBK cannot hold
// become '?'; bytes that are not valid GBK become U+FFFD.
QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);
