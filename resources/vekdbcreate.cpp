// Creates a new database from the shipped schema and reference data.
//   vekdbcreate [--if-missing] [--pasta <program folder>] [--] <database file>
//   vekdbcreate --help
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

namespace {

const char *const kUso = "uso: vekdbcreate [--if-missing] [--pasta <pasta do programa>] [--] <arquivo>\n"
                         "Cria o banco de dados <arquivo> com o esquema e os dados de referência.\n"
                         "  --if-missing  nada faz quando o arquivo já existe\n"
                         "  --pasta       pasta do programa (configuração do motor); padrão: VEKOFFLINE_HOME,\n"
                         "                senão a pasta acima da pasta do arquivo\n"
                         "  --help        mostra este uso\n";

// A refused command line: why, then the use; nothing is created.
int recusa(const QString &motivo)
{
    std::fprintf(stderr, "vekdbcreate: %s\n%s", qPrintable(motivo), kUso);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // A stop signal lets the creation finish (the engine is kept from
    // shutting down under it); then the half-wanted file is removed.
    vek::sys::atendeSinaisEncerramento();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool seAusente = false;
    QString pasta = qEnvironmentVariable("VEKOFFLINE_HOME");
    QString banco;
    bool opcoes = true; // until "--": a word starting with "-" is an option
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (opcoes && a == QLatin1String("--")) {
            opcoes = false;
        } else if (opcoes && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
            std::fputs(kUso, stdout);
            return 0;
        } else if (opcoes && a == QLatin1String("--if-missing")) {
            seAusente = true;
        } else if (opcoes && a == QLatin1String("--pasta")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                return recusa(QStringLiteral("--pasta pede a pasta do programa"));
            pasta = args[++i];
        } else if (opcoes && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            return recusa(QStringLiteral("opção desconhecida: %1").arg(a));
        } else if (!banco.isEmpty()) {
            return recusa(QStringLiteral("um só arquivo por vez (%1 e %2)").arg(banco, a));
        } else if (a.isEmpty()) {
            return recusa(QStringLiteral("nome de arquivo vazio"));
        } else {
            banco = a;
        }
    }
    if (banco.isEmpty())
        return recusa(QStringLiteral("falta o arquivo do banco"));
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
