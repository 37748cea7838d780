// A database's registers and invoices go into a backup archive and come back
// whole into an empty database, through the program's own modules.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "app/ModulosDados.h"
#include "core/HashSenha.h"
#include "core/VEKBackupRestoreRN.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKUtils.h"
#include "invoices/VEKdmItensNota.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "core/URXFWUtils.h"
#include "core/VEKdmParamentros.h"
#include "core/VEKdmUsuarios.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace vek;

namespace {

// The program's modules on the program folder's database.

// Every row of the ten tables of the backup, as text, in key order.
QStringList conteudo(const QString &banco)
{
    // Each table comes with the text that goes after ORDER BY, so the items can sort by invoice
    // and then by item number. The rows are read with SELECT *, so a column added to a table
    // enters the comparison without a change here.
    const QList<std::pair<QString, QString>> tabelas{
        {"EMITENTE", "COD_EMITENTE"},
        {"LOGRADOURO", "COD_USUARIO"},
        {"REMET_DESTIN_TRANSP", "COD_REMET_DEST_TRANSP"},
        {"PRODUTOS", "COD_PRODUTO"},
        {"USUARIOS", "COD_USUARIO"},
        {"NOTA_FISCAL", "SQ_NOTA_FISCAL"},
        {"NF_ITENS_NOTA", "SQ_NOTA_FISCAL, ITEM_NOTA"},
        {"NF_REMETENTE", "SQ_NOTA_FISCAL"},
        {"NF_DESTINATARIO", "SQ_NOTA_FISCAL"},
        {"NF_TRANSPORTADOR", "SQ_NOTA_FISCAL"}};
    QStringList r;
    // Opens its own connection to the file and closes it on return, with the transaction going
    // first. The test depends on that, since it later deletes and replaces this same file.
    auto c = db::Conexao::abre({banco});
    auto t = c->iniciaTransacao();
    for (const auto &[tabela, chave] : tabelas) {
        db::Consulta q(*t, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(tabela, chave));
        q.executa();
        while (q.proxima()) {
            QStringList valores;
            // The invoice restores go through the invoice objects, which
            // hold no null: an empty or zero value stands for it.
            // Their checksums are computed again on what they restore (a
            // zero where a null was gives another digest); the test checks
            // them apart.
            for (int i = 0; i < q.colunas().size(); ++i) {
                QString v = q.valor(i).ehNulo() ? QString() : q.valor(i).texto();
                // Only the presence of a digest is compared here: a filled one becomes "digest",
                // an empty one "sem digest". A checksum lost in the restore still shows as a
                // difference.
                if ((tabela == QLatin1String("NOTA_FISCAL") || tabela == QLatin1String("NF_ITENS_NOTA")) &&
                    q.colunas()[i].nome == QLatin1String("URXCRC"))
                    v = v.isEmpty() ? QStringLiteral("sem digest") : QStringLiteral("digest");
                // Null, 0, 0.0000 and the zero date all end as empty text, so a null that comes
                // back as 0 compares equal. This holds for all ten tables, so a change between
                // null and zero is not noticed in any of them.
                if (v == QLatin1String("0") || v == QLatin1String("0.0000") ||
                    v == QLatin1String("1899-12-30T00:00:00.000"))
                    v.clear();
                valores << v;
            }
            // The table name leads the row, so equal values in two tables do not pass for the same
            // row.
            r << tabela + QLatin1Char(':') + valores.join(QLatin1Char('|'));
        }
    }
    return r;
}

} // namespace

// One long test follows the data through the whole trip: fill a database, store the checksums,
// note the rows, back up, put an empty database in its place, restore, and compare the rows.
// Modules and connections live in inner blocks because the database file is swapped between the
// steps.
class TestBackupIdaVolta : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        preparaMotorTestes();
        // The iteration count is set before the test hashes any password with senha::gera.
        senha::defineIteracoes(1000);
    }

    void idaEVolta()
    {
        ProgramaTeste programa;
        dialogs::DialogosRoteirizados roteiro;
        QString emitente;
        {
            DadosTeste d(programa);
            emitente = d.emitente();
            // The apostrophe, the ampersand and the accented letter have to survive SQL, XML and
            // the change of encoding.
            d.parte({.codEmitente = emitente, .nome = "D'ÁVILA & FILHOS"});
            d.parte({.codEmitente = emitente, .tipoCadastrado = 2, .nome = "TRANSPORTES LTDA", .numero = std::nullopt});
            d.numeros({.codEmitente = emitente, .primeiro = 1, .ultimo = 3, .status = 2});
            for (int n = 1; n <= 2; ++n)
                d.nota({.codEmitente = emitente, .numero = DadosTeste::numero9(n), .itens = 3});
            // A draft has no number to be known by: it is not restored.
            d.nota({.codEmitente = emitente, .status = 4, .itens = 1});
            d.executa("INSERT INTO PRODUTOS (COD_GRUPO, COD_PRODUTO, DESC_PRODUTO, DESC_GRUPO) "
                      "VALUES (1, 40, 'MILHO ÇÃO', 'PRODUTOS AGRÍCOLAS')");
            d.executa("INSERT INTO USUARIOS (COD_USUARIO, DESC_USUARIO, CPF, LOGIN, SENHA, COD_PERFIL, CP01, CP02, "
                      "CR01, CR02) VALUES (3, 'MARIA', '52998224725', 'MARIA', :S, 1, 1, 2, :R, :R)",
                      {{"S", senha::gera(EmbaralhaTexto("SEGREDO"))}, {"R", senha::gera(EmbaralhaTexto("AZUL"))}});
            // The user's checksum depends on the row as it is stored, so the row is inserted
            // first, read back whole, and only then updated with the result.
            auto t = d.conexao().iniciaTransacao();
            TURXLinha linha;
            {
                db::Consulta q(*t, "SELECT * FROM USUARIOS WHERE COD_USUARIO = 3");
                q.executa();
                QVERIFY(q.proxima());
                linha = TURXLinha::daConsulta(q);
            }
            db::Consulta u(*t, "UPDATE USUARIOS SET URXCRC = :C WHERE COD_USUARIO = 3");
            u.define("C", TURXUtils::CalculaURXCRC(linha));
            u.executa();
            // Uncommitted, the checksum would not be visible to the modules and connections opened
            // next.
            t->commit();
        }
        {
            // The stored invoices carry their checksums, as the program writes them.
            ModulosDados m;
            // The checksum calls below name an invoice without its issuer, so the current issuer
            // is set before them.
            m.dm.SetCodEmitenteAtual(emitente);
            for (int n = 1; n <= 2; ++n) {
                dmNotaFiscal()->GravaURXCRCNota(DadosTeste::numero9(n), "1");
                dmItensNota()->GravaURXCRCItens(DadosTeste::numero9(n), "1");
            }
            dmNotaFiscal()->AtualizaPartesNotas();
        }
        // Taken after the modules are closed, so the checksums they wrote are part of what the
        // restore has to match.
        QStringList antes = conteudo(programa.banco());
        // Without the draft's rows (every row of its key).
        QString chaveRascunho;
        {
            DadosTeste d(programa);
            chaveRascunho = d.valor("SELECT SQ_NOTA_FISCAL FROM NOTA_FISCAL WHERE COD_STATUS = 4").texto();
        }
        QVERIFY(!chaveRascunho.isEmpty());
        const QStringList comRascunho = antes;
        antes.clear();
        // The key is searched in the whole text of the row, which drops the draft's header
        // together with its items and its other rows, whatever column holds the key.
        for (const QString &l : comRascunho)
            if (!l.contains(chaveRascunho))
                antes << l;
        // Something must have been dropped and more than 20 rows must remain; otherwise the final
        // comparison could pass with little or nothing compared.
        QVERIFY(antes.size() < comRascunho.size());
        QVERIFY(antes.size() > 20);

        const QString pastaBackup = programa.pasta() + "/Backup";
        QDir().mkpath(pastaBackup);
        {
            ModulosDados m;
            QVERIFY(TBackupRestoreRN().RealizaBackup(pastaBackup));
        }
        const QStringList arquivos = QDir(pastaBackup).entryList({"BKP_VEK*.vek"}, QDir::Files);
        QCOMPARE(arquivos.size(), 1);
        const QString arquivo = QDir(pastaBackup).filePath(arquivos.first());
        QProcess lista;
        // The -Z1 option prints one entry name per line. The names can be listed without the
        // password.
        lista.start("unzip", {"-Z1", arquivo});
        lista.waitForFinished();
        // The spelling and order are those of the archive: "RemententeNF" comes before
        // "RemetenteDestinatarioTransportador" because their fifth letters are n and t.
        QCOMPARE(QString::fromUtf8(lista.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"DestinatarioNF.xml", "Emitente.xml", "Itens_Nota.xml", "Logradouro.xml",
                              "Nota_Fiscal.xml", "Produtos.xml", "RemententeNF.xml",
                              "RemetenteDestinatarioTransportador.xml", "TransportadorNF.xml", "Usuarios.xml"}));

        // An empty database in the same place.
        QVERIFY(QFile::remove(programa.banco()));
        QVERIFY(QFile::copy(qEnvironmentVariable("VEK_TEMPLATE_DB"), programa.banco()));
        QFile::setPermissions(programa.banco(), QFile::ReadOwner | QFile::WriteOwner);
        // Shows that the new database really lacks the rows, so that their later presence is the
        // work of the restore.
        QVERIFY(conteudo(programa.banco()) != antes);
        {
            ModulosDados m;
            QVERIFY(TBackupRestoreRN().RealizaRestauracao(arquivo));
            // A second restore over the same rows inserts nothing and succeeds.
            QVERIFY(TBackupRestoreRN().RealizaRestauracao(arquivo));
            // The restored digests are the ones the stores compute.
            m.dm.SetCodEmitenteAtual(emitente);
            // Reads the digests in a fixed order, headers first and then items, so that two
            // readings can be compared position by position. Two invoices with three items each
            // give 2 + 6 = 8 values.
            auto digests = [&] {
                QStringList r;
                ConsultaPrincipal q(m.dm, "SELECT URXCRC FROM NOTA_FISCAL ORDER BY NUMERO_NOTA");
                q.executa();
                while (q.proxima())
                    r << q.valor(0).texto();
                ConsultaPrincipal i(m.dm, "SELECT URXCRC FROM NF_ITENS_NOTA ORDER BY NUMERO_NOTA, ITEM_NOTA");
                i.executa();
                while (i.proxima())
                    r << i.valor(0).texto();
                return r;
            };
            // conteudo only tells whether a digest exists; the values are checked here. They are
            // noted as restored, computed again over the restored rows, and must come out the
            // same.
            const QStringList restaurados = digests();
            for (int n = 1; n <= 2; ++n) {
                dmNotaFiscal()->GravaURXCRCNota(DadosTeste::numero9(n), "1");
                dmItensNota()->GravaURXCRCItens(DadosTeste::numero9(n), "1");
            }
            QCOMPARE(digests(), restaurados);
        }
        const QStringList depois = conteudo(programa.banco());
        // Compares the two lists without regard to order but with repetitions: removeOne takes
        // away one copy at a time, so a row present once before and twice after leaves one copy in
        // sobra. Rows that were lost stay in falta.
        QStringList sobra = depois, falta = antes;
        for (const QString &l : antes)
            sobra.removeOne(l);
        for (const QString &l : depois)
            falta.removeOne(l);
        // With VEK_DIFERENCAS set, the full lists go to that file; the failure message below shows
        // at most three rows of each.
        if (!qEnvironmentVariableIsEmpty("VEK_DIFERENCAS")) {
            QFile f(qEnvironmentVariable("VEK_DIFERENCAS"));
            if (f.open(QIODevice::WriteOnly))
                f.write(("A MAIS\n" + sobra.join("\n") + "\nA MENOS\n" + falta.join("\n")).toUtf8());
        }
        QVERIFY2(sobra.isEmpty() && falta.isEmpty(),
                 qPrintable("a mais: " + sobra.mid(0, 3).join("\n") + "\na menos: " + falta.mid(0, 3).join("\n")));
        // The restore's working folder must be gone once it has finished.
        QVERIFY(!QDir(programa.pasta() + "/Dados/tempDados").exists());
    }
};

QTEST_MAIN(TestBackupIdaVolta)
#include "test_backup_ida_volta.moc"
