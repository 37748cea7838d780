// The address store on a real database: insert (NUMERO null when empty),
// delete, existence, the municipality remap, the dataset's apply inside the
// program's unit of work, and the backup restore (bad rows skipped and
// counted, existing owners kept, export and restore giving the same rows).
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "core/BackupTabelas.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKUtils.h"
#include "core/VEKobjEmitente.h"
#include "core/VEKobjLogradouro.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/packet/Pacote.h"
#include "platform/text/Win1252.h"
#include "registers/VEKdmLogradouro.h"
#include <QTemporaryDir>
#include <QTest>

using namespace vek;
using db::Valor;

namespace {

// Members are built from top to bottom and destroyed from bottom to top. The program folder and
// test data therefore exist before the data modules and outlive them, and dl goes before the dm it
// was built on. Keep that order when adding a member.
struct Ambiente {
    ProgramaTeste p;
    DadosTeste d{p};
    dialogs::DialogosRoteirizados roteiro;
    TdmPrincipal dm;
    TdmLogradouro dl{&dm};
    QString emi;

    // The principal module is registered first, then an emitter is created in the database, and
    // only then can its code become the current one.
    Ambiente()
    {
        defineDmPrincipal(&dm);
        emi = d.emitente();
        dm.SetCodEmitenteAtual(emi);
    }
    // The body runs before the members are destroyed, so the registered pointer is cleared while
    // dm is still alive. A test that builds a second Ambiente starts with nothing registered.
    ~Ambiente() { defineDmPrincipal(nullptr); }

    // The log file holds Windows-1252 bytes. Decoding them lets accented text be compared with
    // ordinary Qt strings.
    QString log() const { return text::deWin1252(p.leArquivo(QStringLiteral("VEKOffline.log"))); }
    // A column name cannot be a bound parameter, so it is put into the text with arg(), while the
    // owner is bound. The tests pass only literal column names.
    Valor coluna(const QString &coluna, const QString &dono)
    {
        return d.valor(QStringLiteral("SELECT %1 FROM LOGRADOURO WHERE COD_USUARIO = :U").arg(coluna), {{"U", dono}});
    }
    // Every row of LOGRADOURO, every column, in owner order.
    QList<QList<Valor>> linhas()
    {
        // The rows are read in a transaction of its own, which ends with this function. The fixed
        // owner order is what lets two results be compared as whole lists, before and after a
        // restore.
        db::Conexao &c = d.conexao();
        auto t = c.iniciaTransacao();
        db::Consulta q(*t, QStringLiteral("SELECT * FROM LOGRADOURO ORDER BY COD_USUARIO"));
        q.executa();
        QList<QList<Valor>> r;
        while (q.proxima()) {
            QList<Valor> l;
            for (int i = 0; i < q.colunas().size(); ++i)
                l << q.valor(i);
            r << l;
        }
        return r;
    }
};

// An address as the party window would hand it over.
TLogradouro endereco(TEmitente &emitente, const QString &dono, const QString &numero)
{
    // The emitter is handed over by pointer. The callers declare it before the address and keep it
    // in scope until the insert is done.
    TLogradouro l;
    l.setEmitente(&emitente);
    l.setCodUsuario(dono);
    l.setCodTipoLogradouro(QStringLiteral("1"));
    // Lower case with accents on input: insere() expects DAS ACÁCIAS and APTO 12 in the table, so
    // the upper-casing has to cover accented letters too.
    l.setDescLogradouro(QStringLiteral("das acácias"));
    // With an empty number the setter is not called at all, and insere() then expects a null in
    // NUMERO, not zero.
    if (!numero.isEmpty())
        l.setNumero(numero);
    l.setDescBairro(QStringLiteral("centro"));
    l.setCodMunicipio(QStringLiteral("46"));
    l.setCodUF(QStringLiteral("14"));
    l.setCodPais(QStringLiteral("276"));
    l.setCep(QStringLiteral("12345678"));
    l.setCodTipoComplemento1(QStringLiteral("AP"));
    l.setDescComplemento1(QStringLiteral("apto 12"));
    l.setTelefoneFax(QStringLiteral("6533334444"));
    return l;
}

// A packet as the backup writes from LOGRADOURO (columns in table order).
packet::Pacote pacoteLogradouro()
{
    packet::Pacote p;
    p.tabela = QStringLiteral("LOGRADOURO");
    // The order here is the order of the values in linhaPacote(), twelve in both; change one and
    // the other must follow. The complement columns are absent, and a packet without them is still
    // restored.
    const QList<std::pair<const char *, db::Tipo>> colunas{
        {"COD_USUARIO", db::Tipo::VarChar}, {"COD_EMITENTE", db::Tipo::VarChar},
        {"COD_TIPO_LOGRADOURO", db::Tipo::Integer}, {"DESC_LOGRADOURO", db::Tipo::VarChar},
        {"NUMERO", db::Tipo::Integer}, {"DESC_BAIRRO", db::Tipo::VarChar}, {"COD_MUNICIPIO", db::Tipo::Integer},
        {"COD_UF", db::Tipo::Integer}, {"COD_PAIS", db::Tipo::Integer}, {"DISTRITO", db::Tipo::VarChar},
        {"CEP", db::Tipo::VarChar}, {"TELEFONE_FAX", db::Tipo::VarChar}};
    for (const auto &[nome, tipo] : colunas)
        p.colunas.append({QString::fromLatin1(nome), tipo, 0, 0, true});
    return p;
}

// The number is taken as a Valor so that a test can pass null, an integer or a text such as "12A",
// although the packet declares the column as Integer.
QList<Valor> linhaPacote(const QString &dono, const QString &emitente, const Valor &numero)
{
    return {dono, emitente, qint64(2), "DOS IPÊS", numero, "JARDIM", qint64(46), qint64(14), qint64(276),
            Valor(), "78000000", Valor()};
}

} // namespace

// Each test builds its own Ambiente, so a test or data row does not depend on what another one
// stored.
class TestLogradouro : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preparaMotorTestes(); }

    void insere_data();
    void insere();
    void insereRecusado_data();
    void insereRecusado();
    void existeEExclui();
    void remapeiaMunicipio();
    void remapeiaDentroDaUnidadeDeTrabalho();
    void aplicaNaMesmaTransacaoDaParte();
    void cancela();
    void listas();
    void restauraPulaLinhaRuim();
    void restauraDuasVezes();
    void restauraPacoteIlegivel();
    void exportaERestauraEmBancoVazio();
};

void TestLogradouro::insere_data()
{
    // The number as typed, and the value then expected in the NUMERO column.
    QTest::addColumn<QString>("numero");
    QTest::addColumn<Valor>("gravado");
    QTest::newRow("sem número: nulo") << QString() << Valor();
    QTest::newRow("número") << QStringLiteral("12") << Valor(qint64(12));
    // The $ prefix marks a hexadecimal number: 1 * 16 + 15 = 31.
    QTest::newRow("hexadecimal") << QStringLiteral("$1F") << Valor(qint64(31));
    QTest::newRow("brancos à esquerda") << QStringLiteral("  7") << Valor(qint64(7));
}

void TestLogradouro::insere()
{
    QFETCH(QString, numero);
    QFETCH(Valor, gravado);
    Ambiente a;
    TEmitente emi;
    emi.setCodEmitente(a.emi);
    // No party is created for this owner. The insert is expected to succeed all the same, so an
    // address can be stored before its party is.
    const QString dono = DadosTeste::novoGuid();
    QVERIFY(a.dl.InsereLogradouro(endereco(emi, dono, numero)));
    QCOMPARE(a.coluna("NUMERO", dono), gravado);
    QCOMPARE(a.coluna("COD_EMITENTE", dono), Valor(a.emi));
    QCOMPARE(a.coluna("DESC_LOGRADOURO", dono), Valor("DAS ACÁCIAS"));
    QCOMPARE(a.coluna("COD_TIPO_COMPLEMENTO1", dono), Valor("AP"));
    QCOMPARE(a.coluna("DESC_COMPLEMENTO1", dono), Valor("APTO 12"));
    // The code was set as the text "46" and comes back as an integer, like the number above.
    QCOMPARE(a.coluna("COD_MUNICIPIO", dono), Valor(qint64(46)));
}

void TestLogradouro::insereRecusado_data()
{
    // The word selects a branch in insereRecusado(). Only "tipo" and "emitente" are compared
    // there; any other word runs the duplicate case.
    QTest::addColumn<QString>("caso");
    QTest::newRow("tipo de logradouro não inteiro") << QStringLiteral("tipo");
    QTest::newRow("sem emitente") << QStringLiteral("emitente");
    QTest::newRow("dono já com endereço") << QStringLiteral("duplicado");
}

void TestLogradouro::insereRecusado()
{
    QFETCH(QString, caso);
    Ambiente a;
    TEmitente emi;
    emi.setCodEmitente(a.emi);
    const QString dono = DadosTeste::novoGuid();
    TLogradouro l = endereco(emi, dono, QStringLiteral("1"));
    // Each case spoils one thing in an otherwise valid address. The duplicate case stores the
    // address once here, so that the insert under test meets an owner already taken.
    if (caso == "tipo")
        l.setCodTipoLogradouro(QStringLiteral("RUA"));
    else if (caso == "emitente")
        l.setEmitente(nullptr);
    else
        QVERIFY(a.dl.InsereLogradouro(l));
    // Counted after the preparation above: 1 in the duplicate case, 0 in the other two. The
    // refused insert must leave that number as it is.
    const qint64 antes = a.d.conta(QStringLiteral("LOGRADOURO"));
    // A refusal comes back as false, not as an exception, and all three cases leave the same code
    // in the log.
    QVERIFY(!a.dl.InsereLogradouro(l));
    QCOMPARE(a.d.conta(QStringLiteral("LOGRADOURO")), antes);
    QVERIFY(a.log().contains(QStringLiteral("[{7A095AA3-6115-40A4-AEA0-B04C38C4FF8B}]")));
}

void TestLogradouro::existeEExclui()
{
    Ambiente a;
    // The owner's address belongs to an emitter that is not the current one. That separates the
    // existence test, which looks at the owner alone, from the deletion, which also needs the
    // right emitter.
    const QString outroEmi = a.d.emitente({.nome = QStringLiteral("OUTRO")});
    const QString dono = a.d.parte({.codEmitente = outroEmi});
    QVERIFY(a.dl.ExisteLogradouro(dono)); // whatever the emitter
    QVERIFY(!a.dl.ExisteLogradouro(DadosTeste::novoGuid()));

    // Under another emitter nothing goes, and that is no error.
    QVERIFY(a.dl.ExcluiLogradouro(a.emi, dono));
    QVERIFY(a.dl.ExisteLogradouro(dono));
    // With the emitter that holds the address the same call does remove it, so the earlier result
    // came from the emitter and not from the owner code.
    QVERIFY(a.dl.ExcluiLogradouro(outroEmi, dono));
    QVERIFY(!a.dl.ExisteLogradouro(dono));
}

void TestLogradouro::remapeiaMunicipio()
{
    Ambiente a;
    const QString outroEmi = a.d.emitente({.nome = QStringLiteral("OUTRO")});
    const QString p1 = a.d.parte({.codEmitente = a.emi, .municipio = 100});
    const QString p2 = a.d.parte({.codEmitente = outroEmi, .municipio = 100});
    const QString p3 = a.d.parte({.codEmitente = a.emi, .municipio = 101});
    // The remap goes by the old code alone. p1 and p2 stand at 100 under different emitters and
    // both move to 200, while p3 at 101 stays.
    QVERIFY(a.dl.AtualizaMunicipioLogradouros(100, 200));
    QCOMPARE(a.coluna("COD_MUNICIPIO", p1), Valor(qint64(200)));
    QCOMPARE(a.coluna("COD_MUNICIPIO", p2), Valor(qint64(200)));
    QCOMPARE(a.coluna("COD_MUNICIPIO", p3), Valor(qint64(101)));
}

void TestLogradouro::remapeiaDentroDaUnidadeDeTrabalho()
{
    // The remap joins an open unit of work instead of rolling it back.
    Ambiente a;
    const QString dono = a.d.parte({.codEmitente = a.emi, .municipio = 100});
    a.dm.IniciaTransacao();
    // A change that is still unconfirmed when the remap runs. If the remap rolled the open unit
    // back, the new CEP would be missing at the end.
    ConsultaPrincipal q(a.dm, QStringLiteral("UPDATE LOGRADOURO SET CEP = '99999999' WHERE COD_USUARIO = :U"));
    q.define(QStringLiteral("U"), dono);
    q.executa();
    QVERIFY(a.dl.AtualizaMunicipioLogradouros(100, 200));
    // If the remap confirmed the unit itself, nothing would be active here; confirming is left to
    // whoever opened it.
    QVERIFY(a.dm.TransacaoAtiva());
    a.dm.ConfirmaTransacao();
    QCOMPARE(a.coluna("CEP", dono), Valor("99999999"));
    QCOMPARE(a.coluna("COD_MUNICIPIO", dono), Valor(qint64(200)));
}

void TestLogradouro::aplicaNaMesmaTransacaoDaParte()
{
    Ambiente a;
    // The same work is done twice, first cancelled and then confirmed. The address and the contact
    // name must share one fate: both counts are 0 in the first pass and 1 in the second.
    for (bool confirma : {false, true}) {
        // Created without an address, so a LOGRADOURO row counted for this owner can come only
        // from the dataset's apply.
        const QString dono = a.d.parte({.codEmitente = a.emi, .comEndereco = false});
        a.dm.IniciaTransacao();
        ConsultaPrincipal q(a.dm, QStringLiteral("UPDATE REMET_DESTIN_TRANSP SET DESC_CONTATO = 'NOVO' "
                                                 "WHERE COD_REMET_DEST_TRANSP = :U"));
        q.define(QStringLiteral("U"), dono);
        q.executa();

        auto &cds = a.dl.cdsLogradouro;
        // The first pass opens the dataset; in the second it is already open from the reopening at
        // the end of the loop.
        if (!cds.ativo())
            cds.abre();
        cds.anexa();
        cds.defineValor(QStringLiteral("COD_USUARIO"), dono);
        cds.defineValor(QStringLiteral("COD_EMITENTE"), a.emi);
        cds.defineValor(QStringLiteral("COD_TIPO_LOGRADOURO"), 1);
        cds.defineValor(QStringLiteral("DESC_LOGRADOURO"), "DAS PALMEIRAS");
        cds.defineValor(QStringLiteral("DESC_BAIRRO"), "CENTRO");
        cds.defineValor(QStringLiteral("COD_MUNICIPIO"), 46);
        cds.defineValor(QStringLiteral("COD_UF"), 14);
        cds.defineValor(QStringLiteral("COD_PAIS"), 276);
        cds.defineValor(QStringLiteral("CEP"), "12345678");
        a.dl.AplicaLogradouro(); // posts the pending insert first
        // The dataset has no pending change as soon as it is applied, before the unit of work is
        // confirmed or cancelled.
        QCOMPARE(cds.estado(), dataset::Estado::Navegacao);
        QCOMPARE(cds.quantidadeAlteracoes(), 0);
        if (confirma)
            a.dm.ConfirmaTransacao();
        else
            a.dm.CancelaTransacao();
        QCOMPARE(a.d.conta(QStringLiteral("LOGRADOURO"), QStringLiteral("COD_USUARIO = '%1'").arg(dono)),
                 confirma ? 1 : 0);
        QCOMPARE(a.d.conta(QStringLiteral("REMET_DESTIN_TRANSP"),
                           QStringLiteral("COD_REMET_DEST_TRANSP = '%1' AND DESC_CONTATO = 'NOVO'").arg(dono)),
                 confirma ? 1 : 0);
        QVERIFY(!a.dm.TransacaoAtiva());
        // Reopening drops whatever the cancelled pass left in the dataset, so the next one appends
        // to rows read from the database.
        cds.reabre();
    }
}

void TestLogradouro::cancela()
{
    Ambiente a;
    const QString dono = a.d.parte({.codEmitente = a.emi});
    auto &cds = a.dl.cdsLogradouro;
    a.dl.CancelaLogradouro(); // closed: nothing to do
    cds.abre();
    QVERIFY(cds.localiza(QStringLiteral("COD_USUARIO"), dono));
    cds.edita();
    cds.defineValor(QStringLiteral("DESC_BAIRRO"), "OUTRO");
    // Cancelling must both leave edit mode and bring back CENTRO, the district the test data gives
    // a party.
    a.dl.CancelaLogradouro();
    QCOMPARE(cds.estado(), dataset::Estado::Navegacao);
    QCOMPARE(cds.valor(QStringLiteral("DESC_BAIRRO")), Valor("CENTRO"));
    a.dl.CancelaLogradouro(); // browsing: nothing to do
    QCOMPARE(cds.campo(QStringLiteral("NUMERO")).rotulo, QStringLiteral("NÚMERO"));
    QCOMPARE(cds.campo(QStringLiteral("DESC_COMPLEMENTO6")).rotulo, QStringLiteral("COMPLEMENTO 06"));
    // CEP is required and NUMERO is not, which agrees with the null number accepted by the insert.
    QVERIFY(cds.campo(QStringLiteral("CEP")).obrigatorio);
    QVERIFY(!cds.campo(QStringLiteral("NUMERO")).obrigatorio);
}

void TestLogradouro::listas()
{
    Ambiente a;
    a.dl.cdsLkpTipoLogradouro.abre();
    QVERIFY(!a.dl.cdsLkpTipoLogradouro.vazio());
    // The empty start value is not greater than any text, so the first row always passes. QString
    // compares by character code, not by language rules: É (U+00C9) has to come after Z (U+005A).
    QString anterior;
    for (int i = 0; i < a.dl.cdsLkpTipoLogradouro.quantidade(); ++i) {
        a.dl.cdsLkpTipoLogradouro.vaiPara(i);
        const QString atual = a.dl.cdsLkpTipoLogradouro.valor(QStringLiteral("DESC_TIPO_LOGRADOURO")).texto();
        QVERIFY(anterior <= atual);
        anterior = atual;
    }
    // Six lists, each with a position of its own.
    for (int n = 1; n <= 6; ++n)
        a.dl.cdsTipoComplemento(n)->abre();
    // With a single entry the last position would also be 0, and the check that the first list did
    // not move would prove nothing.
    QVERIFY(a.dl.cdsTipoComplemento01.quantidade() > 1);
    a.dl.cdsTipoComplemento02.ultimo();
    QCOMPARE(a.dl.cdsTipoComplemento01.posicao(), 0);
    // Outside 1 to 6 the accessor gives a null pointer, so a caller with a computed number has to
    // check it.
    QCOMPARE(a.dl.cdsTipoComplemento(7), nullptr);
}

void TestLogradouro::restauraPulaLinhaRuim()
{
    Ambiente a;
    const QString outroEmi = a.d.emitente({.nome = QStringLiteral("OUTRO")});
    const QString existente = a.d.parte({.codEmitente = outroEmi, .logradouro = QStringLiteral("ORIGINAL")});
    const QString novo1 = DadosTeste::novoGuid(), ruim = DadosTeste::novoGuid(), novo2 = DadosTeste::novoGuid();

    // The bad row stands third, before a good one. That novo2 is stored shows the restore goes on
    // after a failure.
    packet::Pacote p = pacoteLogradouro();
    p.linhas << linhaPacote(novo1, a.emi, Valor())           // no number
             << linhaPacote(existente, a.emi, qint64(5))     // owner already has one
             << linhaPacote(ruim, a.emi, Valor("12A"))       // not a number
             << linhaPacote(novo2, a.emi, qint64(300));
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("Logradouro.xml"));
    p.grava(arquivo);

    int falhas = 0;
    // One failed row is enough for a false result, although the good rows are kept. The row
    // skipped because its owner exists is no failure, so the count is 1 and not 2.
    QVERIFY(!a.dl.RestauraLogradouros(arquivo, &falhas));
    QCOMPARE(falhas, 1);
    QVERIFY(a.dl.ExisteLogradouro(novo1));
    QCOMPARE(a.coluna("NUMERO", novo1), Valor());
    QCOMPARE(a.coluna("DESC_LOGRADOURO", novo1), Valor("DOS IPÊS"));
    QCOMPARE(a.coluna("DISTRITO", novo1), Valor());
    QVERIFY(!a.dl.ExisteLogradouro(ruim));
    QCOMPARE(a.coluna("NUMERO", novo2), Valor(qint64(300)));
    // The existing address is left as it was, emitter included.
    QCOMPARE(a.coluna("DESC_LOGRADOURO", existente), Valor("ORIGINAL"));
    QCOMPARE(a.coluna("COD_EMITENTE", existente), Valor(outroEmi));
    // The bad number was refused by the address's own check (code 25).
    const QString log = a.log();
    QVERIFY(log.contains(QStringLiteral("[{3FEE3D0C-1306-4371-8037-542B24D02087}]")));
    QVERIFY(log.contains(QStringLiteral("VEKobjLogradouro - setNumero. -> ")));
    // The bad row is reported through the result, the count and the log; no dialog is shown.
    QVERIFY(a.roteiro.mostradas().isEmpty());
}

void TestLogradouro::restauraDuasVezes()
{
    Ambiente a;
    packet::Pacote p = pacoteLogradouro();
    for (int i = 0; i < 3; ++i)
        p.linhas << linhaPacote(DadosTeste::novoGuid(), a.emi, qint64(i + 1));
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("Logradouro.xml"));
    p.grava(arquivo);
    // The failure count is optional and left out here.
    QVERIFY(a.dl.RestauraLogradouros(arquivo));
    const auto depois = a.linhas();
    QCOMPARE(depois.size(), 3);
    // Starts at a value the restore would not give, so the 0 checked below must have been written
    // by the call. Three rows skipped as existing count as no failure.
    int falhas = -5;
    QVERIFY(a.dl.RestauraLogradouros(arquivo, &falhas));
    QCOMPARE(falhas, 0);
    QCOMPARE(a.linhas(), depois);
}

void TestLogradouro::restauraPacoteIlegivel()
{
    Ambiente a;
    QTemporaryDir dir;
    int falhas = 0;
    // The folder is empty, so there is no file to read. The count becomes -1, which tells an
    // unreadable packet from one with failed rows.
    QVERIFY(!a.dl.RestauraLogradouros(dir.filePath(QStringLiteral("Logradouro.xml")), &falhas));
    QCOMPARE(falhas, -1);

    packet::Pacote semColuna = pacoteLogradouro();
    // Only the column definition goes and the packet has no rows, so the refusal comes from the
    // missing column itself and not from a row's values.
    semColuna.colunas.removeLast(); // TELEFONE_FAX
    const QString arquivo = dir.filePath(QStringLiteral("x.xml"));
    semColuna.grava(arquivo);
    QVERIFY(!a.dl.RestauraLogradouros(arquivo, &falhas));
    QVERIFY(a.log().contains(QStringLiteral("[{075A18F2-FD1C-45B0-9D05-8DFA76C14FFF}]")));
}

void TestLogradouro::exportaERestauraEmBancoVazio()
{
    // Declared outside the block because the exported file must outlive the first environment.
    QTemporaryDir copia;
    QList<QList<Valor>> originais;
    {
        // The block ends this environment, and with it its module, before the second one registers
        // its own.
        Ambiente a;
        a.d.parte({.codEmitente = a.emi, .numero = std::nullopt});
        const QString dono = a.d.parte({.codEmitente = a.emi, .logradouro = QStringLiteral("SÃO JOÃO"), .numero = 99999});
        // Values that a text format can easily damage: accents, an empty text, a semicolon and
        // double quotes. The other party keeps a null number.
        a.d.executa(QStringLiteral("UPDATE LOGRADOURO SET DISTRITO = 'DISTRITO ÁGUA', COD_TIPO_COMPLEMENTO2 = 'BL', "
                                   "DESC_COMPLEMENTO2 = '', DESC_COMPLEMENTO6 = 'FUNDOS; \"B\"', "
                                   "TELEFONE_FAX = '65 3333-4444' WHERE COD_USUARIO = :U"),
                    {{"U", dono}});
        originais = a.linhas();
        QCOMPARE(originais.size(), 2);

        const auto tabela = backup::TabelaRegistrada(QStringLiteral("Logradouro"));
        QVERIFY(tabela.has_value());
        const QString arquivo = TdmPrincipal::SalvaTabelaXML(tabela->exporta(), copia.path(), QStringLiteral("Logradouro"));
        QCOMPARE(arquivo, copia.filePath(QStringLiteral("Logradouro.xml")));
    }
    // What the restore of an archive does: undo the transform, then restore.
    const QString arquivo = copia.filePath(QStringLiteral("Logradouro.xml"));
    // Source and target are the same path, so the file is rewritten in place before the restore
    // reads it.
    TransformaArquivoBackup(arquivo, arquivo);
    Ambiente vazio;
    QCOMPARE(vazio.d.conta(QStringLiteral("LOGRADOURO")), 0);
    // The entry is looked up again because the restore must run on the second environment's
    // module. The table was empty, so the rows compared next come from the file alone.
    QVERIFY(backup::TabelaRegistrada(QStringLiteral("Logradouro"))->restaura(arquivo));
    QCOMPARE(vazio.linhas(), originais);
}

// The class is declared in a .cpp file, so the moc output has to be included after it; without
// that its meta-object would be undefined at link time.
QTEST_MAIN(TestLogradouro)
#include "test_logradouro.moc"
