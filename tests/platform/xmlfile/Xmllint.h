#pragma once
// Whether an outside parser reads the bytes as well-formed XML (where the
// tool is installed; CI installs libxml2-utils).
#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace testes {

inline bool xmllintAceita(const QByteArray &bytes)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        return true;
    QProcess x;
    x.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")});
    x.write(bytes);
    x.closeWriteChannel();
    x.waitForFinished();
    return x.exitStatus() == QProcess::NormalExit && x.exitCode() == 0;
}

} // namespace testes
