// The tables of the backup: registrations while a module lives, the export
// of the ten entries in their order into the program's own work folder,
// through the packet and the byte transform, and the packet of a query.
#include "ProgramaTeste.h"
#include "core/BackupTabelas.h"
#include "core/URXFWUtils.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKUtils.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/packet/Pacote.h"
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>
#include <vector>

using namespace vek;
using db::Valor;

namespace {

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
    std::vector<std::unique_ptr<backup::RegistroTabela>> r;
    for (const QString &nome : backup::TabelasExportacao())
        if (!exceto.contains(nome))
            r.push_back(std::make_unique<backup::RegistroTabela>(
                backup::TabelaBackup{.nome = nome, .exporta = [nome] { return pacoteDe(nome); }, .restaura = {}}));
    return r;
}

} // namespace

class TestBackupTabelas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preparaMotorTestes(); }

    void nomesNaOrdem()
    {
        QCOMPARE(backup::TabelasExportacao(),
                 QStringList({"DestinatarioNF", "Emitente", "Itens_Nota", "Logradouro", "Nota_Fiscal", "Produtos",
                              "RemententeNF", "RemetenteDestinatarioTransportador", "Usuarios", "TransportadorNF"}));
    }

    void registroEnquantoVive()
    {
        QVERIFY(!backup::TabelaRegistrada(QStringLiteral("Produtos")));
        auto antigo = std::make_unique<backup::RegistroTabela>(backup::TabelaBackup{
            .nome = QStringLiteral("Produtos"), .exporta = [] { return pacoteDe(QStringLiteral("A")); }, .restaura = {}});
        QCOMPARE(backup::TabelaRegistrada(QStringLiteral("Produtos"))->exporta().tabela, QStringLiteral("A"));
        QVERIFY(!backup::TabelaRegistrada(QStringLiteral("produtos"))); // exact spelling
        {
            backup::RegistroTabela novo(backup::TabelaBackup{
                .nome = QStringLiteral("Produtos"), .exporta = [] { return pacoteDe(QStringLiteral("B")); },
                .restaura = [](const QString &) { return true; }});
            QCOMPARE(backup::TabelaRegistrada(QStringLiteral("Produtos"))->exporta().tabela, QStringLiteral("B"));
            // The older one going away leaves the newer in place.
            antigo.reset();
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
        QCOMPARE(pasta, QDir(p.pasta()).filePath(QStringLiteral("Temp/Backup/")));
        QDir().mkpath(pasta);
        QFile velho(pasta + QStringLiteral("Antigo.xml"));
        QVERIFY(velho.open(QIODevice::WriteOnly));
        velho.close();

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
            QVERIFY(packet::Pacote::desserializa(TransformaBytesBackup(bruto)) == pacoteDe(nome));
            QVERIFY(backup::LeTabelaXML(arquivos[i]) == pacoteDe(nome));
        }
        QVERIFY(!QFile::exists(pasta + QStringLiteral("Antigo.xml")));
        QCOMPARE(QDir(pasta).entryList(QDir::Files).size(), 10);
    }

    void entradaSemRegistro()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        const QString pasta = TdmPrincipal::PastaTrabalhoBackup();
        QDir().mkpath(pasta);
        QFile velho(pasta + QStringLiteral("Emitente.xml"));
        QVERIFY(velho.open(QIODevice::WriteOnly));
        velho.close();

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
        backup::RegistroTabela falho(backup::TabelaBackup{
            .nome = QStringLiteral("Usuarios"),
            .exporta = []() -> packet::Pacote { throw std::runtime_error("banco indisponível"); },
            .restaura = {}});
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, dm.ExportaTabelasBackup());
    }

    void pacoteDaConsulta()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        defineDmPrincipal(&dm);
        const packet::Pacote pacote = backup::PacoteDaConsulta(
            QStringLiteral("TESTE"),
            QStringLiteral("SELECT CAST(:V AS NUMERIC(18,4)) AS VALOR, CAST(NULL AS VARCHAR(10)) AS NADA, "
                           "CAST('' AS VARCHAR(10)) AS VAZIO, CAST('AÇÃO é' AS VARCHAR(20)) AS TEXTO, "
                           "CAST('2023-09-04' AS DATE) AS DIA, CAST(7 AS INTEGER) AS N FROM RDB$DATABASE"),
            {{QStringLiteral("V"), Valor(db::Decimal{-123456789, 4})}});
        defineDmPrincipal(nullptr);
        QCOMPARE(pacote.tabela, QStringLiteral("TESTE"));
        QCOMPARE(pacote.quantidade(), 1);
        QCOMPARE(pacote.colunas[0].tipo, db::Tipo::Numeric);
        QCOMPARE(pacote.colunas[0].escala, 4);
        QCOMPARE(pacote.colunas[3].tamanho, 20);
        const QString arquivo = TdmPrincipal::SalvaTabelaXML(pacote, p.pasta(), QStringLiteral("Teste"));
        const packet::Pacote lido = backup::LeTabelaXML(arquivo);
        QVERIFY(lido == pacote);
        QCOMPARE(lido.valor(0, QStringLiteral("VALOR")), Valor(db::Decimal{-123456789, 4}));
        QVERIFY(lido.valor(0, QStringLiteral("NADA")).ehNulo());
        QCOMPARE(lido.valor(0, QStringLiteral("VAZIO")).texto(), QString());
        QVERIFY(!lido.valor(0, QStringLiteral("VAZIO")).ehNulo());
        QCOMPARE(lido.valor(0, QStringLiteral("TEXTO")), Valor("AÇÃO é"));
        QCOMPARE(lido.valor(0, QStringLiteral("DIA")), Valor(QDate(2023, 9, 4)));
        QCOMPARE(lido.valor(0, QStringLiteral("N")), Valor(qint64(7)));
    }
};

QTEST_MAIN(TestBackupTabelas)
#include "test_backup_tabelas.moc"
