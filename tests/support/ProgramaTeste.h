#pragma once
// A fresh program folder for one test: VEKOFFLINE_HOME points at it, and
// Dados/VEKOFFLINE.GDB is a copy of the template database built with the
// project. The INI is left for the program to create, unless asked.
// The folder's path has accents and blanks, as Brazilian users' folders do
// ("/home/joão/Área de Trabalho"): every test that opens, backs up, restores
// or compacts a database does so through such a path.
#include <QString>
#include <QTemporaryDir>

// The template of such a folder, for QTemporaryDir.
QString modeloPastaTeste();

// Points this test process's database engine at one configuration root that
// lives as long as the process (fixture folders come and go). Call it in
// initTestCase, before any database call.
void preparaMotorTestes();

class ProgramaTeste {
public:
    ProgramaTeste();
    ~ProgramaTeste();
    ProgramaTeste(const ProgramaTeste &) = delete;
    ProgramaTeste &operator=(const ProgramaTeste &) = delete;

    QString pasta() const { return m_pasta.path(); }
    QString banco() const; // Dados/VEKOFFLINE.GDB
    QString ini() const;   // VEKOFFLINE.ini
    QString log() const;   // VEKOffline.log
    QByteArray leArquivo(const QString &relativo) const;
    // Writes the default INI, then sets the given [Parametros] keys.
    void escreveIni(const QString &ipServidor, const QString &porta = QStringLiteral("3050"),
                    const QString &database = QString());

private:
    QTemporaryDir m_pasta{modeloPastaTeste()};
    QByteArray m_homeAnterior;
};
