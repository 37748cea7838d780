// The issue rules on a real database: the CFOP list narrowed by the
// invoice's choices, the first missing field or party, the inconsistency
// list with a fixed clock, storing with the number given back on failure and
// a saved draft left intact, undoing an issue, recovery and versions, drafts,
// document requirements and required marks.
#include "AmbienteNotas.h"
#include "invoices/VEKEmissaoNotaRN.h"
#include "invoices/VEKdmRequerente.h"
#include "platform/inscricao/InscricaoEstadual.h"
#include "core/URXRegistroConjunto.h"
#include "registers/VEKModulosTabelas.h"
#include <QTest>
#include <array>

using namespace vek;
using namespace testes;

namespace {

// The order here fixes the order of the counts that partes returns: header, sender, recipient,
// items, carrier. A result of {1, 1, 1, 2, 1} is therefore one header with its three parties and
// two items. Reordering the names would break every expected list below.
const char *const kTabelas[] = {"NOTA_FISCAL", "NF_REMETENTE", "NF_DESTINATARIO", "NF_ITENS_NOTA", "NF_TRANSPORTADOR"};

// Fixture for the tests that touch the database. The modules take the address of dm from the base
// class, which C++ builds before them and destroys after them, so they must stay members of this
// derived type.
struct Ambiente : AmbienteNotas {
    TModulosTabelas tabelas{&dm};
    TdmRequerente requerente{&dm};
    TEmissaoNotaRN rn{&dm};

    // The requester module is published by address rather than passed to rn. The destructor
    // withdraws it, so no pointer to a destroyed fixture is left for the next test.
    Ambiente() { defineDmRequerente(&requerente); }
    ~Ambiente() { defineDmRequerente(nullptr); }

    vek::dataset::ConjuntoDados &cds() { return nf.cdsNotaFiscal; }

    // Counts the rows each table holds for one invoice, so a single comparison shows whether a
    // store or an undo treated all five tables alike. The key is pasted into the condition text,
    // which suits the generated GUIDs used here.
    QList<qint64> partes(const QString &sq)
    {
        QList<qint64> r;
        for (const char *t : kTabelas)
            r << conta(QLatin1String(t), QStringLiteral("SQ_NOTA_FISCAL = '%1'").arg(sq));
        return r;
    }
    // Reads a number's status within this fixture's issuer. The tests meet three situations: 1 is
    // free, 2 is used, and a negative value is held by a claim that is not yet stored.
    qint64 statusNumero(const QString &numero)
    {
        return valor("SELECT COD_STATUS FROM SEQUENCIA_NUMERICA WHERE COD_EMITENTE = :E AND NUMERO_NOTA = :N",
                     {{"E", emi}, {"N", numero}})
            .inteiro();
    }
    // A new invoice row being inserted under the key.
    void novaNota(const QString &sq)
    {
        // The dataset has to be open before a row can be appended, and IniciaNovaNota fills the
        // row being inserted, so these three calls keep this order.
        nf.AbreNotasEmitente();
        cds().anexa();
        rn.IniciaNovaNota(sq);
    }
    // The stored invoice of the key, opened for edit.
    void editaNota(const QString &sq)
    {
        // Tests call this right after GravaNotaFiscal, when the dataset may still hold a row being
        // inserted or edited. That row is dropped first, so what is opened next comes from the
        // database and not from leftover screen values.
        if (cds().emEdicao())
            cds().cancela();
        nf.FiltraNotas(0, QString(), QString());
        // edita works on the current row, so the cursor has to be on the right invoice first.
        QVERIFY(cds().localiza(QStringLiteral("SQ_NOTA_FISCAL"), sq));
        cds().edita();
    }
    // The draft's save mark as the working set read it: what the window's
    // object carries into a rewrite.
    QString marcaLida() { return cds().valor(QStringLiteral("URXCRC")).texto(); }
    // Claims the next number with its series.
    std::pair<QString, QString> reserva()
    {
        // The series is looked up from the number, so the number must be claimed before ObtemSerie
        // is called.
        QString numero, serie;
        rn.ObtemProximoNumero(numero);
        rn.ObtemSerie(numero, serie);
        return {numero, serie};
    }
};

// Every field's tag set to 0: the field gate lets the row through, so the
// party and transport answers can be read.
void semTags(vek::dataset::ConjuntoDados &cds)
{
    // As the tests below show, tag 0 means not asked for, tag 1 means it must be filled, and tag 2
    // also rejects a zero amount. Clearing all of them leaves ObtemCampoObrigatorio with nothing
    // to name among the fields.
    for (auto *c : cds.campos())
        c->tag = 0;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Tests that need the database build a local Ambiente, once per data row,
// so numbers and forced failures are set up inside the test that uses them.
class TestEmissaoRN : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // ---------------------------------------------------------------- CFOP

    void codigoTipoNota()
    {
        // Case is ignored, including that of the accented letter, but the accent itself counts:
        // "saída" gives 1 while "SAIDA" falls through to 0, the answer for any unknown or empty
        // text.
        QCOMPARE(TEmissaoNotaRN::CodigoTipoNota(QStringLiteral("ENTRADA")), 2);
        QCOMPARE(TEmissaoNotaRN::CodigoTipoNota(QStringLiteral("entrada")), 2);
        QCOMPARE(TEmissaoNotaRN::CodigoTipoNota(QStringLiteral("SAÍDA")), 1);
        QCOMPARE(TEmissaoNotaRN::CodigoTipoNota(QStringLiteral("saída")), 1);
        QCOMPARE(TEmissaoNotaRN::CodigoTipoNota(QStringLiteral("SAIDA")), 0);
        QCOMPARE(TEmissaoNotaRN::CodigoTipoNota(QString()), 0);
        // The requester type 5 and the nature 3 pass through unchanged, the invoice type is
        // derived from the text, and the circulation 1 is set by the filter itself since no
        // argument carries it.
        const TFiltroCFOP f = TEmissaoNotaRN::MontaFiltroCFOP(QStringLiteral("SAÍDA"), 5, 3);
        QCOMPARE(f.tipoRequerente, 5);
        QCOMPARE(f.tipoCirculacao, 1);
        QCOMPARE(f.naturezaOperacao, std::optional<int>(3));
        QCOMPARE(f.tipoNota, std::optional<int>(1));
    }

    // The list follows the requester, nature and invoice type chosen in the
    // invoice (by their texts, as the invoice stores them).
    void filtraCFOP_data()
    {
        QTest::addColumn<QString>("requerente");
        QTest::addColumn<QString>("natureza");
        QTest::addColumn<QString>("tipoNota");
        // Codes are compared as a list, so their order is part of the expectation as well as their
        // presence.
        QTest::addColumn<QList<qint64>>("codigos");
        const QString pf = QStringLiteral("PESSOA FÍSICA");
        // Of the rows for a natural person, 9003 drops out by invoice type, 9004 by nature, 9005
        // because it is closed, 9006 by circulation and 9030 by its type 0. That leaves 9001 and
        // 9020, the latter accepting every requester.
        QTest::newRow("pessoa física, venda, saída") << pf << "VENDA" << "SAÍDA" << QList<qint64>{9001, 9020};
        QTest::newRow("entrada em minúsculas") << pf << "VENDA" << "entrada" << QList<qint64>{9003};
        // Any other text is type 0, which only codes of type 0 have.
        QTest::newRow("SAIDA sem acento") << pf << "VENDA" << "SAIDA" << QList<qint64>{9030};
        QTest::newRow("PJ inscrita") << "PESSOA JURÍDICA INSCRITA EM VELMORA" << "VENDA" << "SAÍDA"
                                     << QList<qint64>{9011, 9020};
        QTest::newRow("PJ não inscrita") << "PESSOA JURÍDICA NÃO INSCRITA EM VELMORA" << "VENDA" << "SAÍDA"
                                         << QList<qint64>{9012, 9020};
        QTest::newRow("produtor rural") << "PRODUTOR RURAL PESSOA FÍSICA" << "VENDA" << "SAÍDA"
                                        << QList<qint64>{9002, 9020};
        // The nature changes along with the requester here: 9013 is the row with nature 3, and
        // 9020 disappears although it accepts this requester, because its nature is 1.
        QTest::newRow("MEI, remessa") << "MICROEMPREENDEDOR INDIVIDUAL (MEI)" << "REMESSA" << "SAÍDA"
                                      << QList<qint64>{9013};
        // A missing choice yields an empty list, not an unfiltered one. The same holds for a
        // missing nature in the last row.
        QTest::newRow("sem requerente") << "" << "VENDA" << "SAÍDA" << QList<qint64>{};
        // A text with a quote and SQL inside simply matches no requester. The row count at the end
        // of the test shows that the table still holds all its rows.
        QTest::newRow("requerente desconhecido") << "'; DELETE FROM CFOP; --" << "VENDA" << "SAÍDA" << QList<qint64>{};
        QTest::newRow("sem natureza") << pf << "" << "SAÍDA" << QList<qint64>{};
    }
    void filtraCFOP()
    {
        QFETCH(QString, requerente);
        QFETCH(QString, natureza);
        QFETCH(QString, tipoNota);
        QFETCH(QList<qint64>, codigos);
        Ambiente a;
        // The expected lists name just the codes inserted below, so rows already in the table must
        // go first.
        a.d->executa("DELETE FROM CFOP");
        // code, flags (PF PJ_NAO PJ_INSC PR MEI), invoice type, circulation, nature, closed
        struct Linha {
            int codigo;
            std::array<int, 5> flags;
            const char *nota;
            int circulacao;
            int natureza;
            bool encerrado;
        };
        // 9001 is the base row. The others mostly differ from it in one respect, such as requester
        // flag, invoice type, circulation, nature or closing date, so a wrong list points to the
        // condition that failed.
        const Linha linhas[] = {
            {9001, {1, 0, 0, 0, 0}, "1", 1, 1, false}, {9002, {0, 0, 0, 1, 0}, "1", 1, 1, false},
            {9003, {1, 0, 0, 0, 0}, "2", 1, 1, false}, {9004, {1, 0, 0, 0, 0}, "1", 1, 2, false},
            {9005, {1, 0, 0, 0, 0}, "1", 1, 1, true},  {9006, {1, 0, 0, 0, 0}, "1", 2, 1, false},
            {9011, {0, 0, 1, 0, 0}, "1", 1, 1, false}, {9012, {0, 1, 0, 0, 0}, "1", 1, 1, false},
            {9013, {0, 0, 0, 0, 1}, "1", 1, 3, false}, {9020, {1, 1, 1, 1, 1}, "1", 1, 1, false},
            {9030, {1, 1, 1, 1, 1}, "0", 1, 1, false},
        };
        // An open code has a null end date, while a closed one ended on a past day. The flags are
        // bound by position, with the non-registered company at index 1 and the registered one at
        // index 2.
        for (const Linha &l : linhas)
            a.d->executa("INSERT INTO CFOP (COD_CFOP, NATUREZA_OPERACAO, TP_REQUERENTE_PF, TP_REQUERENTE_PJ_NAO_INSCRITA, "
                         "TP_REQUERENTE_PJ_INSCRITA, TP_REQUERENTE_PR, TP_REQUERENTE_MEI, TP_NOTA, TP_CIRCULACAO, "
                         "SQ_TIPO_NAT_OPERACAO, CONDICIONADA_RETORNO, DT_INICIO, DT_FIM) "
                         "VALUES (:C, 'CFOP DE TESTE', :PF, :PJN, :PJI, :PR, :MEI, :NOTA, :CIRC, :NAT, 0, '2013-11-01', :FIM)",
                         {{"C", l.codigo},
                          {"PF", l.flags[0]},
                          {"PJN", l.flags[1]},
                          {"PJI", l.flags[2]},
                          {"PR", l.flags[3]},
                          {"MEI", l.flags[4]},
                          {"NOTA", QString::fromLatin1(l.nota)},
                          {"CIRC", l.circulacao},
                          {"NAT", l.natureza},
                          {"FIM", l.encerrado ? db::Valor(QDate(2014, 10, 9)) : db::Valor()}});

        a.novaNota(DadosTeste::novoGuid());
        // An empty test value is written as null, which is how a choice not yet made looks in the
        // row, rather than as an empty text.
        a.cds().defineValor("DESC_TIPO_REQUERENTE", requerente.isEmpty() ? db::Valor() : db::Valor(requerente));
        a.cds().defineValor("NATUREZA_OPER", natureza.isEmpty() ? db::Valor() : db::Valor(natureza));
        a.cds().defineValor("TIPO_NOTA", tipoNota);
        // FiltraCFOP takes its criteria from the current invoice row, so the three choices must be
        // in place before the call.
        a.rn.FiltraCFOP();

        auto &cfop = dmCFOP()->cdsCFOP;
        // The list has to be open even when no code fits, so that an empty result can be told from
        // a query that did not run.
        QVERIFY(cfop.ativo());
        QList<qint64> lidos;
        for (int i = 0; i < cfop.quantidade(); ++i)
            lidos << cfop.valorEm(i, cfop.campo(QStringLiteral("COD_CFOP"))).inteiro();
        QCOMPARE(lidos, codigos);
        QCOMPARE(a.conta("CFOP"), qint64(std::size(linhas)));
        a.cds().cancela();
    }

    // ---------------------------------------------------------------- first missing field

    // The tags decide: the first tagged field left empty is named with its
    // warning; number, series and the header's copies of the parties are
    // never asked for (the parties are checked by name).
    void campoObrigatorio()
    {
        Ambiente a;
        const QString sq = DadosTeste::novoGuid();
        a.novaNota(sq);
        Partes partes(a.emi);
        TNotaFiscal n = nota(partes, a.emi, 1);
        QString campo;

        // The fresh row still has its own tags. COD_CFOP carries tag 2 but is empty, so it gets
        // the fill-in warning; the greater-than-zero warning further down is for an amount that is
        // present and zero.
        a.rn.ObtemCampoObrigatorio(n, campo);
        QCOMPARE(campo, QStringLiteral("COD_CFOP"));
        QCOMPARE(a.roteiro.mostradas().last().texto, QStringLiteral("CAMPO ( CFOP ) de preenchimento OBRIGATÓRIO!"));

        semTags(a.cds());
        // These three fields are tagged and empty on purpose. If the check stopped exempting them,
        // one of them could be named in place of VLR_FRETE.
        a.cds().campo("DESC_REMETENTE").tag = 1;
        a.cds().campo("DESTINATARIO_CPF_CNPJ").tag = 1;
        a.cds().campo("NUMERO_NOTA").tag = 1;
        a.cds().campo("VLR_FRETE").tag = 2;
        // Zero is stored, not null, because this step tests the rule of tag 2 on a filled amount.
        a.cds().defineValor("VLR_FRETE", Money().paraValor());
        a.rn.ObtemCampoObrigatorio(n, campo);
        QCOMPARE(campo, QStringLiteral("VLR_FRETE"));
        QCOMPARE(a.roteiro.mostradas().last().texto,
                 QStringLiteral("Campo ( VALOR FRETE ) deverá ter valor MAIOR que 0 (ZERO)!"));
        // The exemption also reaches the field's required mark, so the dataset itself does not
        // insist on these values either.
        QVERIFY(!a.cds().campo("DESC_REMETENTE").obrigatorio);
        QVERIFY(!a.cds().campo("NUMERO_NOTA").obrigatorio);

        // With freight at 10 nothing is left to ask for. campo still holds VLR_FRETE from the call
        // before, so the empty result proves that the method clears its output, and the unchanged
        // message count proves that it stays silent.
        a.cds().defineValor("VLR_FRETE", Money::deInteiro(10).paraValor());
        const int mensagens = a.roteiro.mostradas().size();
        a.rn.ObtemCampoObrigatorio(n, campo);
        QCOMPARE(campo, QString());
        QCOMPARE(a.roteiro.mostradas().size(), mensagens);
        a.cds().cancela();
    }

    // Parties and transport, once every field is there.
    void partesETransporte_data()
    {
        // The answer is empty when all needed parties are there, otherwise a code: "3" for the
        // sender, "4" for the recipient, "6" for the carrier.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("contratado");
        QTest::addColumn<int>("caso"); // 0 all parties; 1 no sender; 2 no recipient; 3 no carrier
        // 46 stands for the same municipality as the start of the transport and 47 for another
        // one, as the row names say. It matters for own transport without a carrier.
        QTest::addColumn<int>("municipioDestino");
        QTest::addColumn<QString>("resposta");
        QTest::newRow("completa") << "PRÓPRIO" << "SIM" << 0 << 47 << "";
        QTest::newRow("sem remetente") << "PRÓPRIO" << "SIM" << 1 << 46 << "3";
        QTest::newRow("sem destinatário") << "PRÓPRIO" << "SIM" << 2 << 46 << "4";
        QTest::newRow("tangido sem transportador") << "TANGIDO" << "SIM" << 3 << 47 << "";
        // Third-party transport depends on the contract and not on distance: contracted, it needs
        // a carrier even within municipality 46; not contracted, it needs none even towards 47.
        QTest::newRow("terceiros contratado sem transportador") << "DE TERCEIROS" << "SIM" << 3 << 46 << "6";
        QTest::newRow("terceiros não contratado sem transportador") << "DE TERCEIROS" << "NÃO" << 3 << 47 << "";
        QTest::newRow("próprio mesmo município sem transportador") << "PRÓPRIO" << "SIM" << 3 << 46 << "";
        // Own transport depends on distance instead. The same invoice passes with destination 46
        // and asks for the carrier with 47, and "PRÓPRIO / OUTROS" follows the same rule.
        QTest::newRow("próprio outro município sem transportador") << "PRÓPRIO" << "SIM" << 3 << 47 << "6";
        QTest::newRow("próprio / outros, outro município") << "PRÓPRIO / OUTROS" << "SIM" << 3 << 47 << "6";
        QTest::newRow("outro tipo") << "OUTRO" << "SIM" << 3 << 47 << "";
    }
    void partesETransporte()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, contratado);
        QFETCH(int, caso);
        QFETCH(int, municipioDestino);
        QFETCH(QString, resposta);
        Ambiente a;
        const QString sq = DadosTeste::novoGuid();
        a.novaNota(sq);
        // Field checks come before the party checks, so any tagged empty field would be named
        // first and hide the answer under test.
        semTags(a.cds());
        Partes partes(a.emi);
        partes.destinatario.setCodMunicipio(municipioDestino);
        // A name made of blanks counts as no sender, so the check must not settle for a text that
        // is merely non-empty.
        if (caso == 1)
            partes.remetente.setDescRemetDestinTransp(QStringLiteral("  "));
        TNotaFiscal n = nota(partes, a.emi, 1);
        n.setTranspTipo(tipo);
        n.setTranspJaContratado(contratado);
        if (caso == 2)
            n.setDestinatario(nullptr);
        // The carrier is blanked after the invoice object was built and still has to count,
        // because the invoice refers to the party objects in partes. partes must therefore outlive
        // n.
        if (caso == 3)
            partes.transportador.setDescRemetDestinTransp(QString());
        auto &copia = a.transp.cdsTransportadorNF;
        // The carrier copy has no stored row for this new key. It is opened so that its fields
        // exist and their required marks can be watched.
        a.transp.AbreTransportadorNota(sq, 1);
        QVERIFY(copia.ativo());
        // The release checked at the end concerns fields with tag 0, so this confirms that at
        // least one such field exists and the result is not decided by an empty set.
        QVERIFY(copia.campo("DESC_TRANSPORTADOR").tag == 0);
        // All fields start as required, so a mark found cleared afterwards was cleared by the
        // call.
        for (auto *c : copia.campos())
            c->obrigatorio = true;

        // The starting text differs from every expected answer, so an output the method left
        // untouched cannot pass for an empty one.
        QString campo = QStringLiteral("antes");
        a.rn.ObtemCampoObrigatorio(n, campo);
        QCOMPARE(campo, resposta);
        // Driven animals need no carrier: its copy's untagged fields are
        // released.
        bool liberados = true;
        for (auto *c : copia.campos())
            if (c->tag == 0 && c->obrigatorio)
                liberados = false;
        // The comparison works both ways: driven animals must release the marks, and every other
        // transport type must leave at least one of them standing.
        QCOMPARE(liberados, tipo == QStringLiteral("TANGIDO"));
        a.cds().cancela();
    }

    // ---------------------------------------------------------------- inconsistencies

    void inconsistencias_data()
    {
        // caso picks one change to an otherwise acceptable invoice, and linhas holds indexes into
        // LinhasInconsistencia, in the order the lines must appear.
        QTest::addColumn<int>("caso");
        QTest::addColumn<QList<int>>("linhas");
        QTest::newRow("sem inconsistência") << 0 << QList<int>{};
        QTest::newRow("saída hoje à meia-noite") << 1 << QList<int>{};
        QTest::newRow("saída ontem") << 2 << QList<int>{0};
        QTest::newRow("saída em 60 dias") << 3 << QList<int>{};
        QTest::newRow("saída em 61 dias") << 4 << QList<int>{1};
        QTest::newRow("mudança para o mesmo endereço") << 5 << QList<int>{2};
        QTest::newRow("duas mudanças, uma linha") << 6 << QList<int>{2};
        QTest::newRow("mudança para outro endereço") << 7 << QList<int>{};
        QTest::newRow("sem placa nem renavam") << 8 << QList<int>{3};
        QTest::newRow("serviço de transporte com dois itens") << 9 << QList<int>{4};
        QTest::newRow("serviço de transporte com um item do grupo") << 10 << QList<int>{};
        QTest::newRow("frete de transportador inscrito") << 11 << QList<int>{5};
        QTest::newRow("sem frete de transportador não inscrito") << 12 << QList<int>{6};
        QTest::newRow("ressarcimento zero") << 13 << QList<int>{7};
        QTest::newRow("ressarcimento informado") << 14 << QList<int>{};
        QTest::newRow("renavam inválido") << 15 << QList<int>{8};
        QTest::newRow("renavam com letra") << 16 << QList<int>{8};
        QTest::newRow("várias, na ordem") << 17 << QList<int>{0, 2, 3, 4, 6, 7};
    }
    void inconsistencias()
    {
        QFETCH(int, caso);
        QFETCH(QList<int>, linhas);
        // The clock and the registration checker below are not handed to rn; they act while they
        // are in scope. Fixing the time keeps the date limits at the same distance on whatever day
        // the test runs.
        RelogioFixo relogio(kAgora);
        inscricao::VerificadorInscricaoRoteirizado verificador(1);
        // INSCRITO is answered with 0, which the freight rules read as a registered carrier. The
        // base carrier uses OUTRA, so only the case that switches the registration meets the
        // registered branch.
        verificador.responde(QStringLiteral("INSCRITO"), 0);
        Partes partes(QStringLiteral("E"));
        partes.transportador.setInscEstadual(QStringLiteral("OUTRA"));
        TNotaFiscal n = nota(partes, QStringLiteral("E"), 1);
        n.setTranspRenavam(QStringLiteral("00639884962"));
        n.setCodMunicipIniTransp(46);
        n.setRessarcCrdtoPresumido(QStringLiteral("NÃO"));
        const QDate hojeData = kAgora.date();
        // Group 47 marks an item as a house move. Copying the whole sender into the recipient
        // makes every part of the two addresses equal, which is what the rule objects to.
        auto mudanca = [&] {
            n.ItensNota()[0].setCodGrupo(47);
            partes.destinatario = partes.remetente;
        };
        switch (caso) {
        // The departure is compared by day, so midnight today is accepted even if the fixed clock
        // shows a later hour.
        case 1: n.setDataSaidaEntrada(QDateTime(hojeData, QTime(0, 0))); break;
        case 2: n.setDataSaidaEntrada(QDateTime(hojeData.addDays(-1), QTime(0, 0))); break;
        case 3: n.setDataSaidaEntrada(QDateTime(hojeData.addDays(60), QTime(0, 0))); break;
        case 4: n.setDataSaidaEntrada(QDateTime(hojeData.addDays(61), QTime(0, 0))); break;
        case 5: mudanca(); break;
        case 6:
            // Two items of the move group still give a single line, so the rule speaks once per
            // invoice and not once per item.
            mudanca();
            n.ItensNota().append(item(2));
            n.ItensNota()[1].setCodGrupo(47);
            break;
        case 7:
            mudanca();
            // A different complement alone is enough to make it another address, so the comparison
            // must include that part too.
            partes.destinatario.setDescComplemento6(QStringLiteral("FUNDOS"));
            break;
        case 8:
            n.setTranspPlaca(QString());
            n.setTranspRenavam(QString());
            n.setCodMunicipIniTransp(1);
            break;
        case 9:
            n.setNaturezaOper(QStringLiteral("PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"));
            n.ItensNota().append(item(2));
            break;
        case 10:
            n.setNaturezaOper(QStringLiteral("PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"));
            // Group 11 is the transport service group. A single item from it satisfies the rule
            // that the previous case broke with two items.
            n.ItensNota()[0].setCodGrupo(11);
            break;
        case 11:
            n.setTranspTipo(QStringLiteral("DE TERCEIROS"));
            partes.transportador.setInscEstadual(QStringLiteral("INSCRITO"));
            n.setVlrFrete(Money::deInteiro(10));
            break;
        case 12:
            n.setTranspTipo(QStringLiteral("DE TERCEIROS"));
            n.setVlrFrete(Money());
            break;
        case 13: n.setRessarcCrdtoPresumido(QStringLiteral("SIM")); break;
        case 14:
            n.setRessarcCrdtoPresumido(QStringLiteral("SIM"));
            // One scaled unit is the smallest amount above zero, which shows that the rule asks
            // for a non-zero value and sets no higher minimum.
            n.setVlrRessarcimento(Money::deEscalado(1));
            break;
        // The last digit is a check digit. For 0063988496 the weights 3, 2, 9, 8, 7, 6, 5, 4, 3, 2
        // sum to 284, and 2840 modulo 11 is 2, so the base number ending in 2 is valid and this
        // one ending in 3 is not.
        case 15: n.setTranspRenavam(QStringLiteral("00639884963")); break;
        case 16: n.setTranspRenavam(QStringLiteral("0063988496X")); break;
        case 17:
            n.setDataSaidaEntrada(QDateTime(hojeData.addDays(-1), QTime(0, 0)));
            mudanca();
            n.setTranspPlaca(QString());
            n.setTranspRenavam(QString());
            n.setCodMunicipIniTransp(1);
            n.setNaturezaOper(QStringLiteral("PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"));
            n.setTranspTipo(QStringLiteral("DE TERCEIROS"));
            n.setTranspJaContratado(QStringLiteral("SIM"));
            n.setRessarcCrdtoPresumido(QStringLiteral("SIM"));
            break;
        default: break;
        }
        QStringList esperado;
        // Each reported line is followed by an empty one, so the expected lines {0, 2} become four
        // entries.
        for (int i : linhas)
            esperado << TEmissaoNotaRN::LinhasInconsistencia()[i] << QString();
        // The object is built without a data module: the inconsistency check works on the invoice
        // object alone and needs no database.
        TEmissaoNotaRN rn;
        QCOMPARE(rn.ListaInconsistencias(n), esperado);
    }

    void textosDasLinhas()
    {
        const QStringList &l = TEmissaoNotaRN::LinhasInconsistencia();
        // The data rows above address the texts by index 0 to 8, so adding or moving a text means
        // revising those indexes.
        QCOMPARE(l.size(), 9);
        QCOMPARE(l[3], QStringLiteral("ERRO :... ABA TRANSPORTE - CAMPO PLACA OU RENAVAM DE PREENCHIMENTO OBRIGATÓRIO."));
        QCOMPARE(l[4], QStringLiteral("ERRO :... ABA DADOS PRODUTOS / SERVIÇOS - PARA NATUREZA OPERAÇÃO IGUAL À "
                                      "\"PRESTAÇÃO DE SERVIÇO DE TRANSPORTE\" A NOTA SÓ PODERÁ CONTER 1 (UM) PRODUTO "
                                      "DO GRUPO \"PRESTAÇÃO DE SERVIÇO DE TRANSPORTE\"."));
        for (const QString &s : l)
            QVERIFY(s.startsWith(QStringLiteral("ERRO :... ")));
    }

    // ---------------------------------------------------------------- storing

    // A new invoice issued: stored, its items carry the number, the number
    // is used (2), the header has its parties' names.
    void gravaNotaEmitida()
    {
        Ambiente a;
        a.d->numeros({.codEmitente = a.emi, .primeiro = 1, .ultimo = 5});
        QCOMPARE(a.rn.QtdeNumerosDisponiveis(), 5);
        const QString sq = DadosTeste::novoGuid();
        a.novaNota(sq);
        // The claim comes before the invoice object is built, because the object has to carry the
        // number into the store.
        const auto [numero, serie] = a.reserva();
        QCOMPARE(numero, QStringLiteral("000000001"));
        QCOMPARE(serie, QStringLiteral("1"));
        Partes partes(a.emi);
        // The fourth argument is what makes this an issue. The same call without a number produces
        // a draft, which is stored with status 4 instead of 2.
        TNotaFiscal n = nota(partes, a.emi, 2, numero);

        QVERIFY(a.rn.GravaNotaFiscal(sq, n));
        QCOMPARE(a.partes(sq), (QList<qint64>{1, 1, 1, 2, 1}));
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 2);
        QCOMPARE(a.cabecalho(sq, "NUMERO_NOTA").texto(), numero);
        QCOMPARE(a.cabecalho(sq, "DESC_REMETENTE").texto(), QStringLiteral("REMETENTE"));
        // Header and items each keep their own copy of number and series, so both must be filled
        // by the same store.
        QCOMPARE(a.conta("NF_ITENS_NOTA", QStringLiteral("SQ_NOTA_FISCAL = '%1' AND NUMERO_NOTA = '%2' AND SERIE_NOTA = '1'")
                                              .arg(sq, numero)),
                 2);
        QCOMPARE(a.statusNumero(numero), 2);
        QVERIFY(a.rn.NotaCompleta(numero, serie));
        // Five free numbers less the one used leave 4.
        QCOMPARE(a.rn.QtdeNumerosDisponiveis(), 4);
        a.cds().cancela();
    }

    // A new invoice whose store fails: nothing stays and the claimed number
    // is free again.
    void falhaDevolveONumero()
    {
        Ambiente a;
        a.d->numeros({.codEmitente = a.emi, .primeiro = 1, .ultimo = 5});
        // The condition holds for every carrier row, so any attempt to store this invoice fails
        // there, whatever its content.
        a.falhaQuando(QStringLiteral("NF_TRANSPORTADOR"), QStringLiteral("BEFORE INSERT"), QStringLiteral("1 = 1"));
        const QString sq = DadosTeste::novoGuid();
        a.novaNota(sq);
        const auto [numero, serie] = a.reserva();
        QVERIFY(a.statusNumero(numero) < 0); // held by the claim
        Partes partes(a.emi);
        TNotaFiscal n = nota(partes, a.emi, 2, numero);

        QVERIFY(!a.rn.GravaNotaFiscal(sq, n));
        // The forced failure concerns the carrier alone, yet all five counts are zero: the store
        // either writes the whole invoice or leaves none of it.
        QCOMPARE(a.partes(sq), (QList<qint64>{0, 0, 0, 0, 0}));
        QCOMPARE(a.statusNumero(numero), 1);
        QVERIFY(a.log().contains(QStringLiteral(" - FALHA AO INSERIR NOTA. SEQUÊNCIA NUMÉRICA RESTAURADA")));
        QVERIFY(a.log().contains(QStringLiteral("{ADC10844-E2B7-473E-9ADB-295BBEB02938}")));
        QVERIFY(a.mostrou(QStringLiteral("Falha ao INSERIR / ATUALIZAR dados na nota.")));
        // The number is the next one claimed.
        QCOMPARE(a.reserva().first, numero);
        a.cds().cancela();
    }

    // A saved draft whose issue fails in the store stays as it was saved,
    // and the number goes back.
    void falhaMantemRascunhoSalvo()
    {
        Ambiente a;
        a.d->numeros({.codEmitente = a.emi, .primeiro = 1, .ultimo = 5});
        const QString sq = DadosTeste::novoGuid();
        a.novaNota(sq);
        Partes partes(a.emi);
        // No number is passed, so this is stored as a draft. The count of five free numbers below
        // confirms that saving a draft uses none.
        TNotaFiscal rascunho = nota(partes, a.emi, 2);
        QVERIFY(a.rn.GravaNotaFiscal(sq, rascunho));
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 4);
        QCOMPARE(a.conta("SEQUENCIA_NUMERICA", QStringLiteral("COD_STATUS = 1")), 5);

        a.editaNota(sq);
        // The failure is tied to one item description, so the rest of the rewrite is not blocked
        // and the saved draft has to survive a store that breaks partway.
        a.falhaQuando(QStringLiteral("NF_ITENS_NOTA"), QStringLiteral("BEFORE INSERT"), QStringLiteral("NEW.DESC_ITEM = 'FALHA'"));
        const auto [numero, serie] = a.reserva();
        TNotaFiscal n = nota(partes, a.emi, 2, numero);
        // The mark is read after editaNota has reloaded the draft, so it belongs to the stored row
        // and not to the values held during the first save.
        n.setURXCRC(a.marcaLida());
        n.setSerieNota(serie);
        n.ItensNota().append(item(3, QStringLiteral("FALHA")));
        QVERIFY(!a.rn.GravaNotaFiscal(sq, n));

        // Two items, not three: the draft's original items are back and the added one is gone.
        QCOMPARE(a.partes(sq), (QList<qint64>{1, 1, 1, 2, 1}));
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 4);
        QVERIFY(a.cabecalho(sq, "NUMERO_NOTA").ehNulo());
        QCOMPARE(a.conta("NF_ITENS_NOTA", QStringLiteral("NUMERO_NOTA IS NOT NULL AND NUMERO_NOTA <> ''")), 0);
        QCOMPARE(a.statusNumero(numero), 1);

        // Undoing the issue keeps the draft.
        a.rn.DesfazEmissao(numero, serie, sq, true);
        QCOMPARE(a.partes(sq), (QList<qint64>{1, 1, 1, 2, 1}));
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 4);
        a.cds().cancela();
    }

    // Only this program's own claim goes back: a number it did not claim
    // (used, or another terminal's) keeps its status; a draft's failed save
    // touches no number.
    void falhaNaoLiberaNumeroAlheio()
    {
        Ambiente a;
        a.d->numeros({.codEmitente = a.emi, .primeiro = 1, .ultimo = 3});
        // Number 4 is created as already used, next to three free ones, so that a wrong release
        // would show as a change from 2 to 1.
        a.d->numeros({.codEmitente = a.emi, .primeiro = 4, .ultimo = 4, .status = 2});
        a.falhaQuando(QStringLiteral("NF_TRANSPORTADOR"), QStringLiteral("BEFORE INSERT"), QStringLiteral("1 = 1"));
        Partes partes(a.emi);

        const QString sq = DadosTeste::novoGuid();
        a.novaNota(sq);
        // The number is written straight into the invoice without going through reserva, so this
        // program holds no claim on it.
        TNotaFiscal alheia = nota(partes, a.emi, 1, DadosTeste::numero9(4));
        QVERIFY(!a.rn.GravaNotaFiscal(sq, alheia));
        QCOMPARE(a.statusNumero(DadosTeste::numero9(4)), 2);

        TNotaFiscal rascunho = nota(partes, a.emi, 1);
        QVERIFY(!a.rn.GravaNotaFiscal(sq, rascunho));
        QCOMPARE(a.conta("SEQUENCIA_NUMERICA", QStringLiteral("COD_STATUS = 1")), 3);
        QCOMPARE(a.log().count(QStringLiteral("FALHA AO INSERIR NOTA. SEQUÊNCIA NUMÉRICA RESTAURADA")), 2);

        // Neither inserting nor editing: nothing is stored.
        a.cds().cancela();
        TNotaFiscal semEstado = nota(partes, a.emi, 1);
        // With the insert cancelled, the dataset's state gives no answer to whether the invoice is
        // new or being rewritten, and the store returns false.
        QVERIFY(!a.rn.GravaNotaFiscal(sq, semEstado));
        QCOMPARE(a.partes(sq), (QList<qint64>{0, 0, 0, 0, 0}));
    }

    // The issue as the window runs it, from its datasets: gates, claim,
    // sequence checksum, object, store, checksums of the stored invoice.
    void emissaoPelosConjuntos()
    {
        Ambiente a;
        a.d->numeros({.codEmitente = a.emi, .primeiro = 1, .ultimo = 5});
        const QString sq = DadosTeste::novoGuid();
        a.novaNota(sq);
        auto &cds = a.cds();
        // The row gets just the values that the later steps read, so the field tags are cleared to
        // keep the gate from stopping at the others.
        semTags(cds);
        cds.defineValor("DATA_SAIDA_ENTRADA", hoje());
        cds.defineValor("NATUREZA_OPER", QStringLiteral("VENDA"));
        cds.defineValor("TIPO_NOTA", QStringLiteral("SAÍDA"));
        cds.defineValor("COD_CFOP", 5101);
        cds.defineValor("TRANSP_PLACA", QStringLiteral("ABC1D23"));
        cds.defineValor("COD_MUNICIP_INI_TRANSP", 46);
        cds.defineValor("RESSARC_CRDTO_PRESUMIDO", QStringLiteral("NÃO"));
        auto &itens = a.itens.cdsItens_Nota;
        // The item set is opened on the new key before anything is appended, so it starts without
        // items of other invoices.
        a.itens.FiltraItensNota(QString(), QString(), sq, 2);
        for (const char *descricao : {"A", "B"}) {
            itens.anexa();
            // The item is prepared after the append, since the call works on the row being
            // inserted. It counts as incomplete until the fields below are filled, which the two
            // checks around them show.
            a.rn.PreparaNovoItem(sq);
            QVERIFY(a.rn.ItemIncompleto());
            itens.defineValor("COD_GRUPO", 1);
            itens.defineValor("DESC_ITEM", QString::fromLatin1(descricao));
            itens.defineValor("COD_ORIGEM", 0);
            itens.defineValor("SIGLA_UND", QStringLiteral("UN"));
            // 10000 with four decimal places is 1.0000, so each of these amounts is present and
            // above zero.
            for (const char *c : {"QUANTIDADE_ITEM", "VLR_UNIT_ITEM", "VLR_TOTAL_ITEM", "VLR_ALIQ_ICMS_ITEM",
                                  "VLR_BS_CALC_REDUZ_ITEM", "VLR_CRED_PRESUMIDO_ITEM"})
                itens.defineValor(QLatin1String(c), db::Decimal{10000, 4});
            for (const char *c : {"COD_CST", "COD_ALIQ_ICMS_ITEM", "COD_BS_CALC_REDUZ_ITEM", "COD_CRED_PRESUMIDO_ITEM"})
                itens.defineValor(QLatin1String(c), 1);
            QVERIFY(!a.rn.ItemIncompleto());
            // This only completes the row in the dataset. The items reach the database through
            // GravaNotaFiscal, and the pending dataset changes are discarded at the end of the
            // test.
            itens.grava();
        }
        Partes partes(a.emi);

        // This first object serves the checks and has no number yet. It is a picture of the
        // datasets at this moment, so it has to be built again once number, series and status are
        // set.
        auto n = a.rn.MontaNotaFiscal(&partes.remetente, &partes.destinatario, &partes.transportador);
        QString campo;
        a.rn.ObtemCampoObrigatorio(*n, campo);
        QCOMPARE(campo, QString());
        QCOMPARE(a.rn.ListaInconsistencias(*n), QStringList());
        // All five numbers are still free here: the checks run before the claim, so an invoice
        // they refuse costs no number.
        QCOMPARE(a.rn.QtdeNumerosDisponiveis(), 5);

        const auto [numero, serie] = a.reserva();
        // The claimed row is given its checksum before the invoice is stored, and the check after
        // it confirms that what was written matches what is read.
        a.rn.GravaURXCRCSequencia(numero, serie);
        QVERIFY(a.rn.VerificaURXCRCSequencia(numero, serie));
        cds.defineValor("DATA_EMISSAO", hoje());
        cds.defineValor("NUMERO_NOTA", numero);
        cds.defineValor("SERIE_NOTA", serie);
        cds.defineValor("COD_STATUS", 2);
        n = a.rn.MontaNotaFiscal(&partes.remetente, &partes.destinatario, &partes.transportador);
        QCOMPARE(n->ItensNota().size(), 2);
        QVERIFY(a.rn.GravaNotaFiscal(sq, *n));
        QVERIFY(a.rn.NotaCompleta(numero, serie));
        // The invoice's checksums are computed from stored rows, so this must follow a successful
        // store.
        a.rn.GravaURXCRCNota(numero, serie);

        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 2);
        QCOMPARE(a.statusNumero(numero), 2);
        QVERIFY(a.crcValido(QStringLiteral("SELECT * FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ"), {{"SQ", sq}}));
        // The number's status went from held to 2 after its checksum was first written. This
        // checks that the mark in the table agrees with the row as it stands now.
        QVERIFY(a.crcValido(QStringLiteral("SELECT * FROM SEQUENCIA_NUMERICA WHERE COD_EMITENTE = :E AND NUMERO_NOTA = :N"),
                            {{"E", a.emi}, {"N", numero}}));
        QVERIFY(a.nf.CarregaNotaHash(numero, serie));
        QVERIFY(TURXUtils::ValidaURXCRC(linhaURXCRC(a.nf.cdsNotaFiscalHASH)));
        // The item rows were stored from the object, so the dataset's own pending copies are
        // dropped and not applied a second time.
        itens.cancelaAtualizacoes();
        cds.cancela();
    }

    // ---------------------------------------------------------------- undoing an issue

    // A new invoice stored as issued, then undone: all of it goes and its
    // number is free.
    void desfazNotaNova()
    {
        Ambiente a;
        a.d->numeros({.codEmitente = a.emi, .primeiro = 1, .ultimo = 5});
        const QString sq = DadosTeste::novoGuid();
        a.novaNota(sq);
        const auto [numero, serie] = a.reserva();
        Partes partes(a.emi);
        TNotaFiscal n = nota(partes, a.emi, 2, numero);
        QVERIFY(a.rn.GravaNotaFiscal(sq, n));
        QCOMPARE(a.statusNumero(numero), 2);

        // The false says that no draft existed before the issue, so there is nothing to return to
        // and the invoice's rows are removed from all five tables.
        a.rn.DesfazEmissao(numero, serie, sq, false);
        QCOMPARE(a.partes(sq), (QList<qint64>{0, 0, 0, 0, 0}));
        QCOMPARE(a.statusNumero(numero), 1);
        QVERIFY(a.log().contains(QStringLiteral("[{29B65E13-2EA0-4E4A-8D85-9BF112A6023D}] - Retirou Sequencia numérica "
                                                "da transação. Número nota: %1 | Série nota: %2 | SqNota: %3")
                                     .arg(numero, serie, sq)));
        a.cds().cancela();
    }

    // A saved draft stored as issued, then undone: it is a draft again
    // (status 4, no number on header or items, parties kept) and its number
    // is free.
    void desfazRascunhoSalvo()
    {
        Ambiente a;
        a.d->numeros({.codEmitente = a.emi, .primeiro = 1, .ultimo = 5});
        const QString sq = DadosTeste::novoGuid();
        a.novaNota(sq);
        Partes partes(a.emi);
        TNotaFiscal rascunho = nota(partes, a.emi, 2);
        QVERIFY(a.rn.GravaNotaFiscal(sq, rascunho));

        a.editaNota(sq);
        const auto [numero, serie] = a.reserva();
        TNotaFiscal n = nota(partes, a.emi, 2, numero);
        n.setURXCRC(a.marcaLida());
        // Both this number and the item checksums written below belong to the issue. They are
        // filled so that the undo has something to clear.
        n.setNumeroDaeIcms(QStringLiteral("9800000000152"));
        QVERIFY(a.rn.GravaNotaFiscal(sq, n));
        a.itens.GravaURXCRCItens(numero, serie);
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 2);

        a.rn.DesfazEmissao(numero, serie, sq, true);
        QCOMPARE(a.partes(sq), (QList<qint64>{1, 1, 1, 2, 1}));
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 4);
        QVERIFY(a.cabecalho(sq, "NUMERO_NOTA").ehNulo());
        QVERIFY(a.cabecalho(sq, "SERIE_NOTA").ehNulo());
        QVERIFY(a.cabecalho(sq, "NUMERO_DAE_ICMS").ehNulo());
        // One count covers every item: any left with a number or a checksum would make it
        // non-zero.
        QCOMPARE(a.conta("NF_ITENS_NOTA", QStringLiteral("NUMERO_NOTA IS NOT NULL OR URXCRC IS NOT NULL")), 0);
        QCOMPARE(a.statusNumero(numero), 1);

        // Issued again, it takes the same number.
        a.editaNota(sq);
        // The undo freed the number, so the next claim finds it again as the lowest one and the
        // sequence keeps no gap.
        const auto [outro, outraSerie] = a.reserva();
        QCOMPARE(outro, numero);
        TNotaFiscal de_novo = nota(partes, a.emi, 2, outro);
        de_novo.setURXCRC(a.marcaLida());
        QVERIFY(a.rn.GravaNotaFiscal(sq, de_novo));
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 2);
        a.cds().cancela();
    }

    // ---------------------------------------------------------------- recovery and versions

    void comparaVersoes_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("resultado");
        QTest::newRow("1.02.03 < 1.03.00") << "1.02.03" << "1.03.00" << -1;
        QTest::newRow("1.03.00 = 1.03.00") << "1.03.00" << "1.03.00" << 0;
        // Parts are compared as numbers, so 10 is above 9; compared as text, "1.10.00" would come
        // before "1.9.00".
        QTest::newRow("1.10.00 > 1.9.00") << "1.10.00" << "1.9.00" << 1;
        QTest::newRow("2.0.0 > 1.03.00") << "2.0.0" << "1.03.00" << 1;
        // A missing part counts as zero, which makes "1.03" equal to "1.03.00".
        QTest::newRow("1.03 = 1.03.00") << "1.03" << "1.03.00" << 0;
    }
    void comparaVersoes()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, resultado);
        QCOMPARE(TEmissaoNotaRN::ComparaVersoes(a, b), resultado);
        // Swapping the arguments must flip the sign, which also checks each row in the opposite
        // direction.
        QCOMPARE(TEmissaoNotaRN::ComparaVersoes(b, a), -resultado);
        // An empty text, a part with a letter and an empty part between two dots all throw, so a
        // malformed version is not quietly ordered as 0.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TEmissaoNotaRN::ComparaVersoes(QString(), b));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TEmissaoNotaRN::ComparaVersoes(QStringLiteral("1.x.00"), b));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TEmissaoNotaRN::ComparaVersoes(QStringLiteral("1..00"), b));
    }

    void versaoAnterior()
    {
        Ambiente a;
        // Stores an invoice, overwrites its version and hands back the number, because
        // VersaoAnterior looks the invoice up by number.
        auto notaDaVersao = [&](int numero, const QString &versao) {
            const QString sq = a.d->nota({.codEmitente = a.emi, .numero = DadosTeste::numero9(numero)});
            a.d->executa("UPDATE NOTA_FISCAL SET VERSAO = :V WHERE SQ_NOTA_FISCAL = :SQ", {{"V", versao}, {"SQ", sq}});
            return DadosTeste::numero9(numero);
        };
        QVERIFY(a.rn.VersaoAnterior(notaDaVersao(1, QStringLiteral("1.02.03"))));
        // The boundary is exclusive: 1.03.00 itself is no longer an earlier version, while 1.02.03
        // is. The row with 1.10.00 repeats the numeric comparison on stored data.
        QVERIFY(!a.rn.VersaoAnterior(notaDaVersao(2, QStringLiteral("1.03.00"))));
        QVERIFY(!a.rn.VersaoAnterior(notaDaVersao(3, QStringLiteral("1.10.00"))));
        QVERIFY(!a.rn.VersaoAnterior(notaDaVersao(4, QStringLiteral("2.0.0"))));
        // An invoice without a version raises an exception instead of passing for an old one.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, a.rn.VersaoAnterior(notaDaVersao(5, QString())));
    }

    void recuperaNota()
    {
        Ambiente a;
        const QString antiga = a.d->nota({.codEmitente = a.emi, .numero = DadosTeste::numero9(7), .itens = 2});
        a.d->executa("UPDATE NF_ITENS_NOTA SET VLR_ALIQ_ICMS_ITEM = 17, VLR_BS_CALC_REDUZ_ITEM = 10, "
                     "VLR_CRED_PRESUMIDO_ITEM = 0");
        // Both datasets must be open before their fields' required marks can be set, and the marks
        // are set by hand so that the release can be seen.
        a.nf.AbreNotasEmitente();
        a.itens.FiltraItensNota(QString(), QString(), QString(), 2);
        a.cds().campo("HORA").obrigatorio = true;           // tag 0: released
        a.cds().campo("NATUREZA_OPER").obrigatorio = true;  // tag 1: kept
        a.itens.cdsItens_Nota.campo("VLR_FRETE_ITEM").obrigatorio = true;

        // Number 8 does not exist. The failed recovery must return false and leave the required
        // marks as they were, so the release happens only when there is something to recover.
        QVERIFY(!a.rn.RecuperaNotaFiscal(DadosTeste::numero9(8), DadosTeste::novoGuid()));
        QVERIFY(a.cds().campo("HORA").obrigatorio);

        const QString nova = DadosTeste::novoGuid();
        QVERIFY(a.rn.RecuperaNotaFiscal(DadosTeste::numero9(7), nova));
        QVERIFY(!a.cds().campo("HORA").obrigatorio);
        QVERIFY(a.cds().campo("NATUREZA_OPER").obrigatorio);
        QVERIFY(!a.itens.cdsItens_Nota.campo("VLR_FRETE_ITEM").obrigatorio);
        // Recovery does not reopen the old invoice. It fills a new row under the new key with
        // status 4, and the old invoice keeps all its rows, as the count further down shows.
        QCOMPARE(a.cds().estado(), dataset::Estado::Insercao);
        QCOMPARE(a.cds().valor("SQ_NOTA_FISCAL").texto(), nova);
        QCOMPARE(a.cds().valor("COD_STATUS").inteiro(), 4);
        QCOMPARE(a.itens.cdsItens_Nota.quantidade(), 2);
        QVERIFY(a.rn.NotaApenasSalva());
        QCOMPARE(a.partes(antiga), (QList<qint64>{1, 1, 1, 2, 1}));
        a.cds().cancela();
        // The item module's temporary file lives outside the database, so it is deleted here to
        // keep it from reaching later tests.
        QFile::remove(TdmItensNota::ArquivoTemporario());
    }

    // ---------------------------------------------------------------- drafts, documents, marks

    void excluiNotaSalva()
    {
        Ambiente a;
        const QString rascunho = a.d->nota({.codEmitente = a.emi, .status = 4, .itens = 2});
        const QString emitida = a.d->nota({.codEmitente = a.emi, .numero = DadosTeste::numero9(1)});
        a.nf.FiltraNotas(0, QString(), QString());

        // NotaApenasSalva and ExcluiNotaSalva take no key and act on the current row, so the
        // cursor must be placed before each of them.
        QVERIFY(a.cds().localiza(QStringLiteral("SQ_NOTA_FISCAL"), emitida));
        QVERIFY(!a.rn.NotaApenasSalva());
        // An issued invoice is refused and keeps every row; just the draft tested next may be
        // removed.
        QVERIFY(!a.rn.ExcluiNotaSalva());
        QCOMPARE(a.partes(emitida), (QList<qint64>{1, 1, 1, 1, 1}));

        QVERIFY(a.cds().localiza(QStringLiteral("SQ_NOTA_FISCAL"), rascunho));
        QVERIFY(a.rn.NotaApenasSalva());
        QVERIFY(a.rn.ExcluiNotaSalva());
        QCOMPARE(a.partes(rascunho), (QList<qint64>{0, 0, 0, 0, 0}));
        // The issued invoice is still found after the draft is gone, so the deletion stayed within
        // its own key.
        QVERIFY(a.rn.ExistemNotasEmitidas());
    }

    void novaNota()
    {
        Ambiente a;
        QVERIFY(!a.rn.ExistemNotasEmitidas());
        const QString sq = DadosTeste::novoGuid();
        a.novaNota(sq);
        QCOMPARE(a.cds().valor("SQ_NOTA_FISCAL").texto(), sq);
        // A new invoice begins as a draft, status 4, and gets its issued status later.
        QCOMPARE(a.cds().valor("COD_STATUS").inteiro(), 4);
        QCOMPARE(a.cds().valor("COD_EMITENTE").texto(), a.emi);
        QCOMPARE(a.cds().valor("TRANSP_TIPO").texto(), QStringLiteral("PRÓPRIO"));
        a.cds().cancela();
    }

    void documentosExigidos_data()
    {
        QTest::addColumn<QList<int>>("grupos");
        QTest::addColumn<bool>("gta");
        QTest::addColumn<bool>("licenca");
        QTest::newRow("sem itens") << QList<int>{} << false << false;
        QTest::newRow("agrícolas") << QList<int>{1, 2} << false << false;
        // Group 89 calls for the animal transit document, and groups 20 and 21 call for the
        // environmental licence. One such item among others is enough, wherever it stands in the
        // list.
        QTest::newRow("bovinos") << QList<int>{1, 89} << true << false;
        QTest::newRow("madeira") << QList<int>{20} << false << true;
        QTest::newRow("os dois") << QList<int>{89, 1, 21} << true << true;
    }
    void documentosExigidos()
    {
        QFETCH(QList<int>, grupos);
        QFETCH(bool, gta);
        QFETCH(bool, licenca);
        Ambiente a;
        const QString sq = a.d->nota({.codEmitente = a.emi, .status = 4, .itens = int(grupos.size())});
        // Items are numbered from 1 while the list counts from 0, hence the i + 1.
        for (int i = 0; i < grupos.size(); ++i)
            a.d->executa("UPDATE NF_ITENS_NOTA SET COD_GRUPO = :G WHERE SQ_NOTA_FISCAL = :SQ AND ITEM_NOTA = :I",
                         {{"G", grupos[i]}, {"SQ", sq}, {"I", i + 1}});
        a.itens.FiltraItensNota(QString(), QString(), sq, 2);
        a.itens.cdsItens_Nota.primeiro();
        QCOMPARE(a.rn.ItensExigemGTA(), gta);
        QCOMPARE(a.rn.ItensExigemLicencaAmbiental(), licenca);
        // Both checks go through the items, so they must put the cursor back on the first row.
        // With no items the position is -1.
        QCOMPARE(a.itens.cdsItens_Nota.posicao(), grupos.isEmpty() ? -1 : 0);
    }

    void marcasObrigatorias()
    {
        Ambiente a;
        a.nf.AbreNotasEmitente();
        auto &cds = a.cds();
        a.rn.AjustaCamposObrigatorios(cds);
        QVERIFY(cds.campo("NATUREZA_OPER").obrigatorio); // tag 1
        QVERIFY(cds.campo("COD_CFOP").obrigatorio);      // tag 2
        QVERIFY(!cds.campo("HORA").obrigatorio);         // tag 0
        // Number, series and the header's copies of the parties stay unmarked, since they are
        // filled by the issue itself or checked by name elsewhere.
        QVERIFY(!cds.campo("NUMERO_NOTA").obrigatorio);
        QVERIFY(!cds.campo("SERIE_NOTA").obrigatorio);
        QVERIFY(!cds.campo("DESC_REMETENTE").obrigatorio);
        QVERIFY(!cds.campo("DESTINATARIO_CPF_CNPJ").obrigatorio);

        // A field with tag 0 is marked by hand to show what the release does: it clears this mark
        // and leaves the one on NATUREZA_OPER, whose tag is 1.
        cds.campo("HORA").obrigatorio = true;
        a.rn.LiberaCamposObrigatorios(cds);
        QVERIFY(!cds.campo("HORA").obrigatorio);
        QVERIFY(cds.campo("NATUREZA_OPER").obrigatorio);
    }

    // The party copies and items of a stored invoice are loaded for edit.
    void filtraPartesItens()
    {
        Ambiente a;
        const QString sq = a.d->nota({.codEmitente = a.emi, .status = 4, .itens = 3});
        // A second invoice with one item is stored as a decoy. Without the filter by key, the item
        // count below would be 4 and each party count 2.
        a.d->nota({.codEmitente = a.emi, .status = 4, .itens = 1});
        a.rn.FiltraPartesItens(sq);
        QCOMPARE(a.rem.cdsRemetenteNF.quantidade(), 1);
        QCOMPARE(a.dest.cdsDestinatarioNF.quantidade(), 1);
        QCOMPARE(a.transp.cdsTransportadorNF.quantidade(), 1);
        QCOMPARE(a.itens.cdsItens_Nota.quantidade(), 3);
        QCOMPARE(a.rem.cdsRemetenteNF.valor("SQ_NOTA_FISCAL").texto(), sq);
    }
};

// The test class is declared in this source file with Q_OBJECT, so the moc output has to be
// included here, after the class, for the program to link.
QTEST_MAIN(TestEmissaoRN)
#include "test_emissao_rn.moc"
