/*
 * Tests how a party (sender, recipient or carrier) and its address are validated, saved, edited,
 * deleted and restored together on a real database. Ambiente plays the window: it opens the two
 * datasets, starts the transaction and fills the fields, and the rules class then works on those
 * datasets through the registered modules. The usual path is inclui() or edita(), then validation,
 * then grava(), which confirms only if nothing was thrown; after a failure the test itself cancels
 * the transaction. Dialogs and the state registration check are scripted, so the tests can read
 * which messages were shown and what was asked.
 */
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "core/BackupTabelas.h"
#include "core/CamposObrigatorios.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/inscricao/InscricaoEstadual.h"
#include "platform/packet/Pacote.h"
#include "registers/VEKModulosTabelas.h"
#include "registers/VEKRemetenteDestinatarioTransportadorRN.h"
#include "registers/VEKdmLogradouro.h"
#include "registers/VEKdmRemetenteDestinatarioTransportador.h"
#include "registers/VEKdmTipoContratado.h"
#include <QTest>

using namespace vek;
using dataset::ConjuntoDados;
using dataset::Estado;
using db::Valor;
using RN = TRemetenteDestinatarioTransportadorRN;

namespace {

// Both check digits are right. The weighted sums are 295 and 347, with remainders 9 and 6 by 11,
// giving 11 - 9 = 2 and 11 - 6 = 5, the final 25. Tests that need a wrong number change its end.
const QString kCpf = QStringLiteral("52998224725");
// Valid as well: sums 214 and 230 leave 5 and 10 by 11, which gives the final digits 6 and 1.
const QString kCnpj = QStringLiteral("11444777000161");
// The rules choose by these whole texts, and a text outside the five, such as "OUTRA", is not
// recognised. Spelling and accents must therefore stay equal to the program's.
const QString kPF = QStringLiteral("PESSOA FÍSICA");
const QString kPJ = QStringLiteral("PESSOA JURÍDICA INSCRITA EM VELMORA");
const QString kPJNaoInscrita = QStringLiteral("PESSOA JURÍDICA NÃO INSCRITA EM VELMORA");
const QString kRural = QStringLiteral("PRODUTOR RURAL PESSOA FÍSICA");
const QString kMei = QStringLiteral("MICROEMPREENDEDOR INDIVIDUAL (MEI)");

// A fresh program with the current emitter, the lookup modules, the address
// store, the party module and a scripted registration check.
struct Ambiente {
    // Built from top to bottom, destroyed in reverse: the dialogs and the registration check are
    // scripted before a module exists, and the modules go before dm, which they were built on.
    ProgramaTeste programa;
    dialogs::DialogosRoteirizados roteiro;
    // Answers 0, accepted, unless a test sets another answer for a given registration.
    inscricao::VerificadorInscricaoRoteirizado verificador{0};
    TdmPrincipal dm;
    TModulosTabelas tabelas{&dm};
    TdmLogradouro logradouro{&dm};
    TdmRemetDestTransp partes{&dm};
    DadosTeste dados{programa};
    QString emitente;

    // The rules class is created without arguments throughout, so it can reach these modules only
    // through the registered pointers. They have to be set before the first RN() call.
    Ambiente()
    {
        defineDmPrincipal(&dm);
        defineDmLogradouro(&logradouro);
        defineDmRemetDestTransp(&partes);
        emitente = dados.emitente();
        dm.SetCodEmitenteAtual(emitente);
    }
    // Unregisters in the reverse order, while the modules are still alive, so that no pointer to a
    // destroyed module is left for the next test.
    ~Ambiente()
    {
        defineDmRemetDestTransp(nullptr);
        defineDmLogradouro(nullptr);
        defineDmPrincipal(nullptr);
    }
    ConjuntoDados &cds() { return partes.cdsRemetenteDestinatarioTransportador; }
    ConjuntoDados &endereco() { return logradouro.cdsLogradouro; }

    // As the window's Incluir does: a transaction, both rows appended, then a
    // valid natural person in the home state.
    void inclui()
    {
        // Both datasets have to be open before the party is appended, because the address row goes
        // along with it.
        cds().abre();
        endereco().abre();
        cds().anexa();
        dm.IniciaTransacao();
        // The address is never appended here; this call prepares its row, so it must come before
        // the address fields are set. The party's code is not set here either, yet tests read it
        // afterwards.
        RN().PreparaInclusao();
        cds().defineValor("COD_TIPO_CADASTRADO", 1);
        cds().defineValor("DESC_TIPO_IDENTIFICACAO", kPF);
        cds().defineValor("CPF_CNPJ", kCpf);
        cds().defineValor("DESC_REMET_DESTIN_TRANSP", "JOSÉ DA SILVA");
        endereco().defineValor("COD_TIPO_LOGRADOURO", 1);
        endereco().defineValor("DESC_LOGRADOURO", "DAS PALMEIRAS");
        endereco().defineValor("DESC_BAIRRO", "CENTRO");
        endereco().defineValor("COD_MUNICIPIO", 46);
        endereco().defineValor("COD_UF", 14);
        endereco().defineValor("COD_PAIS", 276);
        endereco().defineValor("CEP", "12345678");
    }
    // As the window's Editar does.
    void edita(const QString &codigo)
    {
        // Only the party is put into edit. The address follows by itself, as edicao() checks, and
        // for that its dataset has to be open already.
        cds().abre();
        endereco().abre();
        QVERIFY(cds().localiza("COD_REMET_DEST_TRANSP", codigo));
        cds().edita();
        dm.IniciaTransacao();
    }
    void grava()
    {
        // The callback posts and applies the party alone, and the rules class sees to the address
        // around it. If either write throws, the confirmation below is not reached and the
        // transaction stays open, which is why the failure tests call CancelaTransacao()
        // themselves.
        RN().GravaRemetenteDestinatarioTransportador([this] {
            cds().grava();
            cds().aplicaAtualizacoes();
        });
        dm.ConfirmaTransacao();
    }
    QStringList mensagens() const
    {
        // Keeps only the texts, in the order shown; the tests check the dialog type separately.
        QStringList r;
        for (const auto &m : roteiro.mostradas())
            r << m.texto;
        return r;
    }
    qint64 contaParte(const QString &codigo)
    {
        return dados.conta("REMET_DESTIN_TRANSP", "COD_REMET_DEST_TRANSP = '" + codigo + "'");
    }
    qint64 contaEndereco(const QString &codigo) { return dados.conta("LOGRADOURO", "COD_USUARIO = '" + codigo + "'"); }
};

} // namespace

// No test shares data with another: each function, and each data row, builds a new Ambiente with
// its own database content.
class TestPartes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // The party rules in their order, each row one change to a valid party.
    // "resultado" is "true", "false" or the text of the raised required-field
    // message; "mensagens" are the dialogs shown, in order.
    void regras_data()
    {
        QTest::addColumn<QString>("identificacao");
        QTest::addColumn<QString>("cpfCnpj");
        QTest::addColumn<QString>("inscricao");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("bairro");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("cep");
        QTest::addColumn<int>("uf");
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<QStringList>("mensagens");

        const QString cpfInvalido = QStringLiteral("Número CPF/CNPJ inválido!");
        const QString ieInvalida = QStringLiteral("Inscrição Estadual INVÁLIDA para o estado de VELMORA!");
        // Builds the exact text of the exception, with its leading line break. For the district
        // that is a break followed by "Campo (BAIRRO) de preenchimento obrigatorio". The argument
        // is the field's label, not its column name.
        auto obrigatorio = [](const QString &rotulo) {
            return QStringLiteral("\n\rCampo (") + rotulo + QStringLiteral(") de preenchimento obrigatorio");
        };
        // The baseline row. Most rows below differ from it in one value, so the expected result
        // can be put down to that value.
        QTest::newRow("válida") << kPF << kCpf << "" << "JOSÉ" << "CENTRO" << "" << "12345678" << 14 << "true"
                                << QStringList{};
        QTest::newRow("nome vazio") << kPF << kCpf << "" << "" << "CENTRO" << "" << "12345678" << 14
                                    << obrigatorio("NOME / NOME EMPRESARIAL") << QStringList{};
        QTest::newRow("CPF/CNPJ vazio") << kPF << "" << "" << "JOSÉ" << "CENTRO" << "" << "12345678" << 14
                                        << obrigatorio("CPF / CNPJ") << QStringList{};
        // Name and district are both empty and only the name is reported: the party's required
        // fields come before the address's, and the first one missing ends the check.
        QTest::newRow("bairro vazio: o endereço depois da parte")
            << kPF << kCpf << "" << "" << "" << "" << "12345678" << 14 << obrigatorio("NOME / NOME EMPRESARIAL")
            << QStringList{};
        QTest::newRow("bairro vazio") << kPF << kCpf << "" << "JOSÉ" << "" << "" << "12345678" << 14
                                      << obrigatorio("BAIRRO") << QStringList{};
        // The registration is required only because AplicaIdentificacao() marks the field so for
        // this kind; the baseline leaves it empty and passes.
        QTest::newRow("inscrição exigida pela identificação")
            << kPJ << kCnpj << "" << "EMPRESA" << "CENTRO" << "" << "12345678" << 14 << obrigatorio("INSCRIÇÃO ESTADUAL")
            << QStringList{};
        // The valid CPF ends in 5; with a 4 the second check digit no longer fits.
        QTest::newRow("CPF com dígito errado") << kPF << "52998224724" << "" << "JOSÉ" << "CENTRO" << ""
                                               << "12345678" << 14 << "false" << QStringList{cpfInvalido};
        // The valid CPF with a 0 added. Its first eleven digits would pass, so the number must not
        // be cut down to them before the test.
        QTest::newRow("12 dígitos testados como CNPJ") << kPF << "529982247250" << "" << "JOSÉ" << "CENTRO" << ""
                                                       << "12345678" << 14 << "false" << QStringList{cpfInvalido};
        QTest::newRow("13 dígitos testados como CNPJ") << kPF << "5299822472500" << "" << "JOSÉ" << "CENTRO" << ""
                                                       << "12345678" << 14 << "false" << QStringList{cpfInvalido};
        // This kind needs no registration, so a company with a valid CNPJ and an empty
        // registration passes.
        QTest::newRow("CNPJ válido") << kPJNaoInscrita << kCnpj << "" << "EMPRESA" << "CENTRO" << ""
                                     << "12345678" << 14 << "true" << QStringList{};
        QTest::newRow("e-mail válido") << kPF << kCpf << "" << "JOSÉ" << "CENTRO" << "jose@exemplo.com.br"
                                       << "12345678" << 14 << "true" << QStringList{};
        QTest::newRow("e-mail inválido") << kPF << kCpf << "" << "JOSÉ" << "CENTRO" << "jose.exemplo.com"
                                         << "12345678" << 14 << "false" << QStringList{"O e-mail digitado não é válido!"};
        // The e-mail and the CEP are both wrong but only one dialog is expected: validation stops
        // at the first rule that fails, and this row fixes which comes first.
        QTest::newRow("e-mail antes do CEP") << kPF << kCpf << "" << "JOSÉ" << "CENTRO" << "jose@" << "123" << 14
                                             << "false" << QStringList{"O e-mail digitado não é válido!"};
        // Seven digits where the rule asks for eight.
        QTest::newRow("CEP curto") << kPF << kCpf << "" << "JOSÉ" << "CENTRO" << "" << "1234567" << 14 << "false"
                                   << QStringList{"O Campo CEP deve 08 caracteres."};
        // Eleven equal digits satisfy the check-digit sums (54 leaves 10 by 11, and 11 - 10 = 1),
        // so they need a refusal of their own. The CEP is wrong as well, which shows that the CPF
        // is tested first.
        QTest::newRow("CPF antes do CEP") << kPF << "11111111111" << "" << "JOSÉ" << "CENTRO" << "" << "1" << 14
                                          << "false" << QStringList{cpfInvalido};
        QTest::newRow("inscrição aceita") << kPJ << kCnpj << "123456789" << "EMPRESA" << "CENTRO" << ""
                                          << "12345678" << 14 << "true" << QStringList{};
        // regras() scripts the answer 3 for this registration, and an answer other than 0 counts
        // as a refusal in the home state, 14.
        QTest::newRow("inscrição recusada no estado") << kPJ << kCnpj << "999999999" << "EMPRESA" << "CENTRO" << ""
                                                      << "12345678" << 14 << "false" << QStringList{ieInvalida};
        // The same refused registration with the address in state 12 passes without a message. The
        // check is still asked; only its answer has no effect there.
        QTest::newRow("inscrição recusada fora do estado") << kPJ << kCnpj << "999999999" << "EMPRESA" << "CENTRO"
                                                           << "" << "12345678" << 12 << "true" << QStringList{};
    }
    void regras()
    {
        QFETCH(QString, identificacao);
        QFETCH(QString, cpfCnpj);
        QFETCH(QString, inscricao);
        QFETCH(QString, nome);
        QFETCH(QString, bairro);
        QFETCH(QString, email);
        QFETCH(QString, cep);
        QFETCH(int, uf);
        QFETCH(QString, resultado);
        QFETCH(QStringList, mensagens);
        Ambiente a;
        // Scripted before validation runs. Registrations without an answer of their own get the
        // default 0.
        a.verificador.responde("999999999", 3);
        a.inclui();
        // Turns an empty test value into null, the value of a field nobody filled in.
        auto texto = [](const QString &s) { return s.isEmpty() ? Valor() : Valor(s); };
        a.cds().defineValor("DESC_TIPO_IDENTIFICACAO", identificacao);
        // Has to run before the values below are set: PESSOA FÍSICA empties the CPF/CNPJ and the
        // registration, and would wipe out what the row is meant to test.
        RN().AplicaIdentificacao(identificacao);
        a.cds().defineValor("CPF_CNPJ", texto(cpfCnpj));
        a.cds().defineValor("INSC_ESTADUAL", texto(inscricao));
        a.cds().defineValor("DESC_REMET_DESTIN_TRANSP", texto(nome));
        a.cds().defineValor("EMAIL", texto(email));
        a.endereco().defineValor("DESC_BAIRRO", texto(bairro));
        a.endereco().defineValor("CEP", texto(cep));
        a.endereco().defineValor("COD_UF", uf);
        QString obtido;
        // Folds the three outcomes into one text, so a single comparison covers acceptance,
        // refusal with a dialog and a required field raised as an exception.
        try {
            obtido = RN().ValidaRemetenteDestinatarioTransportador() ? "true" : "false";
        } catch (const ECampoObrigatorio &e) {
            obtido = e.mensagem();
        }
        QCOMPARE(obtido, resultado);
        QCOMPARE(a.mensagens(), mensagens);
        for (const auto &m : a.roteiro.mostradas())
            QCOMPARE(m.tipo, dialogs::Tipo::Erro);
        // The outside check is asked only for a registration, always for the home state's code.
        const bool chegouInscricao = resultado == "true" || mensagens.value(0).startsWith("Inscrição");
        // The registration is the last rule. It is reached when the row is accepted or when its
        // own message is the one shown; a required field or an earlier dialog means no call. An
        // accepted row with an empty registration makes none either.
        QCOMPARE(a.verificador.chamadas().size(), chegouInscricao && !inscricao.isEmpty() ? 1 : 0);
        if (!a.verificador.chamadas().isEmpty()) {
            QCOMPARE(a.verificador.chamadas()[0].inscricao, inscricao);
            QCOMPARE(a.verificador.chamadas()[0].uf, QStringLiteral("QK"));
        }
        // Step 1 made the current emitter the owner of both rows.
        QCOMPARE(a.cds().valor("COD_EMITENTE").texto(), a.emitente);
        // Checked for refused rows too, so the ownership must be set before the first rule can
        // stop the validation.
        QCOMPARE(a.endereco().valor("COD_USUARIO"), a.cds().valor("COD_REMET_DEST_TRANSP"));
        QCOMPARE(a.endereco().valor("COD_EMITENTE").texto(), a.emitente);
    }

    // The same kind and CPF/CNPJ without registration, even under another
    // emitter, draws the warning; the save goes on when the rest passes.
    void duplicidade()
    {
        Ambiente a;
        const QString outroEmitente = a.dados.emitente({.cpfCnpj = "06990590000123"});
        // Two parties under another emitter share kind and CPF; one has no registration and the
        // other has 123. The new party has none, so it is the first that it repeats.
        const QString existente = a.dados.parte({.codEmitente = outroEmitente, .identificacao = kPF, .cpfCnpj = kCpf});
        a.dados.parte({.codEmitente = outroEmitente, .identificacao = kPF, .cpfCnpj = kCpf, .inscEstadual = "123"});
        a.inclui();
        QVERIFY(RN().VerificaDuplicidade());
        // A duplicate does not refuse the save. The two calls together show one message, and it is
        // a warning, not an error.
        QVERIFY(RN().ValidaRemetenteDestinatarioTransportador());
        QCOMPARE(a.mensagens(), QStringList{"Já existe um Rementente/Destinatário/Transportador já cadastrado com "
                                            "este CPF/CNPJ e IE."});
        QCOMPARE(a.roteiro.mostradas()[0].tipo, dialogs::Tipo::Aviso);
        a.grava();
        // The two parties prepared above and the one just saved.
        QCOMPARE(a.dados.conta("REMET_DESTIN_TRANSP", "CPF_CNPJ = '" + kCpf + "'"), qint64(3));

        // Another kind, or another registration, is no duplicate; an empty
        // stored registration counts as none.
        QVERIFY(!a.partes.VerificaRemetDestTranspDuplicado(a.emitente, "X", kCpf, "", 2, 0));
        // Registration 456 belongs to nobody, so the same kind and CPF are not enough; with 123
        // the second party matches.
        QVERIFY(!a.partes.VerificaRemetDestTranspDuplicado(a.emitente, "X", kCpf, "456", 1, 0));
        QVERIFY(a.partes.VerificaRemetDestTranspDuplicado(a.emitente, "X", kCpf, "123", 1, 0));
        // Turns the null registrations into empty texts. The same question must still find them,
        // so the comparison has to treat both forms as no registration.
        a.dados.executa("UPDATE REMET_DESTIN_TRANSP SET INSC_ESTADUAL = '' WHERE INSC_ESTADUAL IS NULL");
        QVERIFY(a.partes.VerificaRemetDestTranspDuplicado(a.emitente, "X", kCpf, "", 1, 0));

        // Editing leaves the party itself out: alone with its registration, no duplicate.
        a.edita(existente);
        // No party holds 789. The row being edited has the same kind and CPF, but it must not be
        // counted against itself.
        a.cds().defineValor("INSC_ESTADUAL", "789");
        QVERIFY(!RN().VerificaDuplicidade());
        // Now it repeats the registration of the second party, a different row, and the duplicate
        // is reported.
        a.cds().defineValor("INSC_ESTADUAL", "123");
        QVERIFY(RN().VerificaDuplicidade());
        a.cds().cancela();
        QVERIFY(!RN().VerificaDuplicidade()); // browsing: no check
    }

    // The fourteen-digit rule follows the identification of the row saved.
    void quatorzeDigitos_data()
    {
        QTest::addColumn<QString>("identificacao");
        QTest::addColumn<QString>("cpfCnpj");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("pessoa física, 11") << kPF << kCpf << true;
        QTest::newRow("produtor rural, 11") << kRural << kCpf << true;
        QTest::newRow("inscrita, 11") << kPJ << kCpf << false;
        QTest::newRow("não inscrita, 11") << kPJNaoInscrita << kCpf << false;
        // The valid CNPJ without its last digit: thirteen digits are refused as well, so the rule
        // asks for exactly fourteen and not just for more than eleven.
        QTest::newRow("MEI, 13") << kMei << "1144477700016" << false;
        QTest::newRow("MEI, 14") << kMei << kCnpj << true;
        // A text outside the known kinds falls under no fourteen-digit rule, so eleven digits are
        // accepted.
        QTest::newRow("outro texto") << "OUTRA" << kCpf << true;
    }
    void quatorzeDigitos()
    {
        QFETCH(QString, identificacao);
        QFETCH(QString, cpfCnpj);
        QFETCH(bool, aceito);
        Ambiente a;
        a.inclui();
        // A company identification chosen earlier does not carry over.
        RN().AplicaIdentificacao(kPJ);
        // Only the field changes; AplicaIdentificacao() is not called again. A rule that
        // remembered the company kind applied just before would refuse the eleven digits of a
        // natural person.
        a.cds().defineValor("DESC_TIPO_IDENTIFICACAO", identificacao);
        a.cds().defineValor("CPF_CNPJ", cpfCnpj);
        QCOMPARE(RN().VerificaQuantidadeDigitos(), aceito);
        QCOMPARE(a.mensagens(), aceito ? QStringList{} : QStringList{"O campo CPF/CNPJ deve possuir 14 dígitos."});
    }

    void aplicaIdentificacao()
    {
        Ambiente a;
        a.inclui();
        // A reference to the live field, so the required flag and the value are seen changing
        // after each call below.
        dataset::Campo &ie = a.cds().campo("INSC_ESTADUAL");
        a.cds().defineValor("CPF_CNPJ", kCnpj);
        a.cds().defineValor("INSC_ESTADUAL", "123");
        // The steps below build on each other, each starting from the values the previous one
        // left. This first kind keeps both the CNPJ and the registration.
        auto r = RN().AplicaIdentificacao(kPJ);
        QVERIFY(r && r->tamanhoCpfCnpj == 14 && r->inscricaoObrigatoria && r->quatorzeDigitos);
        QVERIFY(ie.obrigatorio);
        QCOMPARE(ie.valor(), Valor("123"));

        r = RN().AplicaIdentificacao(kPJNaoInscrita);
        QVERIFY(r && r->tamanhoCpfCnpj == 14 && !r->inscricaoObrigatoria && r->quatorzeDigitos);
        QVERIFY(!ie.obrigatorio);
        // A company without state registration loses the registration typed before, but its CNPJ
        // stays.
        QVERIFY(ie.ehNulo());
        QCOMPARE(a.cds().valor("CPF_CNPJ").texto(), kCnpj);

        // The step above emptied the registration. It is filled again so that the unrecognised
        // kind has something it could wrongly change.
        a.cds().defineValor("INSC_ESTADUAL", "123");
        QVERIFY(!RN().AplicaIdentificacao("OUTRA")); // nothing changes
        QCOMPARE(ie.valor(), Valor("123"));

        r = RN().AplicaIdentificacao(kRural);
        // The rural producer gets a size of 11 digits and a required registration, with no
        // fourteen-digit rule.
        QVERIFY(r && r->tamanhoCpfCnpj == 11 && r->inscricaoObrigatoria && !r->quatorzeDigitos);
        QCOMPARE(a.cds().valor("CPF_CNPJ").texto(), kCnpj); // only "PESSOA FÍSICA" empties it

        r = RN().AplicaIdentificacao(kPF);
        QVERIFY(r && r->tamanhoCpfCnpj == 11 && !r->inscricaoObrigatoria);
        QVERIFY(a.cds().campo("CPF_CNPJ").ehNulo());
        QVERIFY(ie.ehNulo());
        // The order counts too, not only the five texts.
        QCOMPARE(RN::TiposIdentificacao(), (QStringList{kPF, kPJ, kPJNaoInscrita, kRural, kMei}));
    }

    // A party and its address are saved together; when the address write
    // fails nothing is left in the database, both rows are back in edit with
    // what was typed, and the next save writes both.
    void semParteOrfaNaInclusao()
    {
        Ambiente a;
        a.inclui();
        // The code already exists before the save, so the test can occupy it in the address table.
        const QString codigo = a.cds().valor("COD_REMET_DEST_TRANSP").texto();
        // Another terminal took the address key first.
        a.dados.parte({.codEmitente = a.emitente, .codigo = codigo});
        // Removing the party again leaves only its address, under the code the new party is about
        // to use. The party can then be inserted, and it is the address that fails.
        a.dados.executa("DELETE FROM REMET_DESTIN_TRANSP WHERE COD_REMET_DEST_TRANSP = '" + codigo + "'");
        // Validation passes: the occupied key is met only when the address is written.
        QVERIFY(RN().ValidaRemetenteDestinatarioTransportador());
        QVERIFY_THROWS_EXCEPTION(db::Erro, a.grava());
        // The exception skipped the confirmation, so the unit is still open. Cancelling it takes
        // back the party insert that had gone through before the address failed.
        a.dm.CancelaTransacao();
        QCOMPARE(a.contaParte(codigo), qint64(0));
        QCOMPARE(a.cds().estado(), Estado::Insercao);
        QCOMPARE(a.cds().valor("DESC_REMET_DESTIN_TRANSP").texto(), QStringLiteral("JOSÉ DA SILVA"));
        // The code stays the same, so the second save writes the same pair instead of creating a
        // new party.
        QCOMPARE(a.cds().valor("COD_REMET_DEST_TRANSP").texto(), codigo);
        QCOMPARE(a.endereco().estado(), Estado::Edicao);
        QCOMPARE(a.endereco().valor("COD_USUARIO").texto(), codigo);

        a.dados.executa("DELETE FROM LOGRADOURO WHERE COD_USUARIO = '" + codigo + "'");
        // No transaction is started before this save, yet both rows have to be stored and none may
        // be left open afterwards.
        a.grava();
        QCOMPARE(a.contaParte(codigo), qint64(1));
        QCOMPARE(a.contaEndereco(codigo), qint64(1));
        // The text typed in the window, which shows that the row is the program's own and not the
        // one another terminal had put there.
        QCOMPARE(a.dados.valor("SELECT DESC_LOGRADOURO FROM LOGRADOURO WHERE COD_USUARIO = '" + codigo + "'"),
                 Valor("DAS PALMEIRAS"));
        QVERIFY(!a.dm.TransacaoAtiva());
    }

    // Saving a party of another emitter makes the current emitter the owner
    // of the party and of its address; a failed address write on an edit
    // leaves both rows as they were in the database.
    void edicao()
    {
        Ambiente a;
        const QString outro = a.dados.emitente({.cpfCnpj = "06990590000123"});
        const QString codigo = a.dados.parte({.codEmitente = outro, .identificacao = kPF, .cpfCnpj = kCpf});
        a.edita(codigo);
        QCOMPARE(a.endereco().estado(), Estado::Edicao); // the address follows the party into edit
        a.cds().defineValor("DESC_REMET_DESTIN_TRANSP", "NOVO NOME");
        // 201 characters pass the validation below but not the database, which makes the address
        // write fail after valid party data.
        a.endereco().defineValor("DESC_COMPLEMENTO1", QString(201, QLatin1Char('C')));
        QVERIFY(RN().ValidaRemetenteDestinatarioTransportador());
        QVERIFY_THROWS_EXCEPTION(db::Erro, a.grava());
        a.dm.CancelaTransacao();
        // Name and emitter are joined so that one read checks both. The old emitter must be back
        // too, since validation had already put the current one on the row.
        QCOMPARE(a.dados.valor("SELECT DESC_REMET_DESTIN_TRANSP || COD_EMITENTE FROM REMET_DESTIN_TRANSP"
                               " WHERE COD_REMET_DEST_TRANSP = '" + codigo + "'"),
                 Valor("PARTE DE TESTE" + outro));
        QCOMPARE(a.cds().estado(), Estado::Edicao);
        QCOMPARE(a.cds().valor("DESC_REMET_DESTIN_TRANSP").texto(), QStringLiteral("NOVO NOME"));
        QCOMPARE(a.endereco().estado(), Estado::Edicao);

        // Only the refused value is corrected. The new name is still in the row from before, so
        // the user need not type it again.
        a.endereco().defineValor("DESC_COMPLEMENTO1", "FUNDOS");
        QVERIFY(RN().ValidaRemetenteDestinatarioTransportador());
        a.grava();
        QCOMPARE(a.dados.valor("SELECT DESC_REMET_DESTIN_TRANSP || COD_EMITENTE FROM REMET_DESTIN_TRANSP"
                               " WHERE COD_REMET_DEST_TRANSP = '" + codigo + "'"),
                 Valor("NOVO NOME" + a.emitente));
        QCOMPARE(a.dados.valor("SELECT DESC_COMPLEMENTO1 || COD_EMITENTE FROM LOGRADOURO WHERE COD_USUARIO = '" + codigo
                               + "'"),
                 Valor("FUNDOS" + a.emitente));
    }

    // An address another terminal removed while the party was on screen:
    // the save is refused and rolled back rather than leave the party alone.
    void enderecoRemovidoPorOutroTerminal()
    {
        Ambiente a;
        const QString codigo = a.dados.parte({.codEmitente = a.emitente, .identificacao = kPF, .cpfCnpj = kCpf});
        a.edita(codigo);
        a.cds().defineValor("DESC_REMET_DESTIN_TRANSP", "OUTRO NOME");
        // Deleted directly in the database; the dataset still shows the address and holds it in
        // edit.
        a.dados.executa("DELETE FROM LOGRADOURO WHERE COD_USUARIO = '" + codigo + "'");
        QVERIFY(RN().ValidaRemetenteDestinatarioTransportador());
        // The type matters: an update that finds no row is not a database error, so the dataset
        // itself must notice it and raise its own.
        QVERIFY_THROWS_EXCEPTION(dataset::Erro, a.grava());
        a.dm.CancelaTransacao();
        QCOMPARE(a.dados.valor("SELECT DESC_REMET_DESTIN_TRANSP FROM REMET_DESTIN_TRANSP WHERE COD_REMET_DEST_TRANSP = '"
                               + codigo + "'"),
                 Valor("PARTE DE TESTE"));
        QCOMPARE(a.cds().estado(), Estado::Edicao);
    }

    // A party left without an address gets a new address row when edited.
    void edicaoSemEndereco()
    {
        Ambiente a;
        const QString codigo = a.dados.parte({.codEmitente = a.emitente, .identificacao = kPF, .cpfCnpj = kCpf,
                                              .comEndereco = false});
        a.edita(codigo);
        // Insertion instead of edit, as there is no row to change. The owner code is not set
        // below, but the count at the end finds the address under it.
        QCOMPARE(a.endereco().estado(), Estado::Insercao);
        a.endereco().defineValor("COD_TIPO_LOGRADOURO", 1);
        a.endereco().defineValor("DESC_LOGRADOURO", "NOVA");
        a.endereco().defineValor("DESC_BAIRRO", "CENTRO");
        a.endereco().defineValor("COD_MUNICIPIO", 46);
        a.endereco().defineValor("COD_UF", 14);
        a.endereco().defineValor("COD_PAIS", 276);
        a.endereco().defineValor("CEP", "12345678");
        QVERIFY(RN().ValidaRemetenteDestinatarioTransportador());
        a.grava();
        QCOMPARE(a.contaEndereco(codigo), qint64(1));
    }

    // The address dataset follows the current party.
    void enderecoAcompanhaParte()
    {
        Ambiente a;
        const QString p1 = a.dados.parte({.codEmitente = a.emitente, .nome = "ANA", .logradouro = "RUA A"});
        const QString p2 = a.dados.parte({.codEmitente = a.emitente, .nome = "BRUNO", .logradouro = "RUA B"});
        // The address is opened before the party here, the other way round from inclui() and
        // edita(); the link must work in this order too.
        a.endereco().abre();
        a.cds().abre();
        // Two addresses exist in the table, but the dataset holds just the one of the current
        // party, ANA.
        QCOMPARE(a.endereco().quantidade(), 1);
        QCOMPARE(a.endereco().valor("DESC_LOGRADOURO").texto(), QStringLiteral("RUA A"));
        // Moving the party dataset alone has to bring the other address in.
        a.cds().proximo();
        QCOMPARE(a.endereco().valor("COD_USUARIO").texto(), p2);
        // The kind lookup and the place lists are opened for the grid.
        QCOMPARE(a.cds().valor("LKP_TIPO_CADASTRADO").texto(), QStringLiteral("REMETENTE / DESTINATÁRIO"));
        Q_UNUSED(p1);
    }

    void exclusao()
    {
        Ambiente a;
        const QString comEndereco = a.dados.parte({.codEmitente = a.emitente, .nome = "ANA"});
        const QString semEndereco = a.dados.parte({.codEmitente = a.emitente, .nome = "BRUNO", .comEndereco = false});
        a.cds().abre();
        QVERIFY(a.cds().localiza("COD_REMET_DEST_TRANSP", comEndereco));
        // The test neither starts nor confirms a transaction. The deletion handles its own, and
        // the last check makes sure none is left open.
        QVERIFY(RN().ExcluiRemetenteDestinatarioTransportador());
        QCOMPARE(a.contaParte(comEndereco), qint64(0));
        QCOMPARE(a.contaEndereco(comEndereco), qint64(0));
        QVERIFY(a.cds().localiza("COD_REMET_DEST_TRANSP", semEndereco));
        QVERIFY(RN().ExcluiRemetenteDestinatarioTransportador()); // no address row: still a success
        QCOMPARE(a.contaParte(semEndereco), qint64(0));
        QVERIFY(!a.dm.TransacaoAtiva());
    }

    void existe()
    {
        Ambiente a;
        const QString codigo = a.dados.parte({.codEmitente = a.emitente});
        QVERIFY(a.partes.ExisteRemetDestTransp(a.emitente, codigo));
        // A party is looked up by emitter and code together, unlike an address, which is found by
        // its owner alone.
        QVERIFY(!a.partes.ExisteRemetDestTransp("OUTRO", codigo));
        // The quotes must be compared as part of the code. Placed in the SQL text as they are,
        // they would end the literal and make the condition true.
        QVERIFY(!a.partes.ExisteRemetDestTransp(a.emitente, "X' OR '1' = '1"));
    }

    // Restore: absent parties go in (empty texts as null), registered ones
    // are left alone, also when another emitter holds them now; the entry is
    // registered for the backup while the module lives.
    void restauracao()
    {
        Ambiente a;
        const QString outro = a.dados.emitente({.cpfCnpj = "06990590000123"});
        const QString mesmo = a.dados.parte({.codEmitente = a.emitente, .nome = "ORIGINAL"});
        const QString mudou = a.dados.parte({.codEmitente = outro, .nome = "MUDOU DE EMITENTE"});
        const QString novo = DadosTeste::novoGuid();

        auto tabela = backup::TabelaRegistrada("RemetenteDestinatarioTransportador");
        QVERIFY(tabela);
        // Starts from a real export, so the columns match what the program writes. It has two
        // rows: the export takes in the party of the other emitter as well.
        packet::Pacote p = tabela->exporta();
        QCOMPARE(p.quantidade(), 2);
        QVERIFY(p.indice("DESC_TIPO_IDENTIFICACAO") >= 0);
        // Positions are found by name, so the test does not depend on the column order of the
        // export.
        const int nome = p.indice("DESC_REMET_DESTIN_TRANSP");
        const int codigo = p.indice("COD_REMET_DEST_TRANSP");
        const int colEmitente = p.indice("COD_EMITENTE");
        const int ie = p.indice("INSC_ESTADUAL");
        // Every name in the packet is changed, so a registered party that was overwritten would
        // show DO PACOTE. The party that changed emitter is given the current one, as if exported
        // before the change; its code alone must be enough to recognise it.
        for (auto &linha : p.linhas) {
            linha[nome] = Valor("DO PACOTE");
            if (linha[codigo] == Valor(mudou))
                linha[colEmitente] = Valor(a.emitente);
        }
        // Copied after the loop, so it already carries the name DO PACOTE. Its new code is what
        // makes it an absent party.
        QList<Valor> linhaNova = p.linhas[0];
        linhaNova[codigo] = Valor(novo);
        linhaNova[ie] = Valor("");
        p.linhas << linhaNova;
        const QString arquivo = a.programa.pasta() + "/RemetenteDestinatarioTransportador.xml";
        p.grava(arquivo);

        // Success, although two of the three rows are skipped: registered parties are not
        // failures.
        QVERIFY(tabela->restaura(arquivo));
        QCOMPARE(a.dados.valor("SELECT DESC_REMET_DESTIN_TRANSP FROM REMET_DESTIN_TRANSP WHERE COD_REMET_DEST_TRANSP = '"
                               + mesmo + "'"),
                 Valor("ORIGINAL"));
        QCOMPARE(a.dados.valor("SELECT COD_EMITENTE FROM REMET_DESTIN_TRANSP WHERE COD_REMET_DEST_TRANSP = '" + mudou
                               + "'"),
                 Valor(outro));
        QCOMPARE(a.dados.valor("SELECT DESC_REMET_DESTIN_TRANSP FROM REMET_DESTIN_TRANSP WHERE COD_REMET_DEST_TRANSP = '"
                               + novo + "'"),
                 Valor("DO PACOTE"));
        QCOMPARE(a.dados.conta("REMET_DESTIN_TRANSP", "COD_REMET_DEST_TRANSP = '" + novo + "' AND INSC_ESTADUAL IS NULL"),
                 qint64(1));

        // A row the database refuses ends the restore with its error, logged.
        p.linhas = {p.linhas[0]};
        // Without a new code the row would be skipped as registered and would never reach the
        // database.
        p.linhas[0][codigo] = Valor(DadosTeste::novoGuid());
        // 251 characters are what the database refuses.
        p.linhas[0][nome] = Valor(QString(251, QLatin1Char('N')));
        p.grava(arquivo);
        // Unlike the address restore, which counts a bad row and goes on, this one stops at the
        // first refused row and passes the exception to the caller.
        QVERIFY_THROWS_EXCEPTION(db::Erro, a.partes.RestauraRemetDestTransp(arquivo));
        QVERIFY(a.programa.leArquivo("VEKOffline.log").contains("{38B57498-D4F6-4912-8B14-1D413B1378B0}"));
    }
};

QTEST_MAIN(TestPartes)
#include "test_partes.moc"
