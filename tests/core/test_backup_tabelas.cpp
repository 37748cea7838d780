// The tables of the backup: registrations while a module lives, the export
// of the ten entries in their order into the program's own work folder,
// through the packet and the byte transform, and the packet of a query.
#include "ProgramaTeste.h"
#include "core/BackupTabelas.h"
#include "core/URXFWUtils.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKUtils.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/packet/Pacote.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <memory>
#include <vector>

using namespace vek;
using db::Valor;

namespace {

// The name goes into both the table name and the only cell, so a packet saved under another
// entry's file compares unequal to pacoteDe(nome).
packet::Pacote pacoteDe(const QString &nome)
{
    packet::Pacote p;
    p.tabela = nome;
    p.colunas = {{QStringLiteral("NOME"), db::Tipo::VarChar, 60, 0, false}};
    p.linhas = {{Valor(nome)}};
    return p;
}

// Registrations of the entries, except those left out.
std::vector<std::unique_ptr<backup::RegistroTabela>> registraTodas(const QStringList &exceto = {})
{
    // A registration lasts as long as its object, so the caller must keep this vector until the
    // export is over. The pointers let the vector grow without moving the registrations
    // themselves.
    std::vector<std::unique_ptr<backup::RegistroTabela>> r;
    for (const QString &nome : backup::TabelasExportacao())
        if (!exceto.contains(nome))
            r.push_back(std::make_unique<backup::RegistroTabela>(
                backup::TabelaBackup{.nome = nome, .exporta = [nome] { return pacoteDe(nome); }, .restaura = {}}));
    return r;
}

} // namespace

// Slots that export build their program, scripted dialogs and data module first and register
// tables afterwards, so the registrations go away before the module does.
class TestBackupTabelas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preparaMotorTestes(); }

    void nomesNaOrdem()
    {
        // The names are spelled out here because the other tests take them from
        // TabelasExportacao() and would follow a changed name or order in silence.
        QCOMPARE(backup::TabelasExportacao(),
                 QStringList({"DestinatarioNF", "Emitente", "Itens_Nota", "Logradouro", "Nota_Fiscal", "Produtos",
                              "RemententeNF", "RemetenteDestinatarioTransportador", "Usuarios", "TransportadorNF"}));
    }

    void registroEnquantoVive()
    {
        QVERIFY(!backup::TabelaRegistrada(QStringLiteral("Produtos")));
        // Held by pointer so that it can be destroyed before the newer registration, against the
        // order of the scopes.
        auto antigo = std::make_unique<backup::RegistroTabela>(backup::TabelaBackup{
            .nome = QStringLiteral("Produtos"), .exporta = [] { return pacoteDe(QStringLiteral("A")); }, .restaura = {}});
        // The table name inside the packet, A or B, tells which of the two registrations answered.
        QCOMPARE(backup::TabelaRegistrada(QStringLiteral("Produtos"))->exporta().tabela, QStringLiteral("A"));
        QVERIFY(!backup::TabelaRegistrada(QStringLiteral("produtos"))); // exact spelling
        {
            // A second registration under a name still in use is accepted and takes over the
            // lookup at once.
            backup::RegistroTabela novo(backup::TabelaBackup{
                .nome = QStringLiteral("Produtos"), .exporta = [] { return pacoteDe(QStringLiteral("B")); },
                .restaura = [](const QString &) { return true; }});
            QCOMPARE(backup::TabelaRegistrada(QStringLiteral("Produtos"))->exporta().tabela, QStringLiteral("B"));
            // The older one going away leaves the newer in place.
            antigo.reset();
            // Only the newer registration was given a restaura that returns true, so this call
            // shows which one is still found.
            QVERIFY(backup::TabelaRegistrada(QStringLiteral("Produtos"))->restaura(QString()));
        }
        QVERIFY(!backup::TabelaRegistrada(QStringLiteral("Produtos")));
    }

    void exportaAsDez()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        const QString pasta = TdmPrincipal::PastaTrabalhoBackup();
        // The expected path ends in a slash, and the file names below are appended to it directly.
        QCOMPARE(pasta, QDir(p.pasta()).filePath(QStringLiteral("Temp/Backup/")));
        QDir().mkpath(pasta);
        // A leftover with a name outside the ten entries: the export must clear it, not merely
        // overwrite its own files.
        QFile velho(pasta + QStringLiteral("Antigo.xml"));
        QVERIFY(velho.open(QIODevice::WriteOnly));
        velho.close();

        // The named variable matters: a discarded result would undo the registrations at the end
        // of the statement, before the export runs.
        const auto registros = registraTodas();
        const QStringList arquivos = dm.ExportaTabelasBackup();
        QCOMPARE(arquivos.size(), 10);
        for (int i = 0; i < 10; ++i) {
            const QString nome = backup::TabelasExportacao()[i];
            QCOMPARE(arquivos[i], pasta + nome + QStringLiteral(".xml"));
            QFile f(arquivos[i]);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bruto = f.readAll();
            // Transformed: not a packet as it stands, the packet once undone.
            QVERIFY_THROWS_EXCEPTION(packet::ErroPacote, packet::Pacote::desserializa(bruto));
            // One call on the raw bytes gives the packet back; LeTabelaXML below must reach the
            // same packet from the path alone.
            QVERIFY(packet::Pacote::desserializa(TransformaBytesBackup(bruto)) == pacoteDe(nome));
            QVERIFY(backup::LeTabelaXML(arquivos[i]) == pacoteDe(nome));
        }
        QVERIFY(!QFile::exists(pasta + QStringLiteral("Antigo.xml")));
        // Ten files exactly, so no temporary file of the writing stays behind either.
        QCOMPARE(QDir(pasta).entryList(QDir::Files).size(), 10);
    }

    // The table files of a running backup are their owner's alone (0600 in a
    // 0700 folder, whatever the umask); a link planted in the work folder's
    // place is taken away, and what it pointed at is left alone.
    void arquivosDeTrabalhoPrivados()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        const QString pasta = TdmPrincipal::PastaTrabalhoBackup();
        QTemporaryDir outro;
        const QString alheio = outro.filePath(QStringLiteral("alheio.txt"));
        {
            QFile f(alheio);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("de outro");
        }
        // cleanPath drops the final slash first: for "Temp/Backup/" absolutePath would give
        // "Temp/Backup" itself, while for "Temp/Backup" it gives the parent "Temp", which is what
        // has to exist here.
        QVERIFY(QDir().mkpath(QFileInfo(QDir::cleanPath(pasta)).absolutePath()));
        // QFile::link fails when the name is already taken, so the real folder has to go before
        // the link is made.
        QDir(pasta).removeRecursively();
        QVERIFY(QFile::link(outro.path(), QDir::cleanPath(pasta)));
        // Under 022 a plain creation gives at most 0644 for files and 0755 for folders, so the
        // modes checked below can't come from the umask. It belongs to the whole process and is
        // put back before the checks, which leave the function when they fail.
        const mode_t umaskAnterior = ::umask(022);
        const auto registros = registraTodas();
        const QStringList arquivos = dm.ExportaTabelasBackup();
        ::umask(umaskAnterior);
        QCOMPARE(arquivos.size(), 10);
        struct stat st {};
        // lstat looks at the name itself, where stat would follow a link and report the folder
        // behind it. The final slash is removed for the same reason, since it would make the link
        // be followed.
        QCOMPARE(::lstat(QFile::encodeName(QDir::cleanPath(pasta)).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        for (const QString &a : arquivos) {
            QCOMPARE(::stat(QFile::encodeName(a).constData(), &st), 0);
            QVERIFY2((st.st_mode & 0777) == 0600, qPrintable(a));
        }
        // This comes before the loose write below, which adds a file to the same folder.
        QCOMPARE(QDir(outro.path()).entryList(QDir::Files), QStringList{QStringLiteral("alheio.txt")});
        // The loose writer of one table too.
        const QString solto = TdmPrincipal::SalvaTabelaXML(pacoteDe(QStringLiteral("X")), outro.path(), QStringLiteral("X"));
        QCOMPARE(::stat(QFile::encodeName(solto).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }

    void entradaSemRegistro()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        const QString pasta = TdmPrincipal::PastaTrabalhoBackup();
        QDir().mkpath(pasta);
        // An entry that is registered and comes before the missing one, so an export that wrote or
        // cleared anything too early would touch it.
        QFile velho(pasta + QStringLiteral("Emitente.xml"));
        QVERIFY(velho.open(QIODevice::WriteOnly));
        velho.close();

        // Six entries precede RemententeNF. An export that noticed the gap only on reaching it
        // could already have written six files, so the single file left at the end shows that the
        // registrations are checked first.
        const auto registros = registraTodas({QStringLiteral("RemententeNF")});
        try {
            dm.ExportaTabelasBackup();
            QFAIL("exportou sem a tabela");
        } catch (const backup::ETabelaNaoRegistrada &e) {
            QCOMPARE(e.Nome(), QStringLiteral("RemententeNF"));
            QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("RemententeNF")));
        }
        // Nothing written, nothing removed.
        QCOMPARE(QDir(pasta).entryList(QDir::Files), QStringList{QStringLiteral("Emitente.xml")});
    }

    void erroDoExportadorChegaAoChamador()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        auto registros = registraTodas({QStringLiteral("Usuarios")});
        // With this one all ten names are registered, so the exception comes from the exporter and
        // not from a missing entry.
        backup::RegistroTabela falho(backup::TabelaBackup{
            .nome = QStringLiteral("Usuarios"),
            .exporta = []() -> packet::Pacote { throw std::runtime_error("banco indisponível"); },
            .restaura = {}});
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, dm.ExportaTabelasBackup());
    }

    // The export reads a "SELECT * ... ORDER BY" table in its own order and
    // orders the rows itself: the packet must be the one the engine's
    // ORDER BY gives (nulls first, texts by their 1252 bytes without their
    // trailing blanks, numbers by value), and a key it does not order
    // itself (a timestamp) is left to the engine.
    void exportacaoOrdenaComoOMotor()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        db::Conexao &c = dm.MainConnection();
        {
            // The table is committed in a transaction of its own, because Firebird lets it be used
            // only after that commit.
            auto t = c.iniciaTransacao();
            c.executaDireto(QStringLiteral("CREATE TABLE T_ORDEM (K VARCHAR(12), N NUMERIC(9,2), D DATE, "
                                           "H TIMESTAMP, X VARCHAR(20))"), *t);
            t->commit();
        }
        // x is the row's label: it is no sort key, and the order of the labels shows how the rows
        // came out.
        struct Linha { Valor k, n, d, h; QString x; };
        // Each row covers a trap. "€" is byte 80 in 1252 and sorts before "é" (E9), though its
        // Unicode value is higher. "a " and "a" tie in K, so N decides: -3.00 before -2.00.
        // "a\x01" tells dropping blanks from padding with them, since 01 is below the blank's 20.
        // Decimal{150, 2} is 1.50, and rows 1 and 8 share it.
        const QList<Linha> linhas{
            {Valor("b"), Valor(db::Decimal{150, 2}), Valor(QDate(2024, 1, 2)), Valor(QDateTime({2024, 1, 2}, {10, 0})), "1"},
            {Valor("€uro"), Valor(db::Decimal{-5, 2}), Valor(), Valor(QDateTime({2023, 5, 1}, {9, 0})), "2"},
            {Valor("é"), Valor(db::Decimal{0, 2}), Valor(QDate(1999, 12, 31)), Valor(), "3"},
            {Valor(), Valor(db::Decimal{7, 2}), Valor(QDate(2024, 1, 1)), Valor(QDateTime({2025, 1, 1}, {0, 0})), "4"},
            {Valor("a "), Valor(db::Decimal{-300, 2}), Valor(QDate(2020, 2, 29)), Valor(QDateTime({2020, 1, 1}, {0, 1})), "5"},
            {Valor("a"), Valor(db::Decimal{-200, 2}), Valor(QDate(2020, 2, 28)), Valor(QDateTime({2020, 1, 1}, {0, 2})), "6"},
            {Valor(QStringLiteral("a\x01")), Valor(), Valor(QDate(2021, 3, 1)), Valor(QDateTime({2021, 1, 1}, {0, 0})), "7"},
            {Valor("B"), Valor(db::Decimal{150, 2}), Valor(QDate(2024, 1, 3)), Valor(QDateTime({2019, 1, 1}, {0, 0})), "8"},
            {Valor("b"), Valor(db::Decimal{-150, 2}), Valor(QDate(2024, 1, 4)), Valor(QDateTime({2018, 1, 1}, {0, 0})), "9"},
            {Valor(""), Valor(db::Decimal{1, 2}), Valor(QDate(2024, 1, 5)), Valor(QDateTime({2017, 1, 1}, {0, 0})), "10"},
        };
        {
            auto t = c.iniciaTransacao();
            for (const Linha &l : linhas) {
                db::Consulta q(*t, QStringLiteral("INSERT INTO T_ORDEM (K, N, D, H, X) VALUES (:K, :N, :D, :H, :X)"));
                q.define("K", l.k).define("N", l.n).define("D", l.d).define("H", l.h).define("X", l.x);
                q.executa();
            }
            t->commit();
        }
        // PacoteDaConsulta receives neither a module nor a connection, so the main data module has
        // to be set before any exporter runs.
        defineDmPrincipal(&dm);
        // In turn: a text key with a number to break ties, an aliased table in lower case, a date
        // with a null, and the timestamp. By K and N, the labels from "B" on come out as 8, 5, 6,
        // 7, 9, 1, 2, 3.
        const QList<std::pair<QString, QString>> consultas{
            {QStringLiteral("Emitente"), QStringLiteral("SELECT * FROM T_ORDEM ORDER BY K, N")},
            {QStringLiteral("Produtos"), QStringLiteral("select o.* from T_ORDEM o order by o.N")},
            {QStringLiteral("Logradouro"), QStringLiteral("SELECT * FROM T_ORDEM ORDER BY D, K")},
            {QStringLiteral("Usuarios"), QStringLiteral("SELECT * FROM T_ORDEM ORDER BY H")},
        };
        // These four are left out so that each name has a single registration, the one that runs
        // its query.
        auto registros = registraTodas({"Emitente", "Produtos", "Logradouro", "Usuarios"});
        for (const auto &[nome, sql] : consultas)
            registros.push_back(std::make_unique<backup::RegistroTabela>(backup::TabelaBackup{
                .nome = nome, .exporta = [sql] { return backup::PacoteDaConsulta(QStringLiteral("T_ORDEM"), sql); },
                .restaura = {}}));
        const QStringList arquivos = dm.ExportaTabelasBackup();
        for (const auto &[nome, sql] : consultas) {
            // Outside the export: the rows as the engine orders them.
            packet::Pacote esperado = backup::PacoteDaConsulta(QStringLiteral("T_ORDEM"), sql);
            // Keeps the comparison from passing on two empty packets.
            QCOMPARE(esperado.quantidade(), int(linhas.size()));
            // The files follow the order of TabelasExportacao(), not that of consultas: Produtos
            // is second here but sixth there.
            const packet::Pacote exportado =
                backup::LeTabelaXML(arquivos[backup::TabelasExportacao().indexOf(nome)]);
            QStringList ordemEsperada, ordemExportada;
            for (int i = 0; i < esperado.quantidade(); ++i) {
                ordemEsperada << esperado.texto(i, "X");
                ordemExportada << exportado.texto(i, "X");
            }
            // Compared before the whole packets, because a failure here shows the labels where the
            // orders part.
            QCOMPARE(ordemExportada, ordemEsperada);
            // The labels prove only the order; this covers the columns and the other values too.
            QVERIFY(exportado == esperado);
        }
        defineDmPrincipal(nullptr);
    }

    void pacoteDaConsulta()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        defineDmPrincipal(&dm);
        // RDB$DATABASE holds a single row, so the query needs no table of its own. The parameter
        // is -12345.6789: the digits -123456789 with four decimal places.
        const packet::Pacote pacote = backup::PacoteDaConsulta(
            QStringLiteral("TESTE"),
            QStringLiteral("SELECT CAST(:V AS NUMERIC(18,4)) AS VALOR, CAST(NULL AS VARCHAR(10)) AS NADA, "
                           "CAST('' AS VARCHAR(10)) AS VAZIO, CAST('AÇÃO é' AS VARCHAR(20)) AS TEXTO, "
                           "CAST('2023-09-04' AS DATE) AS DIA, CAST(7 AS INTEGER) AS N FROM RDB$DATABASE"),
            {{QStringLiteral("V"), Valor(db::Decimal{-123456789, 4})}});
        // The module is needed only for the query, and it is unset before the checks so that a
        // failing one does not leave a pointer to a destroyed dm.
        defineDmPrincipal(nullptr);
        QCOMPARE(pacote.tabela, QStringLiteral("TESTE"));
        QCOMPARE(pacote.quantidade(), 1);
        QCOMPARE(pacote.colunas[0].tipo, db::Tipo::Numeric);
        // The scale is kept as a positive count of decimals, while Firebird itself describes it as
        // a negative number.
        QCOMPARE(pacote.colunas[0].escala, 4);
        QCOMPARE(pacote.colunas[3].tamanho, 20);
        const QString arquivo = TdmPrincipal::SalvaTabelaXML(pacote, p.pasta(), QStringLiteral("Teste"));
        const packet::Pacote lido = backup::LeTabelaXML(arquivo);
        // Covers the column descriptions as well; the checks below name the value that was lost.
        QVERIFY(lido == pacote);
        QCOMPARE(lido.valor(0, QStringLiteral("VALOR")), Valor(db::Decimal{-123456789, 4}));
        QVERIFY(lido.valor(0, QStringLiteral("NADA")).ehNulo());
        QCOMPARE(lido.valor(0, QStringLiteral("VAZIO")).texto(), QString());
        // The file has to keep an empty text apart from a null, and comparing QStrings cannot tell
        // them apart.
        QVERIFY(!lido.valor(0, QStringLiteral("VAZIO")).ehNulo());
        QCOMPARE(lido.valor(0, QStringLiteral("TEXTO")), Valor("AÇÃO é"));
        QCOMPARE(lido.valor(0, QStringLiteral("DIA")), Valor(QDate(2023, 9, 4)));
        // An INTEGER column comes back as a 64-bit value, hence the qint64.
        QCOMPARE(lido.valor(0, QStringLiteral("N")), Valor(qint64(7)));
    }
};

QTEST_MAIN(TestBackupTabelas)
#include "test_backup_tabelas.moc"
