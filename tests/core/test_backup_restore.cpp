// Backup archives, the restore's checks and refusals, and the compaction of
// the database with the engine's own tools.
#include "AmbienteModulos.h"
#include "RelogioFixo.h"
#include "core/BackupTabelas.h"
#include "core/Relogio.h"
#include "core/SenhaBanco.h"
#include "core/VEKBackupRestoreRN.h"
#include "core/VEKLibDB.h"
#include "core/VEKdmParamentros.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/packet/Pacote.h"
#include "platform/zip/ArquivoZip.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vek;

namespace {

// Registers its own TdmParametros as the program's current one for as long as it lives. The
// destructor body runs before the members are destroyed, so the registered pointer is cleared
// while the object still exists.
struct Ambiente : AmbienteModulos {
    TdmParamentros parametros;
    Ambiente() { defineDmParamentros(&parametros); }
    ~Ambiente() { defineDmParamentros(nullptr); }

    QString parametro(const QString &nome) { return parametros.RetornaParametro(nome); }
    qint64 conta(const QString &sql)
    {
        return dm.RetornaValorConsulta(sql, 0).inteiro();
    }
};

// Creates the folder if needed, replaces any earlier content and returns the full path, ready to
// go into a list of files. The file is closed on return, so callers can change its permissions or
// run it at once. A failure to open ends the whole run, since a test without its input would mean
// nothing.
QString escreve(const QString &pasta, const QString &nome, const QByteArray &dados)
{
    QDir().mkpath(pasta);
    const QString caminho = QDir(pasta).filePath(nome);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("não gravou %s", qPrintable(caminho));
    f.write(dados);
    return caminho;
}

// The mask keeps the twelve permission bits and drops the file type: a regular file with 0100600
// gives 0600. A path that cannot be read gives -1, which equals no mode.
int modo(const QString &caminho)
{
    struct stat st {};
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Gives the exit code of the unzip command, which has to be installed. With -tq it tests every
// entry without extracting it, and 0 means that all of them passed.
int unzip(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), args);
    p.waitForFinished(30000);
    return p.exitCode();
}

// A folder of fake engine tools: each named tool exits with the given code.
void ferramentasFalsas(const QString &pasta, int codigoGbak)
{
    QDir().mkpath(pasta);
    // Only gbak gets the given code, while gfix always reports success. With code 1 the failure
    // therefore comes from the gbak step and not from an earlier call to gfix.
    for (const QString &nome : {QStringLiteral("gfix"), QStringLiteral("gbak")}) {
        const QString caminho =
            escreve(pasta, nome, QStringLiteral("#!/bin/sh\nexit %1\n").arg(nome == "gbak" ? codigoGbak : 0).toUtf8());
        // Without the execute bit the script could not be started, and the test would exercise
        // that failure instead of the exit code.
        QFile::setPermissions(caminho, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

} // namespace

// Most tests build an Ambiente, write the input files by hand and check three things: the dialog
// shown last, the files left on disk and the state of the database. The refusals matter as much as
// the successes, so a failed operation is also checked for leaving no output and no working folder
// behind.
class TestBackupRestore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // Types 1 to 7 each select an alphabet. The types 0 and 8 lie just outside that range and have
    // an empty alphabet, which stands for an empty name.
    void nomeAleatorio_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("alfabeto");
        QTest::newRow("1") << 1 << "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        QTest::newRow("2") << 2 << "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        QTest::newRow("3") << 3 << "1234567890abcdefghijklmnopqrstuvwxyz";
        QTest::newRow("4") << 4 << "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        QTest::newRow("5") << 5 << "1234567890";
        QTest::newRow("6") << 6 << "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        QTest::newRow("7") << 7 << "abcdefghijklmnopqrstuvwxyz";
        QTest::newRow("outro") << 8 << "";
        QTest::newRow("zero") << 0 << "";
    }
    void nomeAleatorio()
    {
        QFETCH(int, tipo);
        QFETCH(QString, alfabeto);
        // A long name makes a stray character likely to show: with one wrong character among 63
        // and even draws, the chance that 400 draws miss it is about 0.2%.
        const QString nome = TBackupRestoreRN::GeraNomeAleatorio(400, tipo);
        QCOMPARE(nome.size(), alfabeto.isEmpty() ? 0 : 400);
        for (QChar c : nome)
            QVERIFY2(alfabeto.contains(c), qPrintable(nome));
    }

    // The archive as the administrator gets it, and what the backup records.
    void backupGravaArquivo()
    {
        Ambiente a;
        // The clock is held so that the file name, the comment and the recorded dates can be
        // compared exactly: 17/12/2026 09:30:05 becomes 20261217093005 in the name.
        RelogioFixo relogio(QDateTime(QDate(2026, 12, 17), QTime(9, 30, 5)));
        const QString trabalho = a.programa.pasta() + "/Temp/Backup";
        // Given in reverse alphabetical order, so the sorted listing checked further down is the
        // work of the backup and not of the caller.
        const QStringList arquivos{escreve(trabalho, "Produtos.xml", "produtos"),
                                   escreve(trabalho, "Emitente.xml", QByteArray(5000, 'e'))};
        const QString destino = a.programa.pasta() + "/Backup";
        QDir().mkpath(destino);

        // Under this mask a file created in the usual way would end up as 0644, so the 0600 found
        // below must be set by the backup itself. The mask belongs to the whole process and is put
        // back afterwards.
        const mode_t umaskAnterior = ::umask(022);
        QVERIFY(RealizaBackup(arquivos, destino));
        ::umask(umaskAnterior);
        const QString arquivo = destino + "/BKP_VEK20261217093005.vek";
        QVERIFY(QFile::exists(arquivo));
        QCOMPARE(modo(arquivo), 0600); // the user's data: the owner's alone
        // The backup takes over the table files it is given: their folder is gone when it ends.
        QVERIFY(!QDir(trabalho).exists());
        QCOMPARE(a.roteiro.mostradas().last().texto,
                 "BACKUP REALIZADO COM SUCESSO.\n\rSeu arquivo encontra-se no diretório: " + arquivo);
        // The fixed text before the version is 42 characters long. The version itself is not
        // compared, so a new one does not break the test.
        QCOMPARE(zip::comentario(arquivo).left(42), QStringLiteral("Backup VEKOFFLINE (Padrão Novo) - Versão: "));
        QVERIFY(zip::comentario(arquivo).endsWith(" - 17/12/2026 09:30:05"));
        // The two calls belong together: the first shows that the password opens the archive, the
        // second that the archive really needs it.
        QCOMPARE(unzip({"-P", senhaArquivoBackup(), "-tq", arquivo}), 0);
        QVERIFY(unzip({"-P", "outra", "-tq", arquivo}) != 0);
        // Entries in the alphabetical order of their paths.
        QProcess lista;
        lista.start("unzip", {"-Z1", arquivo});
        lista.waitForFinished();
        QCOMPARE(QString::fromUtf8(lista.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"Emitente.xml", "Produtos.xml"}));

        QCOMPARE(a.parametro("PrimeiroBackup"), QStringLiteral("0"));
        QCOMPARE(a.parametro("UltimoBackup"), QStringLiteral("17/12/2026 09:30:05"));
        // The ini file keeps only the date, while the parameter in the database keeps the time as
        // well.
        QCOMPARE(GetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::UltimoBackup),
                 QStringLiteral("17/12/2026"));
        // The backup has just changed the parameters, so their checksum must have been brought up
        // to date with them.
        QVERIFY(a.parametros.ValidaURXCRCParametros());
    }

    // A password file for the archives that others may read is refused by
    // the backup and by the restore, named with the command that mends it;
    // nothing is written, nothing restored. Made private, it is the password.
    void senhaBackupLegivelPorOutros()
    {
        Ambiente a;
        const QString senha = escreve(a.programa.pasta(), "senha_backup", "senha-propria\n");
        // Read and write for the owner plus read for others gives 0604, the mode quoted in the
        // expected message.
        QVERIFY(QFile::setPermissions(senha, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        const QString destino = a.programa.pasta() + "/Backup";
        QDir().mkpath(destino);
        const QString esperada = "O arquivo " + senha +
                                 " guarda uma senha e pode ser lido por outros usuários (permissões 0604); a senha "
                                 "dele não foi usada. Deixe-o só para o seu dono com: chmod 600 '" + senha + "'";
        QVERIFY(!RealizaBackup({escreve(a.programa.pasta() + "/Temp/Backup", "Emitente.xml", "x")}, destino));
        QCOMPARE(a.roteiro.mostradas().last().texto, "Falha na realização do backup.\n\r" + esperada);
        QVERIFY(QDir(destino).entryList(QDir::Files).isEmpty());

        QTemporaryDir tmp;
        QStringList arquivos;
        for (const QString &nome : backup::TabelasExportacao())
            arquivos << escreve(tmp.filePath("t"), nome + ".xml", "x");
        const QString arquivo = tmp.filePath("BKP_VEK20260101000000.vek");
        // The archive is encrypted with the very password in the file and has an entry for each
        // table, so a wrong password or a missing table cannot be the reason for the refusal.
        zip::escreveArquivo(arquivo, arquivos, {"senha-propria", {}, 3});
        TBackupRestoreRN rn;
        QVERIFY(!rn.RealizaRestauracao(arquivo));
        // The restore shows the bare reason, whereas the backup puts its own failure line in front
        // of it.
        QCOMPARE(a.roteiro.mostradas().last().texto, esperada);
        QVERIFY(!QDir(a.programa.pasta() + "/Dados/tempDados").exists());

        QVERIFY(QFile::setPermissions(senha, QFile::ReadOwner | QFile::WriteOwner));
        // The file ends in a line break that is not part of the password.
        QCOMPARE(senhaArquivoBackup(), QStringLiteral("senha-propria"));
        QVERIFY(RealizaBackup({escreve(a.programa.pasta() + "/Temp/Backup", "Emitente.xml", "x")}, destino));
        const QStringList feitos = QDir(destino).entryList({"*.vek"}, QDir::Files);
        // One archive in total: the refused attempt above left none.
        QCOMPARE(feitos.size(), 1);
        QCOMPARE(unzip({"-P", "senha-propria", "-tq", destino + "/" + feitos.first()}), 0);
    }

    // A terminal makes no backup; the folder is named.
    void backupRecusadoNoTerminal()
    {
        Ambiente a;
        // With a server address in the ini file the program takes itself for a terminal.
        a.programa.escreveIni("10.77.1.2");
        const QString destino = a.programa.pasta() + "/Backup";
        QVERIFY(!RealizaBackup({escreve(a.programa.pasta() + "/Temp/Backup", "Emitente.xml", "x")}, destino));
        QCOMPARE(a.roteiro.mostradas().last().texto,
                 "Falha na realização do backup. O usuário não tem permissão para gravação em: " + destino);
        QVERIFY(QDir(destino).entryList(QDir::Files).isEmpty());
        // The table files of a refused backup serve no other.
        QVERIFY(!QDir(a.programa.pasta() + "/Temp/Backup").exists());
    }

    // A backup folder that is not there is named as missing, not as full.
    void backupEmPastaInexistente()
    {
        Ambiente a;
        const QString destino = a.programa.pasta() + "/NaoExiste";
        // Noted beforehand because a failed backup must not count as the last one made.
        const QString ultimo = a.parametro("UltimoBackup");
        QVERIFY(!RealizaBackup({escreve(a.programa.pasta() + "/Temp/Backup", "Emitente.xml", "x")}, destino));
        // One dialog only: the missing folder is not followed by a second, general failure
        // message.
        QCOMPARE(a.roteiro.mostradas().size(), 1);
        QCOMPARE(a.roteiro.mostradas().last().texto,
                 "Falha na realização do backup. O diretório de backup não existe: " + destino);
        QVERIFY(!QDir(destino).exists());
        QCOMPARE(a.parametro("UltimoBackup"), ultimo);
        QVERIFY(!QDir(a.programa.pasta() + "/Temp/Backup").exists());
    }

    // What killed backups left in the folder (their archives' temporary
    // files, which no writer holds any more) goes at the next backup; an
    // archive being written, finished archives and other files stay.
    void backupDescartaInterrompidos()
    {
        Ambiente a;
        RelogioFixo relogio(QDateTime(QDate(2026, 12, 17), QTime(9, 30, 5)));
        const QString destino = a.programa.pasta() + "/Backup";
        // This file has both the name of a backup and the temporary ending, and nobody holds it.
        // The next two each lack one of these: the finished archive has no .parcial, and the other
        // program's file has no BKP_VEK at the start. Only the first may be deleted.
        const QString interrompido = escreve(destino, "BKP_VEK20261201120000.vek.parcial", "PK\3\4 metade");
        const QString pronto = escreve(destino, "BKP_VEK20261130120000.vek", "arquivo pronto");
        const QString alheio = escreve(destino, "notas.vek.parcial", "de outro programa");
        QVERIFY(RealizaBackup({escreve(a.programa.pasta() + "/Temp/Backup", "Emitente.xml", "x")}, destino));
        QVERIFY(!QFile::exists(interrompido));
        QVERIFY(QFile::exists(pronto));
        QVERIFY(QFile::exists(alheio));
        QVERIFY(QFile::exists(destino + "/BKP_VEK20261217093005.vek"));

        // One being written, here or by another program, is held: it stays
        // and is finished.
        const QString grande = escreve(a.programa.pasta() + "/Temp", "grande.bin", QByteArray(1 << 20, 'g'));
        const QString emAndamento = destino + "/BKP_VEK20261217100000.vek";
        QList<bool> presente;
        // The cleanup runs from inside the writer's progress callback, while the temporary file is
        // still open. If the cleanup did not respect the writer's hold, the file would be missing
        // at that moment and false would enter the list.
        zip::escreveArquivo(emAndamento, {grande}, {}, [&](qint64, qint64) {
            DescartaBackupsInterrompidos(destino);
            presente << QFile::exists(emAndamento + ".parcial");
        });
        QVERIFY(presente.size() > 1);
        QVERIFY(!presente.contains(false));
        // No password is passed because the archive was written with default options.
        QCOMPARE(unzip({"-tq", emAndamento}), 0);
    }

    // Archives that are not ours, or damaged, are refused before any table
    // is touched; an empty file fails quietly.
    void restauracaoRecusaArquivoRuim_data()
    {
        // The second column tells whether the user sees the corruption message. The database and
        // the working folder are checked in the same way for every row.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("mensagem");
        QTest::newRow("vazio") << "vazio" << false;
        QTest::newRow("não é zip") << "texto" << true;
        QTest::newRow("outra senha") << "senha" << true;
        QTest::newRow("faltam tabelas") << "incompleto" << true;
        // Every entry a sound packet, one table missing: the count of the
        // tables refuses it, not a packet's check.
        QTest::newRow("falta uma tabela, pacotes válidos") << "falta-uma" << true;
        QTest::newRow("pacote ilegível") << "pacote" << true;
    }
    void restauracaoRecusaArquivoRuim()
    {
        QFETCH(QString, caso);
        QFETCH(bool, mensagem);
        Ambiente a;
        QTemporaryDir tmp;
        const QString arquivo = tmp.filePath("BKP_VEK20260101000000.vek");
        QStringList arquivos;
        // A file for each table, with text that is not a packet. The "pacote" case archives them
        // all with the right password, so only their content can be refused.
        for (const QString &nome : backup::TabelasExportacao())
            arquivos << escreve(tmp.filePath("t"), nome + ".xml", "não é um pacote");
        // Each branch spoils the archive at a different stage: no bytes at all, text that merely
        // begins with the letters PK, a different password, only three of the tables, valid
        // packets with one table missing, and finally a full set of unreadable packets.
        if (caso == "vazio")
            escreve(tmp.path(), QFileInfo(arquivo).fileName(), {});
        else if (caso == "texto")
            escreve(tmp.path(), QFileInfo(arquivo).fileName(), "PK isto não é zip");
        else if (caso == "senha")
            zip::escreveArquivo(arquivo, arquivos, {"outra-senha", {}, 3});
        else if (caso == "incompleto")
            zip::escreveArquivo(arquivo, arquivos.mid(0, 3), {senhaArquivoBackup().toLatin1(), {}, 3});
        else if (caso == "falta-uma") {
            QStringList validos;
            QDir().mkpath(tmp.filePath("v"));
            for (const QString &nome : backup::TabelasExportacao()) {
                packet::Pacote vazio;
                vazio.tabela = nome;
                // One integer column and no rows is enough to make a packet that reads back
                // correctly.
                vazio.colunas = {{QStringLiteral("CODIGO"), db::Tipo::Integer, 4, 0, false}};
                validos << TdmPrincipal::SalvaTabelaXML(vazio, tmp.filePath("v"), nome);
            }
            // Takes out the fifth table, so the gap is in the middle and not at either end of the
            // list.
            validos.removeAt(4);
            zip::escreveArquivo(arquivo, validos, {senhaArquivoBackup().toLatin1(), {}, 3});
        }
        else
            zip::escreveArquivo(arquivo, arquivos, {senhaArquivoBackup().toLatin1(), {}, 3});
        // Counted before the attempt and again after it: the refusal has to leave the table as it
        // was.
        const qint64 emitentes = a.conta("SELECT COUNT(*) FROM EMITENTE");

        TBackupRestoreRN rn;
        QVERIFY(!rn.RealizaRestauracao(arquivo));
        // Checks both directions: the empty file must show no dialog, the other cases must show
        // one.
        QCOMPARE(a.roteiro.mostradas().isEmpty(), !mensagem);
        if (mensagem)
            QCOMPARE(a.roteiro.mostradas().last().texto,
                     QStringLiteral("Este arquivo encontra-se corrompido tornado-o inutilizável como arquivo para "
                                    "restauração."));
        QCOMPARE(a.conta("SELECT COUNT(*) FROM EMITENTE"), emitentes);
        QVERIFY(!QDir(a.programa.pasta() + "/Dados/tempDados").exists());
    }

    // The refusals come in their order; the first that holds is said.
    void recusasNaOrdem()
    {
        // Built from parts and not from an Ambiente, whose dados keeps an attachment of its own.
        // Here the only other connection is the one the test opens, which gives the "1 usuários"
        // of the message.
        ProgramaTeste programa;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        defineDmPrincipal(&dm);
        int pendentes = 1;
        bool lotes = true;
        // The callbacks capture the variables by reference, so changing a variable changes the
        // next answer without defining the callbacks again.
        DefineImpedimentosRestauracao({[&] { return pendentes; }, [&] { return lotes; }});
        // All three obstacles hold from the start and are taken away one at a time. Each message
        // thus shows which obstacle comes next in the order, while the later ones are still
        // present.
        auto outra = db::Conexao::abre({programa.banco()});

        QVERIFY(TBackupRestoreRN::MotivoRecusaRestauracao().startsWith("Existem arquivos pendentes de transmissão."));
        pendentes = 0;
        QVERIFY(TBackupRestoreRN::MotivoRecusaRestauracao().startsWith("Existem sequencias numéricas ainda não"));
        lotes = false;
        QCOMPARE(TBackupRestoreRN::MotivoRecusaRestauracao(),
                 QStringLiteral("Existem 1 usuários conectados a esta base. Solicite que os mesmos finalizem a "
                                "aplicação para poder restaurar o backup."));
        // Closes the other connection. With nothing left to object to, the reason is an empty
        // string.
        outra.reset();
        QCOMPARE(TBackupRestoreRN::MotivoRecusaRestauracao(), QString());
        programa.escreveIni("10.77.1.2");
        // Brought back together with the terminal setting, so the answer shows that the terminal
        // check comes before the one for pending files.
        pendentes = 1;
        QVERIFY(TBackupRestoreRN::MotivoRecusaRestauracao().startsWith("A restauração do backup só é permitida SE"));
        // The callbacks refer to variables of this function and the registered module is a local
        // object, so both are cleared before the function returns.
        DefineImpedimentosRestauracao({});
        defineDmPrincipal(nullptr);
    }

    // The engine's tools make a fresh file that takes the old one's place;
    // old copies of the backup step go.
    void compactacaoTrocaArquivo()
    {
        Ambiente a;
        // One known row, counted again after the exchange to show that the data moved to the new
        // file.
        a.dados.emitente();
        const QString velho = escreve(a.programa.pasta() + "/Dados", "ABCDEF.GBK", "velho");
        a.dados.desconecta(); // the compaction refuses while another attachment exists
        TBackupRestoreRN rn;
        // Sets the pause between steps to zero so the test does not wait. No tools folder is
        // given, so the engine's real programs run.
        rn.DefinePausaMs(0);
        const QFile::Permissions permissoes = QFile::permissions(a.programa.banco());
        QVERIFY(rn.CompactaBase(a.programa.banco()));
        QCOMPARE(QFile::permissions(a.programa.banco()), permissoes); // the fresh file takes the old one's
        QVERIFY(!QFile::exists(velho));
        // No intermediate file may remain: neither a .GBK copy, nor a file beginning with an
        // underscore, nor the old database kept as .anterior.
        QVERIFY(QDir(a.programa.pasta() + "/Dados").entryList({"*.GBK", "_*", "*.anterior"}, QDir::Files).isEmpty());
        // The query goes through the same modules as before, so it also shows that they are
        // connected again after the file was exchanged.
        QCOMPARE(a.conta("SELECT COUNT(*) FROM EMITENTE"), 1);
        QVERIFY(a.parametros.ValidaURXCRCParametros());
    }

    // A tool that fails leaves the original file in place and in use.
    void compactacaoComFalhaMantemBanco()
    {
        Ambiente a;
        a.dados.emitente();
        QTemporaryDir ferramentas;
        // The gfix calls succeed and gbak fails.
        ferramentasFalsas(ferramentas.path(), 1);
        a.dados.desconecta();
        TBackupRestoreRN rn;
        rn.DefinePausaMs(0);
        rn.DefinePastaFerramentas(ferramentas.path());
        QVERIFY(!rn.CompactaBase(a.programa.banco()));
        // The modules must be working on the database again even though the compaction gave up.
        QCOMPARE(a.conta("SELECT COUNT(*) FROM EMITENTE"), 1);
        QVERIFY(!a.programa.leArquivo("Dados/VEKOFFLINE.GDB").isEmpty());
        QVERIFY(QDir(a.programa.pasta() + "/Dados").entryList({"*.GBK", "_*", "*.anterior"}, QDir::Files).isEmpty());
    }

    // The password never reaches a command line.
    void senhaForaDaLinhaDeComando()
    {
        Ambiente a;
        QTemporaryDir ferramentas;
        const QString registro = ferramentas.filePath("linhas.txt");
        for (const QString &nome : {QStringLiteral("gfix"), QStringLiteral("gbak")}) {
            // Each fake tool appends one line with its name and arguments, the user it received in
            // the environment and its umask, and then reports success. The log path is in quotes
            // so that a space in it does no harm.
            const QString caminho = escreve(ferramentas.path(), nome,
                                            QStringLiteral("#!/bin/sh\necho \"$0 $* [$ISC_USER] $(umask)\" >> '%1'\nexit 0\n")
                                                .arg(registro)
                                                .toUtf8());
            QFile::setPermissions(caminho, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // A text that could not turn up by chance, so searching for it in the log is conclusive.
        // The variable belongs to the whole process and is removed after the call, or later tests
        // would use this password too.
        qputenv("VEKOFFLINE_SENHA_BANCO", "senha-que-nao-aparece");
        a.dados.desconecta();
        TBackupRestoreRN rn;
        rn.DefinePausaMs(0);
        rn.DefinePastaFerramentas(ferramentas.path());
        // An exit code of 0 is not taken as proof: without a new database file the compaction
        // still fails.
        QVERIFY(!rn.CompactaBase(a.programa.banco())); // fakes make no new file
        qunsetenv("VEKOFFLINE_SENHA_BANCO");
        QFile f(registro);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray linhas = f.readAll();
        // A full run calls the tools four times, one line each. Finding all four also shows that
        // the searches below look at real output and not at an empty file.
        QCOMPARE(linhas.count('\n'), 4);
        QVERIFY(!linhas.contains("senha-que-nao-aparece"));
        QVERIFY(linhas.contains("[SYSDBA]"));
        // What the tools write (copies of the whole database) is their owner's alone.
        QCOMPARE(linhas.count("[SYSDBA] 0077\n"), 4);
        QVERIFY(!a.programa.leArquivo("VEKOffline.log").contains("senha-que-nao-aparece"));
    }
};

QTEST_MAIN(TestBackupRestore)
#include "test_backup_restore.moc"
