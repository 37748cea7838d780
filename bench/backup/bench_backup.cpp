// Backup and restore of a database with many invoices (100,000 by default,
// each with one item and its three party copies), beside a floor measured in
// the same run on the same data: the engine's own backup (gbak) followed by
// a password-protected zip at level 3 of its file. Goals: the backup within
// 1.5 times that floor; the restore, into an empty database, within 5 times
// the engine's own restore of its backup (gbak -c) and flat per invoice
// (compare the milliseconds per invoice of runs at 2,000, 20,000 and
// 100,000). The restore's time per step is printed too. Not a test: it
// prints the figures and fails only when a step fails. With
// "escrita-assincrona" the database restored into has forced writes off
// (gfix -write async), as gbak -c restores: the difference is what the
// engine's forced page writes cost the restore.
//   bench_backup [invoices [sem-restauracao|escrita-assincrona]]
#include "BaseMedida.h"
#include "app/ModulosDados.h"
#include "core/BackupTabelas.h"
#include "core/SenhaBanco.h"
#include "core/VEKBackupRestoreRN.h"
#include "platform/db/AmbienteFirebird.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/FusoHorario.h"
#include "resources/BancoNovo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace vek;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vek::sys::leFusoHorarioUmaVez(); // as the program's main does
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir pasta;
    qputenv("VEKOFFLINE_HOME", QFile::encodeName(pasta.path()));
    db::configuraFirebird(pasta.path());
    const QString banco = pasta.filePath(QStringLiteral("Dados/VEKOFFLINE.GDB"));
    dialogs::DialogosRoteirizados roteiro;

    bench::criaBaseMedida(banco, n);

    QElapsedTimer t;
    const QString pastaBackup = pasta.filePath(QStringLiteral("Backup"));
    QDir().mkpath(pastaBackup);
    qint64 msBackup = 0;
    {
        ModulosDados m;
        t.restart();
        if (!TBackupRestoreRN().RealizaBackup(pastaBackup)) {
            std::fprintf(stderr, "o backup falhou\n");
            return 1;
        }
        msBackup = t.elapsed();
    }
    const QString arquivo =
        QDir(pastaBackup).filePath(QDir(pastaBackup).entryList({QStringLiteral("BKP_VEK*.vek")}).value(0));

    // The floor: the engine's backup of the same file, then the zip.
    const QString fbk = pasta.filePath(QStringLiteral("piso.fbk"));
    const QString zip = pasta.filePath(QStringLiteral("piso.zip"));
    const qint64 msGbak = bench::rodaFerramenta(QStringLiteral("gbak"), {QStringLiteral("-b"), banco, fbk});
    const qint64 msZip = bench::rodaFerramenta(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("-3"),
                                                      QStringLiteral("-P"), senhaArquivoBackup(), zip, fbk});
    const qint64 piso = msGbak + msZip;

    std::printf("backup:      %8.2f s   arquivo %.1f MB\n", msBackup / 1000.0, QFile(arquivo).size() / 1e6);
    std::printf("piso:        %8.2f s   (gbak %.2f s + zip -3 -P %.2f s, arquivo %.1f MB)\n", piso / 1000.0,
                msGbak / 1000.0, msZip / 1000.0, QFile(zip).size() / 1e6);
    std::printf("razão backup/piso: %.2f (meta <= 1,5)\n", double(msBackup) / double(std::max<qint64>(piso, 1)));
    std::fflush(stdout);
    if (argc > 2 && QByteArray(argv[2]) == "sem-restauracao")
        return 0;

    // Restore into an empty database in the same place.
    QFile::remove(banco);
    recursos::criaBanco(banco);
    if (argc > 2 && QByteArray(argv[2]) == "escrita-assincrona") {
        bench::rodaFerramenta(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), banco});
        std::printf("restauração numa base sem escrita forçada\n");
    }
    qint64 msRestauracao = 0;
    // The time of each step, to see where a restore spends it.
    QList<std::pair<QString, qint64>> etapas;
    QElapsedTimer relogioEtapa;
    QString etapaAtual;
    qint64 linhasEtapa = 0;
    QList<qint64> linhas;
    {
        ModulosDados m;
        backup::EscutaProgresso escuta([&](const backup::Progresso &p) {
            if (p.etapa != etapaAtual) {
                if (!etapaAtual.isEmpty()) {
                    etapas.append({etapaAtual, relogioEtapa.elapsed()});
                    linhas.append(linhasEtapa);
                }
                etapaAtual = p.etapa;
                relogioEtapa.start();
            }
            linhasEtapa = p.total;
        });
        t.restart();
        if (!TBackupRestoreRN().RealizaRestauracao(arquivo)) {
            std::fprintf(stderr, "a restauração falhou\n");
            return 1;
        }
        msRestauracao = t.elapsed();
        if (!etapaAtual.isEmpty()) {
            etapas.append({etapaAtual, relogioEtapa.elapsed()});
            linhas.append(linhasEtapa);
        }
    }
    const qint64 msGbakRestaura =
        bench::rodaFerramenta(QStringLiteral("gbak"), {QStringLiteral("-c"), fbk, pasta.filePath(QStringLiteral("piso.gdb"))});

    for (int i = 0; i < etapas.size(); ++i)
        std::printf("  %-36s %8lld linhas %8.2f s\n", qPrintable(etapas[i].first), linhas[i], etapas[i].second / 1000.0);
    std::printf("restauração: %8.2f s   gbak -c %.2f s   razão %.2f (meta <= 5)   %.3f ms por nota\n",
                msRestauracao / 1000.0, msGbakRestaura / 1000.0,
                double(msRestauracao) / double(std::max<qint64>(msGbakRestaura, 1)), double(msRestauracao) / n);
    return 0;
}
