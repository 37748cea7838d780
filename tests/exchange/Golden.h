#pragma once
// The golden files of this folder (requests sent, exchange files written).
// VEK_GRAVA_GOLDEN=1 rewrites them from what the code produces: read them
// by eye before committing.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace testes {

inline void comparaGolden(const QByteArray &obtido, const QString &relativo)
{
    QFile f(QStringLiteral(VEK_DIR_TROCA "/") + relativo);
    if (qEnvironmentVariableIsSet("VEK_GRAVA_GOLDEN")) {
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(obtido);
        f.close();
    }
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    QCOMPARE(obtido, f.readAll());
}

} // namespace testes
