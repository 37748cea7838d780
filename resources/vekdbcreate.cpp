// Creates a new database from the shipped schema and reference data.
//   vekdbcreate [--if-missing] [--pasta <program folder>] <database file>
// The program folder (for the engine configuration) defaults to
// VEKOFFLINE_HOME, else the folder above the database's own folder.
#include "BancoNovo.h"
#include "platform/db/AmbienteFirebird.h"
#include "platform/system/SinaisEncerramento.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv)
{
    // A stop signal lets the creation finish (the engine is kept from
    // shutting down under it); then the half-wanted file is removed.
    vek::sys::atendeSinaisEncerramento();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool seAusente = false;
    QString pasta = qEnvironmentVariable("VEKOFFLINE_HOME");
    QString banco;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--if-missing"))
            seAusente = true;
        else if (args[i] == QLatin1String("--pasta") && i + 1 < args.size())
            pasta = args[++i];
        else
            banco = args[i];
    }
    if (banco.isEmpty()) {
        std::fprintf(stderr, "uso: vekdbcreate [--if-missing] [--pasta <pasta do programa>] <arquivo>\n");
        return 2;
    }
    banco = QFileInfo(banco).absoluteFilePath();
    if (seAusente && QFileInfo::exists(banco))
        return 0;
    if (QFileInfo::exists(banco)) {
        std::fprintf(stderr, "vekdbcreate: %s já existe\n", qPrintable(banco));
        return 1;
    }
    if (pasta.isEmpty())
        pasta = QFileInfo(QFileInfo(banco).absolutePath()).absolutePath();
    try {
        vek::db::configuraFirebird(pasta);
        vek::recursos::criaBanco(banco);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vekdbcreate: %s\n", e.what());
        return 1;
    }
    if (const int sinal = vek::sys::sinalEncerramento()) {
        // Whoever stopped us does not expect the file: leave none behind.
        QFile::remove(banco);
        std::fprintf(stderr, "vekdbcreate: interrompido pelo sinal %d; nenhum banco criado\n", sinal);
        return vek::sys::codigoSaidaSinal(sinal);
    }
    std::printf("banco criado: %s\n", qPrintable(banco));
    return 0;
}
