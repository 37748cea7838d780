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
#include "app/ModulosDados.h"
#include "core/BackupTabelas.h"
#include "core/SenhaBanco.h"
#include "core/VEKBackupRestoreRN.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKdmParamentros.h"
#include "core/VEKdmUsuarios.h"
#include "core/UnidadeTrabalho.h"
#include "invoices/ChavesRestauracao.h"
#include "invoices/VEKdmItensNota.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "platform/db/AmbienteFirebird.h"
#include "platform/db/Conexao.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/FusoHorario.h"
#include "resources/BancoNovo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace vek;

namespace {

void executa(db::Conexao &c, const QString &sql)
{
    auto t = c.iniciaTransacao();
    c.executaDireto(sql, *t);
    t->commit();
}

// One emitter and `n` issued invoices with one item and three copies each.
void preenche(const QString &banco, int n)
{
    auto c = db::Conexao::abre({banco});
    executa(*c, QStringLiteral(
        "INSERT INTO EMITENTE (COD_EMITENTE, COD_TIPO_EMITENTE, DESC_EMITENTE, CPF_CNPJ, INSC_ESTADUAL, "
        "COD_UNID_ADM, ATUALIZADO_ONLINE, DESC_RESPONSAVEL, CPF_RESPONSAVEL) VALUES ('E1', 2, "
        "'EMITENTE DE MEDIDA', '11222333000181', '123456789', '101', 1, 'RESPONSÁVEL', '52998224725')"));
    const QString copia = QStringLiteral(
        "INSERT INTO %1 (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, %2, CPF_CNPJ, COD_EMITENTE, LOGRADOURO, "
        "NUMERO, BAIRRO, CEP, COD_MUNICIPIO, DESC_MUNICIPIO, SIGLA_UF) VALUES (:SQ, :NUM, '1', "
        "'PARTE DA NOTA ' || :I, '11444777000161', 'E1', 'DAS FLORES', 10, 'CENTRO', '12345678', 46, "
        "'VILA VELMORA', 'QK'); ");
    executa(*c, QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE SQ VARCHAR(40); DECLARE NUM VARCHAR(9); BEGIN "
        "WHILE (I <= %1) DO BEGIN "
        "SQ = UUID_TO_CHAR(GEN_UUID()); NUM = LPAD(:I, 9, '0'); "
        "INSERT INTO NOTA_FISCAL (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE, COD_CFOP, COD_STATUS, "
        "DATA_EMISSAO, DATA_SAIDA_ENTRADA, DESC_CFOP, DESC_TIPO_REQUERENTE, NATUREZA_OPER, TIPO_NOTA, TRANSP_TIPO, "
        "VLR_TOTAL_VEK, VERSAO) VALUES (:SQ, :NUM, '1', 'E1', 5101, 5, CURRENT_DATE, CURRENT_DATE, 'VENDA', "
        "'PESSOA JURÍDICA INSCRITA EM VELMORA', 'VENDA', 'SAÍDA', 'PRÓPRIO', 10, '1.04.01'); "
        "INSERT INTO NF_ITENS_NOTA (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, ITEM_NOTA, COD_GRUPO, DESC_ITEM, "
        "COD_ORIGEM, SIGLA_UND, QUANTIDADE_ITEM, VLR_UNIT_ITEM, VLR_TOTAL_ITEM, COD_CST) VALUES (:SQ, :NUM, '1', "
        "1, 1, 'PRODUTO DE MEDIDA', 0, 'UN', 1, 10, 10, 41); %2 %3 %4"
        "I = I + 1; END END")
                    .arg(n)
                    .arg(copia.arg(QStringLiteral("NF_REMETENTE"), QStringLiteral("DESC_REMETENTE")),
                         copia.arg(QStringLiteral("NF_DESTINATARIO"), QStringLiteral("DESC_DESTINATARIO")),
                         copia.arg(QStringLiteral("NF_TRANSPORTADOR"), QStringLiteral("DESC_TRANSPORTADOR"))));
}

// As a year of the program's own invoices holds them: every header and item
// with its checksum, every header with its parties' names.
void carimba(const QString &banco)
{
    namespace r = vek::restauracao;
    {
        // The program writes its whole numbers through its objects: zero
        // where the fill above left null.
        auto c = db::Conexao::abre({banco});
        auto t = c->iniciaTransacao();
        c->executaDireto(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE T VARCHAR(63); DECLARE C VARCHAR(63); BEGIN "
            "FOR SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "WHERE RF.RDB$RELATION_NAME IN ('NOTA_FISCAL', 'NF_ITENS_NOTA') AND F.RDB$FIELD_TYPE IN (7, 8, 16) "
            "AND COALESCE(F.RDB$FIELD_SCALE, 0) = 0 INTO :T, :C DO "
            "EXECUTE STATEMENT 'UPDATE ' || T || ' SET ' || C || ' = 0 WHERE ' || C || ' IS NULL'; END"), *t);
        t->commit();
    }
    ModulosDados m;
    dmNotaFiscal()->AtualizaPartesNotas();
    UnidadeTrabalho u(m.dm);
    r::gravaChecksums(u.transacao(), QStringLiteral("NOTA_FISCAL"), TdmNotaFiscal::SelecaoURXCRC(),
                      {QStringLiteral("SQ_NOTA_FISCAL")},
                      r::leChaves(m.dm, QStringLiteral("SELECT SQ_NOTA_FISCAL FROM NOTA_FISCAL")));
    r::gravaChecksums(u.transacao(), QStringLiteral("NF_ITENS_NOTA"), TdmItensNota::SelecaoURXCRC(),
                      {QStringLiteral("SQ_NOTA_FISCAL"), QStringLiteral("ITEM_NOTA")},
                      r::leChaves(m.dm, QStringLiteral("SELECT SQ_NOTA_FISCAL, ITEM_NOTA FROM NF_ITENS_NOTA")));
    u.confirma();
}

qint64 roda(const QString &programa, const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), usuarioAdministradorBanco());
    env.insert(QStringLiteral("ISC_PASSWORD"), senhaAdministradorBanco());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s falhou: %s\n", qPrintable(programa), p.readAll().constData());
        std::exit(1);
    }
    return t.elapsed();
}

} // namespace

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
    recursos::criaBanco(banco);
    dialogs::DialogosRoteirizados roteiro;

    QElapsedTimer t;
    t.start();
    // Filled without forced writes (not measured), then as the program runs it.
    const db::ParametrosConexao administrador{banco, usuarioAdministradorBanco(), senhaAdministradorBanco(), {}};
    db::defineEscritaForcada(administrador, false);
    preenche(banco, n);
    carimba(banco);
    // The old row versions of those updates collected now, as a database in
    // use has them collected by the time of its backup.
    roda(QStringLiteral("gfix"), {QStringLiteral("-sweep"), banco});
    db::defineEscritaForcada(administrador, true);
    std::printf("%d notas geradas em %.1f s\n", n, t.elapsed() / 1000.0);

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
    const qint64 msGbak = roda(QStringLiteral("gbak"), {QStringLiteral("-b"), banco, fbk});
    const qint64 msZip = roda(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("-3"),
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
        roda(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), banco});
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
        roda(QStringLiteral("gbak"), {QStringLiteral("-c"), fbk, pasta.filePath(QStringLiteral("piso.gdb"))});

    for (int i = 0; i < etapas.size(); ++i)
        std::printf("  %-36s %8lld linhas %8.2f s\n", qPrintable(etapas[i].first), linhas[i], etapas[i].second / 1000.0);
    std::printf("restauração: %8.2f s   gbak -c %.2f s   razão %.2f (meta <= 5)   %.3f ms por nota\n",
                msRestauracao / 1000.0, msGbakRestaura / 1000.0,
                double(msRestauracao) / double(std::max<qint64>(msGbakRestaura, 1)), double(msRestauracao) / n);
    return 0;
}
