// The emitter store and its rules on a real database: the service
// credentials by emitter type, the row checksum written on post and checked
// through the selection dataset, the duplicate check, the state-registration
// configuration, and the backup restore.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "core/BackupTabelas.h"
#include "core/URXFWUtils.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKExceptions.h"
#include "core/VEKUtils.h"
#include "core/VEKobjEmitente.h"
#include "core/VEKobjLoginDorsel.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/packet/Pacote.h"
#include "platform/text/Win1252.h"
#include "registers/VEKEmitenteRN.h"
#include "registers/VEKdmEmitente.h"
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

using namespace vek;
using db::Valor;

namespace {

// The last two digits, 81, are the check digits computed from the first twelve, so this number
// passes validation. preencheEmitente relies on that by changing the final 1 to 0 to get a refused
// one.
const QString kCnpj = QStringLiteral("11222333000181");
const QString kCpfResp = QStringLiteral("52998224725");

// One program folder, database and set of data modules per test. The declaration order matters: d
// is built on p and de on &dm, so each must come after what it uses, and destruction then runs the
// other way round.
struct Ambiente {
    ProgramaTeste p;
    DadosTeste d{p};
    dialogs::DialogosRoteirizados roteiro;
    TdmPrincipal dm;
    TdmEmitente de{&dm};

    // Publishes the two modules through the global setters, for code that is not handed a module.
    // Since there is one slot for each module, two Ambiente objects must not be alive at the same
    // time.
    Ambiente()
    {
        defineDmPrincipal(&dm);
        defineDmEmitente(&de);
    }
    // Runs before the members are destroyed, so the globals are already null when de and dm go
    // away. Without it they would keep pointing at dead objects after the test.
    ~Ambiente()
    {
        defineDmEmitente(nullptr);
        defineDmPrincipal(nullptr);
    }

    // The log holds WIN1252 bytes, so they are decoded here before being searched as Unicode text.
    QString log() const { return text::deWin1252(p.leArquivo(QStringLiteral("VEKOffline.log"))); }
    // Reads one column of one emitter. The column name is pasted into the SQL because an
    // identifier cannot be a bound parameter; the code is bound as :C.
    Valor coluna(const QString &coluna, const QString &codigo)
    {
        return d.valor(QStringLiteral("SELECT %1 FROM EMITENTE WHERE COD_EMITENTE = :C").arg(coluna), {{"C", codigo}});
    }
    // Snapshot of the whole table, every column of every row, in a transaction of its own. Sorting
    // by code makes two snapshots comparable with a plain ==, whatever order the rows were
    // inserted in.
    QList<QList<Valor>> linhas()
    {
        auto t = d.conexao().iniciaTransacao();
        db::Consulta q(*t, QStringLiteral("SELECT * FROM EMITENTE ORDER BY COD_EMITENTE"));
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
    // The stored row's checksum checks, read straight from the table.
    bool crcConfere(const QString &codigo)
    {
        auto t = d.conexao().iniciaTransacao();
        db::Consulta q(*t, QStringLiteral("SELECT * FROM EMITENTE WHERE COD_EMITENTE = :C"));
        q.define(QStringLiteral("C"), codigo);
        q.executa();
        // The row must be fetched before it can be checked, and && keeps that order. A code
        // without a row gives false, the same answer as a wrong checksum.
        return q.proxima() && TURXUtils::ValidaURXCRC(TURXLinha::daConsulta(q));
    }
};

} // namespace

// Each test function builds its own Ambiente, so no rows, modules or scripted dialogs carry over
// from one data row or test to the next.
class TestEmitente : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preparaMotorTestes(); }

    void loginDorsel_data();
    void loginDorsel();
    void checksumGravadoEConferido();
    void duplicidade_data();
    void duplicidade();
    void configuraInscricaoEstadual_data();
    void configuraInscricaoEstadual();
    void preencheEmitente();
    void consultasSimples();
    void restauraPulaTerceiraLinha();
    void restauraDuasVezes();
    void exportaERestauraEmBancoVazio();
};

// Expected credentials by type. The login is a prefix, an underscore and the responsible person's
// CPF. Type 1 puts the head office registration in the login and its own in the identification;
// types 2 and 4 do the reverse, so type 2 gives 131234567_52998224725 and 139999999. Types 3 and
// 5, and type 4 without a registration, use the CNPJ for both. Type 0 pairs its document URX with
// the CPF, and type 7 yields empty strings.
void TestEmitente::loginDorsel_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("cpfCnpj");
    QTest::addColumn<QVariant>("ie"); // null QVariant: NULL in the row
    QTest::addColumn<QString>("loginEsperado");
    QTest::addColumn<QString>("identificacaoEsperada");
    const QString ie = QStringLiteral("131234567"), matriz = QStringLiteral("139999999");
    QTest::newRow("0 repartição") << 0 << "URX" << QVariant() << "URX_" + kCpfResp << kCpfResp;
    QTest::newRow("1") << 1 << QStringLiteral("11144477735") << QVariant(ie) << matriz + "_" + kCpfResp << ie;
    QTest::newRow("2") << 2 << kCnpj << QVariant(ie) << ie + "_" + kCpfResp << matriz;
    QTest::newRow("3") << 3 << kCnpj << QVariant() << kCnpj + "_" + kCpfResp << kCnpj;
    QTest::newRow("4 com inscrição") << 4 << kCnpj << QVariant(ie) << ie + "_" + kCpfResp << matriz;
    QTest::newRow("4 sem inscrição") << 4 << kCnpj << QVariant() << kCnpj + "_" + kCpfResp << kCnpj;
    QTest::newRow("4 inscrição vazia") << 4 << kCnpj << QVariant(QString()) << kCnpj + "_" + kCpfResp << kCnpj;
    QTest::newRow("5") << 5 << kCnpj << QVariant(ie) << kCnpj + "_" + kCpfResp << kCnpj;
    QTest::newRow("outro tipo") << 7 << kCnpj << QVariant(ie) << QString() << QString();
}

void TestEmitente::loginDorsel()
{
    QFETCH(int, tipo);
    QFETCH(QString, cpfCnpj);
    QFETCH(QVariant, ie);
    QFETCH(QString, loginEsperado);
    QFETCH(QString, identificacaoEsperada);
    Ambiente a;
    const QString codigo = a.d.emitente({.tipo = tipo, .cpfCnpj = cpfCnpj, .inscEstadual = QString(),
                                         .inscEstadualMatriz = QStringLiteral("139999999"), .cpfResponsavel = kCpfResp});
    // The emitter is created without a registration and only the rows that carry one, or an empty
    // one, go through this update. It writes to the table directly, past the register.
    if (!ie.isNull())
        a.d.executa(QStringLiteral("UPDATE EMITENTE SET INSC_ESTADUAL = :IE WHERE COD_EMITENTE = :C"),
                    {{"IE", ie.toString()}, {"C", codigo}});
    // CriaLoginDORSEL takes no argument: the emitter is whichever code is current in dm, so this
    // has to come first.
    a.dm.SetCodEmitenteAtual(codigo);
    const auto login = a.de.CriaLoginDORSEL();
    QCOMPARE(login->Dominio(), QStringLiteral("TAVISK"));
    QCOMPARE(login->Login(), loginEsperado);
    QCOMPARE(login->IdentificacaoSolicitante(), identificacaoEsperada);

    // No row for the current emitter: nothing made up.
    a.dm.SetCodEmitenteAtual(QStringLiteral("9999999999"));
    const auto nenhum = a.de.CriaLoginDORSEL();
    QCOMPARE(nenhum->Dominio(), QStringLiteral("TAVISK"));
    QVERIFY(nenhum->Login().isEmpty());
}

// Follows one checksum through its life: computed on post, stored, recomputed from a second
// dataset, renewed by an edit through the register, and finally broken by a direct UPDATE.
void TestEmitente::checksumGravadoEConferido()
{
    Ambiente a;
    // A second emitter, so the filter has something to leave out: the selection dataset must show
    // 1 row while filtered and 2 once the filter is removed.
    a.d.emitente({.nome = QStringLiteral("AAA PRIMEIRO")});
    auto &cds = a.de.cdsEmitente;
    cds.abre();
    cds.anexa();
    TEmitenteRN rn(&a.de);
    // Needs the record appended just above. No defineValor sets COD_EMITENTE in this test, yet the
    // row is later found under this code, so the call also puts it into the record.
    const QString codigo = rn.RetornaCodigoEmitente();
    QCOMPARE(codigo.size(), 36);
    cds.defineValor(QStringLiteral("COD_TIPO_EMITENTE"), 2);
    cds.defineValor(QStringLiteral("DESC_EMITENTE"), "ÁGUA MINERAL LTDA");
    cds.defineValor(QStringLiteral("CPF_CNPJ"), kCnpj);
    cds.defineValor(QStringLiteral("INSC_ESTADUAL"), "131234567");
    cds.defineValor(QStringLiteral("INSC_ESTADUAL_MATRIZ"), "139999999");
    cds.defineValor(QStringLiteral("EMAIL"), "agua@exemplo.com");
    // The spaces are deliberate: the expected text below contains 101 without them, so a checksum
    // that skipped the trimming would differ.
    cds.defineValor(QStringLiteral("COD_UNID_ADM"), " 101 ");
    cds.defineValor(QStringLiteral("DESC_UNID_ADM"), "AGÊNCIA");
    cds.defineValor(QStringLiteral("SIGLA_UNID_ADM"), "AGF");
    cds.defineValor(QStringLiteral("MUNICIPIO_UNID_ADM"), "VILA");
    cds.defineValor(QStringLiteral("ATUALIZADO_ONLINE"), 1);
    cds.defineValor(QStringLiteral("DESC_RESPONSAVEL"), "JOSÉ");
    cds.defineValor(QStringLiteral("CPF_RESPONSAVEL"), kCpfResp);
    cds.grava();
    cds.aplicaAtualizacoes();

    // Fields by name, each trimmed, URXCRC left out; SHA-1 of the WIN1252 bytes.
    const QString canonico = QStringLiteral("1") + codigo + QStringLiteral("2") + QStringLiteral("101") + kCnpj
                             + kCpfResp + QStringLiteral("ÁGUA MINERAL LTDA") + QStringLiteral("JOSÉ")
                             + QStringLiteral("AGÊNCIA") + QStringLiteral("agua@exemplo.com")
                             + QStringLiteral("131234567") + QStringLiteral("139999999") + QStringLiteral("VILA")
                             + QStringLiteral("AGF");
    // Computed with Qt's hash and not with CalculaURXCRC, so the program is checked against an
    // independent result. The values are joined with no separator (1, the code, 2, 101 and so on).
    // The encoding counts: Á is one byte in WIN1252 but two in UTF-8, which would give another
    // digest. The hex digits must be upper case.
    const QString dourado = QString::fromLatin1(
        QCryptographicHash::hash(text::paraWin1252(canonico), QCryptographicHash::Sha1).toHex().toUpper());

    // The same sum is expected in the dataset and then in the table, which shows that applying the
    // updates carried it over unchanged.
    const QString postado = cds.valor(QStringLiteral("URXCRC")).texto();
    QCOMPARE(postado, dourado);
    QCOMPARE(a.coluna("URXCRC", codigo).texto(), dourado);

    a.de.FiltraEmitente(codigo);
    QCOMPARE(a.de.cdsSelecionaEmitente.quantidade(), 1);
    // The selection dataset is a different one from the dataset that posted the row, so it must
    // deliver every field that enters the sum for the result to match.
    QCOMPARE(TURXUtils::CalculaURXCRC(TURXRegistroConjunto(a.de.cdsSelecionaEmitente)), dourado);
    QVERIFY(TURXUtils::ValidaURXCRC(TURXRegistroConjunto(a.de.cdsSelecionaEmitente)));

    // An edit through the register keeps the row valid; one behind its back does not.
    QVERIFY(cds.localiza(QStringLiteral("COD_EMITENTE"), codigo));
    cds.edita();
    cds.defineValor(QStringLiteral("DESC_RESPONSAVEL"), "MARIA");
    cds.grava();
    cds.aplicaAtualizacoes();
    QVERIFY(a.crcConfere(codigo));
    // Only the CPF changes here; URXCRC keeps the sum made for the old value, so the two no longer
    // agree.
    a.d.executa(QStringLiteral("UPDATE EMITENTE SET CPF_RESPONSAVEL = '11144477735' WHERE COD_EMITENTE = :C"),
                {{"C", codigo}});
    // Filtering again brings in the changed row. With the copy read earlier the check would still
    // pass.
    a.de.FiltraEmitente(codigo);
    QVERIFY(!TURXUtils::ValidaURXCRC(TURXRegistroConjunto(a.de.cdsSelecionaEmitente)));
    a.de.RemoveFiltroEmitente();
    QCOMPARE(a.de.cdsSelecionaEmitente.quantidade(), 2);
}

// An emitter is refused when another code already has the same type, document and registration; a
// difference in one of the three is enough to accept it, as with 131234567 against 131234568. NULL
// and an empty registration count as equal, so two type 3 emitters with the same CNPJ and no
// registration collide.
void TestEmitente::duplicidade_data()
{
    QTest::addColumn<int>("tipoGravado");
    QTest::addColumn<QString>("docGravado");
    QTest::addColumn<QVariant>("ieGravada"); // null QVariant: NULL
    QTest::addColumn<bool>("mesmoCodigo");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("doc");
    QTest::addColumn<QString>("ie");
    QTest::addColumn<bool>("aceito");
    const QVariant ie = QStringLiteral("131234567");
    QTest::newRow("mesmo tipo, documento e IE") << 2 << kCnpj << ie << false << 2 << kCnpj << "131234567" << false;
    QTest::newRow("o próprio emitente") << 2 << kCnpj << ie << true << 2 << kCnpj << "131234567" << true;
    QTest::newRow("IE diferente") << 2 << kCnpj << ie << false << 2 << kCnpj << "131234568" << true;
    QTest::newRow("tipo diferente") << 2 << kCnpj << ie << false << 5 << kCnpj << "131234567" << true;
    QTest::newRow("sem IE contra nulo") << 3 << kCnpj << QVariant() << false << 3 << kCnpj << "" << false;
    QTest::newRow("sem IE contra vazio") << 3 << kCnpj << QVariant(QString("")) << false << 3 << kCnpj << "" << false;
    QTest::newRow("IE contra nulo") << 3 << kCnpj << QVariant() << false << 3 << kCnpj << "131234567" << true;
    // Type 0 emitters share the document URX, so without a registration nothing is left to tell
    // two of them apart.
    QTest::newRow("dois URX sem IE") << 0 << "URX" << QVariant() << false << 0 << "URX" << "" << false;
}

void TestEmitente::duplicidade()
{
    QFETCH(int, tipoGravado);
    QFETCH(QString, docGravado);
    QFETCH(QVariant, ieGravada);
    QFETCH(bool, mesmoCodigo);
    QFETCH(int, tipo);
    QFETCH(QString, doc);
    QFETCH(QString, ie);
    QFETCH(bool, aceito);
    Ambiente a;
    const QString gravado = a.d.emitente({.tipo = tipoGravado, .cpfCnpj = docGravado, .inscEstadual = QString()});
    if (!ieGravada.isNull())
        a.d.executa(QStringLiteral("UPDATE EMITENTE SET INSC_ESTADUAL = :IE WHERE COD_EMITENTE = :C"),
                    {{"IE", ieGravada.toString()}, {"C", gravado}});
    TEmitente e;
    // With the stored code the candidate is an edit of that very row, which must not count as its
    // own duplicate. With a fresh GUID it is a different emitter.
    e.setCodEmitente(mesmoCodigo ? gravado : DadosTeste::novoGuid());
    e.setTipoEmitente(tipo);
    e.setCPfCNPJ(doc);
    e.setInscEstadual(ie);
    // Despite the name, true means that no duplicate was found and the emitter may be saved.
    QCOMPARE(a.de.VerificaEmitenteDuplicado(e), aceito);
}

// Types 1 and 2 require both registrations. For types that do not, they are cleared when the type
// changes during an edit (4 to 3) or the record is new, but kept when the type stays the same (4
// to 4, 3 to 3).
void TestEmitente::configuraInscricaoEstadual_data()
{
    QTest::addColumn<int>("tipoGravado");
    QTest::addColumn<QString>("modo"); // editar, inserir, navegar
    QTest::addColumn<int>("tipo");
    QTest::addColumn<bool>("exige");
    QTest::addColumn<bool>("limpa");
    QTest::newRow("editar tipo 4 guarda as inscrições") << 4 << "editar" << 4 << false << false;
    QTest::newRow("editar tipo 3 guarda as inscrições") << 3 << "editar" << 3 << false << false;
    QTest::newRow("mudar de 4 para 3 limpa") << 4 << "editar" << 3 << false << true;
    QTest::newRow("mudar de 2 para 0 limpa") << 2 << "editar" << 0 << false << true;
    QTest::newRow("tipo 1 exige") << 1 << "editar" << 1 << true << false;
    QTest::newRow("mudar de 3 para 2 exige") << 3 << "editar" << 2 << true << false;
    QTest::newRow("novo de tipo 5 limpa") << 4 << "inserir" << 5 << false << true;
    QTest::newRow("navegando não limpa") << 4 << "navegar" << 3 << false << false;
}

void TestEmitente::configuraInscricaoEstadual()
{
    QFETCH(int, tipoGravado);
    QFETCH(QString, modo);
    QFETCH(int, tipo);
    QFETCH(bool, exige);
    QFETCH(bool, limpa);
    Ambiente a;
    // Both registrations start filled, so a field found null at the end can only have been cleared
    // by the call under test.
    const QString codigo = a.d.emitente({.tipo = tipoGravado, .inscEstadual = QStringLiteral("131234567"),
                                         .inscEstadualMatriz = QStringLiteral("139999999")});
    auto &cds = a.de.cdsEmitente;
    cds.abre();
    QVERIFY(cds.localiza(QStringLiteral("COD_EMITENTE"), codigo));
    if (modo == "editar") {
        cds.edita();
    } else if (modo == "inserir") {
        cds.anexa();
        // An appended record does not have the stored row's registrations, so they are filled by
        // hand; otherwise null fields would prove nothing about clearing.
        cds.defineValor(QStringLiteral("INSC_ESTADUAL"), "131234567");
        cds.defineValor(QStringLiteral("INSC_ESTADUAL_MATRIZ"), "139999999");
    }
    // In the browsing case the record stays untouched and still has type 4. The rule is then
    // called with 3, and must not clear anything in a dataset that is not being edited.
    if (cds.emEdicao())
        cds.defineValor(QStringLiteral("COD_TIPO_EMITENTE"), tipo); // the type combo
    TEmitenteRN rn(&a.de);
    QCOMPARE(rn.ConfiguraInscricaoEstadual(tipo), exige);
    // The two fields always go together: both required with tag 2, or both optional with tag 0.
    // Requiring them never empties them, since no data row has both exige and limpa.
    for (const char *nome : {"INSC_ESTADUAL", "INSC_ESTADUAL_MATRIZ"}) {
        const auto &campo = cds.campo(QLatin1StringView(nome));
        QCOMPARE(campo.obrigatorio, exige);
        QCOMPARE(campo.tag, exige ? 2 : 0);
        QCOMPARE(campo.ehNulo(), limpa);
    }
}

void TestEmitente::preencheEmitente()
{
    Ambiente a;
    const QString codigo = a.d.emitente({.tipo = 0, .cpfCnpj = QStringLiteral("URX"), .inscEstadual = QString(),
                                         .email = QStringLiteral("Repar@Exemplo.com")});
    auto &cds = a.de.cdsEmitente;
    cds.abre();
    QVERIFY(cds.localiza(QStringLiteral("COD_EMITENTE"), codigo));
    cds.edita();
    cds.defineValor(QStringLiteral("CPF_CNPJ"), Valor()); // the window leaves it empty for type 0
    TEmitenteRN rn(&a.de);
    auto e = rn.PreencheEmitente();
    QCOMPARE(e->CodEmitente(), codigo);
    QCOMPARE(e->TipoEmitente(), 0);
    // The field was emptied a few lines above, so for type 0 the document URX is supplied while
    // the object is being filled.
    QCOMPARE(e->CPfCNPJ(), QStringLiteral("URX"));
    QCOMPARE(e->Email(), QStringLiteral("repar@exemplo.com"));
    QCOMPARE(e->AtualizadoOnline(), 1);
    QVERIFY(e->URXCRC().isEmpty());
    QVERIFY(rn.ValidaDuplicidade()); // only itself
    // Inserted straight into the table while the first emitter is still being edited. The answer
    // changes from true to false, so ValidaDuplicidade looks at the database again on each call.
    a.d.emitente({.tipo = 0, .cpfCnpj = QStringLiteral("URX"), .inscEstadual = QString()});
    QVERIFY(!rn.ValidaDuplicidade()); // a second tax office without a registration
    cds.cancela();

    // A new record draws a new code each time and takes it.
    cds.anexa();
    const QString c1 = rn.PreencheEmitente()->CodEmitente();
    QCOMPARE(cds.valor(QStringLiteral("COD_EMITENTE")).texto(), c1);
    QVERIFY(rn.PreencheEmitente()->CodEmitente() != c1);
    cds.defineValor(QStringLiteral("COD_TIPO_EMITENTE"), 3);
    // The check digits for 112223330001 are 81, so ending in 80 makes only the second one wrong.
    // Type 3 is set first because a type 0 record would get URX as its document.
    cds.defineValor(QStringLiteral("CPF_CNPJ"), "11222333000180");
    try {
        rn.PreencheEmitente();
        QFAIL("CNPJ inválido aceito");
    } catch (const EObjetoInvalido &x) {
        // Checking the code ties the exception to this rejection; one raised for another field
        // left empty in the new record would not satisfy the test.
        QCOMPARE(x.Codigo(), 26);
    }
    cds.cancela();
}

void TestEmitente::consultasSimples()
{
    Ambiente a;
    QCOMPARE(a.de.ContaEmitentes(), 0);
    const QString e1 = a.d.emitente({.nome = QStringLiteral("Padaria São João")});
    const QString e2 = a.d.emitente({.nome = QStringLiteral("ZZ ONLINE"), .atualizadoOnline = 0});
    QCOMPARE(a.de.ContaEmitentes(), 2);
    // The name was given in mixed case and comes back in capitals, accented letters included.
    QCOMPARE(a.de.ObtemNomeEmitente(e1), QStringLiteral("PADARIA SÃO JOÃO"));
    QCOMPARE(a.de.ObtemNomeEmitente(QStringLiteral("NENHUM")), QString());
    // Numbers 1 to 3 get the default status and number 4 gets status 2. The total further down
    // must be 3, so the one with status 2 is not counted as available.
    a.d.numeros({.codEmitente = e1, .primeiro = 1, .ultimo = 3});
    a.d.numeros({.codEmitente = e1, .primeiro = 4, .ultimo = 4, .status = 2});

    auto &cds = a.de.cdsEmitente;
    cds.abre();
    TEmitenteRN rn(&a.de);
    a.de.SelecionaEmitente(e1);
    QCOMPARE(a.dm.CodEmitenteAtual(), e1);
    // The questions put to rn concern the row under the cursor of cdsEmitente, so each group of
    // checks starts by moving it. EmitenteNaoSelecionado compares that row with the current
    // emitter, which stays e1 until the end of this part.
    QVERIFY(cds.localiza(QStringLiteral("COD_EMITENTE"), e1));
    QVERIFY(!rn.EmitenteNaoSelecionado());
    QVERIFY(!rn.EmitenteAtualizadoOnline());
    QCOMPARE(rn.RetornaAtualizadoOnline(), 1);
    QVERIFY(cds.localiza(QStringLiteral("COD_EMITENTE"), e2));
    QVERIFY(rn.EmitenteNaoSelecionado());
    // The sense is inverted from the stored flag: e2 was created with atualizadoOnline = 0 and
    // answers true, while e1 answers false.
    QVERIFY(rn.EmitenteAtualizadoOnline());

    a.de.cdsSelecionaEmitente.abre();
    QVERIFY(a.de.cdsSelecionaEmitente.localiza(QStringLiteral("COD_EMITENTE"), e2));
    // Without an argument, the emitter comes from the cursor and not from the caller, so the
    // dataset has to be positioned first.
    rn.SelecionaEmitente();
    QCOMPARE(a.dm.CodEmitenteAtual(), e2);

    a.de.cdsEmitentesComSequencias.abre();
    // Only e1 appears, because e2 has no numbers at all.
    QCOMPARE(a.de.cdsEmitentesComSequencias.quantidade(), 1);
    QCOMPARE(a.de.cdsEmitentesComSequencias.valor(QStringLiteral("TOTAL_SEQUENCIA")).inteiro(), 3);
    QCOMPARE(a.de.cdsEmitentesComSequencias.campo(QStringLiteral("TOTAL_SEQUENCIA")).rotulo,
             QStringLiteral("TOTAL SEQUÊNCIAS DISPONÍVEIS"));
}

// One bad row must not stop a restore: the rows after it still go in, rows already stored are left
// alone, and the result reports the failure.
void TestEmitente::restauraPulaTerceiraLinha()
{
    Ambiente a;
    // Four emitters exported as the backup does; the third then gets an
    // invalid CPF in the packet.
    QStringList codigos;
    for (int i = 0; i < 4; ++i)
        codigos << a.d.emitente({.nome = QStringLiteral("EMITENTE %1").arg(i)});
    // A recognisable text instead of a real checksum. Finding it again after the restore shows
    // that the value comes from the packet and is neither recomputed nor verified on the way in.
    a.d.executa(QStringLiteral("UPDATE EMITENTE SET URXCRC = 'CRC-' || COD_EMITENTE"));
    packet::Pacote p = backup::PacoteDaConsulta(a.dm, QStringLiteral("EMITENTE"),
                                                QStringLiteral("SELECT * FROM EMITENTE ORDER BY DESC_EMITENTE"));
    QCOMPARE(p.quantidade(), 4);
    // Rows count from 0 and follow the export's order by name, so index 2 is EMITENTE 2, the
    // emitter in codigos[2]. The check digits for 123456789 would be 09, not 00.
    p.linhas[2][p.indice(QStringLiteral("CPF_CNPJ"))] = Valor("12345678900");
    // The first is still in the database with other data: it stays as it is.
    a.d.executa(QStringLiteral("DELETE FROM EMITENTE WHERE COD_EMITENTE <> :C"), {{"C", codigos[0]}});
    // Needs no WHERE, since the DELETE above left a single row.
    a.d.executa(QStringLiteral("UPDATE EMITENTE SET DESC_EMITENTE = 'MANTIDO'"));
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("Emitente.xml"));
    p.grava(arquivo);

    int falhas = 0;
    // Returns false as soon as one row failed, even though the others were restored. The count
    // stays at 1: the row that already exists is skipped without being a failure.
    QVERIFY(!a.de.RestauraEmitentes(arquivo, &falhas));
    QCOMPARE(falhas, 1);
    QCOMPARE(a.coluna("DESC_EMITENTE", codigos[0]), Valor("MANTIDO"));
    QCOMPARE(a.coluna("URXCRC", codigos[1]), Valor("CRC-" + codigos[1]));
    QCOMPARE(a.d.conta(QStringLiteral("EMITENTE"), QStringLiteral("COD_EMITENTE = '%1'").arg(codigos[2])), 0);
    // This row comes after the bad one in the packet, so its presence proves that the loop went
    // on.
    QCOMPARE(a.coluna("DESC_EMITENTE", codigos[3]), Valor("EMITENTE 3"));

    // One failed row gives one error message, which names the setter that refused the value; the
    // same failure is also written to the log.
    QCOMPARE(a.roteiro.mostradas().size(), 1);
    const auto &m = a.roteiro.mostradas().first();
    QCOMPARE(m.tipo, dialogs::Tipo::Erro);
    QVERIFY(m.texto.startsWith(QStringLiteral("Ocorreu o seguinte erro ao restaurar os dados do Emitente \n\r\n\r")));
    QVERIFY(m.texto.contains(QStringLiteral("setCPfCNPJ")));
    QVERIFY(a.log().contains(QStringLiteral("[{3507C3BC-E04E-49F3-BA53-D83B832B0612}]")));
}

// Restoring is repeatable. The first run refills an emptied table exactly as it was; the second
// finds each row already there, changes nothing and still succeeds.
void TestEmitente::restauraDuasVezes()
{
    Ambiente a;
    a.d.emitente();
    a.d.emitente({.tipo = 0, .cpfCnpj = QStringLiteral("URX"), .inscEstadual = QString()});
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("Emitente.xml"));
    backup::TabelaRegistrada(QStringLiteral("Emitente"))->exporta().grava(arquivo);
    const auto antes = a.linhas();
    a.d.executa(QStringLiteral("DELETE FROM EMITENTE"));
    QVERIFY(a.de.RestauraEmitentes(arquivo));
    QCOMPARE(a.linhas(), antes);
    // Starts at a value no count can have, so reading 0 afterwards proves that the call wrote it.
    int falhas = -5;
    QVERIFY(a.de.RestauraEmitentes(arquivo, &falhas));
    QCOMPARE(falhas, 0);
    QCOMPARE(a.linhas(), antes);
    // Neither of the two restores may have shown a message. This also makes the single message
    // expected below belong to the missing file.
    QVERIFY(a.roteiro.mostradas().isEmpty());

    // A missing packet is a failure, reported once.
    QVERIFY(!a.de.RestauraEmitentes(dir.filePath(QStringLiteral("nenhum.xml"))));
    QCOMPARE(a.roteiro.mostradas().size(), 1);
}

// The full trip of a backup: rows with checksums made by the register are exported, saved,
// transformed and restored into a second, empty database, where every column and checksum must
// match.
void TestEmitente::exportaERestauraEmBancoVazio()
{
    QTemporaryDir copia;
    QList<QList<Valor>> originais;
    QStringList codigos;
    {
        // The inner block ends this Ambiente before the next one is created. If both lived at
        // once, the destructor of the first would null the globals the second had set. The folder,
        // the rows and the codes are declared outside because they are needed afterwards.
        Ambiente a;
        a.de.cdsEmitente.abre();
        // Checksums made by the register, nulls and accents included.
        codigos << a.d.emitente({.nome = QStringLiteral("AÇOUGUE BOI"), .email = QStringLiteral("x@y.com")})
                << a.d.emitente({.tipo = 3, .inscEstadual = QString(), .inscEstadualMatriz = QString()});
        // Puts a NULL and an empty text into the same row, because a restore that confused the two
        // would change the snapshot.
        a.d.executa(QStringLiteral("UPDATE EMITENTE SET ATUALIZADO_ONLINE = NULL, COD_UNID_ADM = '' "
                                   "WHERE COD_EMITENTE = :C"),
                    {{"C", codigos[1]}});
        // The dataset was opened while the table was still empty, so it has to be read again
        // before localiza can find the new rows.
        a.de.cdsEmitente.reabre();
        for (const QString &c : codigos) {
            QVERIFY(a.de.cdsEmitente.localiza(QStringLiteral("COD_EMITENTE"), c));
            // An edit posted without changing a value is enough to have the register compute the
            // checksum. The rows must be applied before the snapshot is taken, or it would hold
            // the old sums.
            a.de.cdsEmitente.edita();
            a.de.cdsEmitente.grava();
        }
        a.de.cdsEmitente.aplicaAtualizacoes();
        originais = a.linhas();
        for (const QString &c : codigos)
            QVERIFY(a.crcConfere(c));
        const auto tabela = backup::TabelaRegistrada(QStringLiteral("Emitente"));
        QVERIFY(tabela.has_value());
        TdmPrincipal::SalvaTabelaXML(tabela->exporta(), copia.path(), QStringLiteral("Emitente"));
    }
    const QString arquivo = copia.filePath(QStringLiteral("Emitente.xml"));
    // Source and target are the same path, so the saved file is replaced in place, and the restore
    // below reads the transformed one.
    TransformaArquivoBackup(arquivo, arquivo);
    Ambiente vazio;
    QCOMPARE(vazio.d.conta(QStringLiteral("EMITENTE")), 0);
    // Only the path is passed, so vazio must already be alive for its database to receive the
    // rows.
    QVERIFY(backup::TabelaRegistrada(QStringLiteral("Emitente"))->restaura(arquivo));
    QCOMPARE(vazio.linhas(), originais);
    for (const QString &c : codigos)
        QVERIFY(vazio.crcConfere(c));
}

QTEST_MAIN(TestEmitente)
#include "test_emitente.moc"
