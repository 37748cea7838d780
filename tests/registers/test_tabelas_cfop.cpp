/*
 * Checks which CFOP codes the CFOP data module lists for a set of choices, and which ones it lists
 * as being in force. Each test builds its own Ambiente, which empties the CFOP table and fills it
 * with a fixed set of rows, so the expected lists can be written out in full. A TFiltroCFOP made
 * by filtro() goes into FiltraCFOP, and codigos() then reads the rows of cdsCFOP back in list
 * order. Whole lists are compared, so one new fixture row can change several expected results.
 */
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dialogs/Dialogos.h"
#include "registers/VEKdmCFOP.h"
#include "AmbienteModulos.h"
#include <QTest>
#include <array>

// Lets Qt Test keep a TFiltroCFOP in a data column and fetch it again. The macro has to stand
// outside the namespaces and before addColumn uses the type.
Q_DECLARE_METATYPE(TFiltroCFOP)

using namespace vek;
using dataset::ConjuntoDados;
using db::Valor;

namespace {

// A fresh program folder whose CFOP table holds only our rows:
//   code  flags (PF PJ_NAO PJ_INSC PR MEI)  note  circ  nature  in force
//   9001  1 0 0 0 0                          1     1     1       yes
//   9002  0 0 0 1 0                          1     1     1       yes
//   9003  1 0 0 0 0                          2     1     1       yes
//   9004  1 0 0 0 0                          1     1     2       yes
//   9005  1 0 0 0 0                          1     1     1       no
//   9006  1 0 0 0 0                          1     2     1       yes
//   9011  0 0 1 0 0                          1     1     1       yes
//   9012  0 1 0 0 0                          1     1     1       yes
//   9013  0 0 0 0 1                          1     1     1       yes
//   9020  1 1 1 1 1                          1     1     1       yes
struct Ambiente : AmbienteModulos {
    // Built after the base fixture, so dm already exists, and destroyed before it.
    TdmCFOP cfop{&dm};

    Ambiente()
    {
        // Rows already in the new database would otherwise mix with ours in the expected lists.
        dados.executa("DELETE FROM CFOP");
        insere(9001, {1, 0, 0, 0, 0}, "1", 1, 1, false, "VENDA A");
        insere(9002, {0, 0, 0, 1, 0}, "1", 1, 1, false, "VENDA DO PRODUTOR");
        insere(9003, {1, 0, 0, 0, 0}, "2", 1, 1, false, "ENTRADA");
        insere(9004, {1, 0, 0, 0, 0}, "1", 1, 2, false, "TRANSFERÊNCIA");
        insere(9005, {1, 0, 0, 0, 0}, "1", 1, 1, true, "ENCERRADA");
        insere(9006, {1, 0, 0, 0, 0}, "1", 2, 1, false, "OUTRA CIRCULAÇÃO");
        insere(9011, {0, 0, 1, 0, 0}, "1", 1, 1, false, "INSCRITA");
        insere(9012, {0, 1, 0, 0, 0}, "1", 1, 1, false, "NÃO INSCRITA");
        insere(9013, {0, 0, 0, 0, 1}, "1", 1, 1, false, "MEI");
        insere(9020, {1, 1, 1, 1, 1}, "1", 1, 1, false, "ABERTA A TODOS");
    }
    // The flags follow the column order, not the numbers of the requester types: type 2 expects
    // 9011, which sets flags[2], and type 3 expects 9012, which sets flags[1]. encerrado chooses
    // between a past end date and a null one, which leaves the code in force.
    void insere(int codigo, std::array<int, 5> flags, const char *nota, int circulacao, int natureza, bool encerrado,
                const char *descricao)
    {
        dados.executa("INSERT INTO CFOP (COD_CFOP, NATUREZA_OPERACAO, TP_REQUERENTE_PF, TP_REQUERENTE_PJ_NAO_INSCRITA, "
                      "TP_REQUERENTE_PJ_INSCRITA, TP_REQUERENTE_PR, TP_REQUERENTE_MEI, TP_NOTA, TP_CIRCULACAO, "
                      "SQ_TIPO_NAT_OPERACAO, CONDICIONADA_RETORNO, DT_INICIO, DT_FIM) "
                      "VALUES (:C, :N, :PF, :PJN, :PJI, :PR, :MEI, :NOTA, :CIRC, :NAT, 0, '2013-11-01', :FIM)",
                      {{"C", codigo},
                       {"N", QString::fromUtf8(descricao)},
                       {"PF", flags[0]},
                       {"PJN", flags[1]},
                       {"PJI", flags[2]},
                       {"PR", flags[3]},
                       {"MEI", flags[4]},
                       {"NOTA", QString::fromLatin1(nota)},
                       {"CIRC", circulacao},
                       {"NAT", natureza},
                       {"FIM", encerrado ? Valor(QDate(2014, 10, 9)) : Valor()}});
    }
    // Keeps the order of the list, so a comparison with it checks the sorting as well as the
    // content.
    QList<qint64> codigos()
    {
        ConjuntoDados &c = cfop.cdsCFOP;
        QList<qint64> r;
        for (int i = 0; i < c.quantidade(); ++i)
            r << c.valorEm(i, c.campo(QStringLiteral("COD_CFOP"))).inteiro();
        return r;
    }
};

// nullopt stands for a choice not made, which is not the same as a value that no row has, such as
// note type 0. circulacao defaults to 1 because 9006 is the only row with another value.
TFiltroCFOP filtro(int requerente, std::optional<int> natureza, std::optional<int> nota, int circulacao = 1)
{
    TFiltroCFOP f;
    f.tipoRequerente = requerente;
    f.tipoCirculacao = circulacao;
    f.naturezaOperacao = natureza;
    f.tipoNota = nota;
    return f;
}

} // namespace

class TestTabelasCfop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preparaMotorTestes(); }

    // Each choice narrows the list; each requester type reads its own flag.
    void filtraCFOP_data()
    {
        QTest::addColumn<TFiltroCFOP>("escolha");
        QTest::addColumn<QList<qint64>>("esperados");
        // 9003, 9004, 9005 and 9006 have the PF flag too, but each misses this choice on one
        // point: note type, nature, end date or circulation. 9020 has all five flags and so joins
        // the result of each requester type.
        QTest::newRow("pessoa física, saída, venda") << filtro(1, 1, 1) << QList<qint64>{9001, 9020};
        QTest::newRow("PJ inscrita") << filtro(2, 1, 1) << QList<qint64>{9011, 9020};
        QTest::newRow("PJ não inscrita") << filtro(3, 1, 1) << QList<qint64>{9012, 9020};
        QTest::newRow("produtor rural") << filtro(4, 1, 1) << QList<qint64>{9002, 9020};
        QTest::newRow("MEI") << filtro(5, 1, 1) << QList<qint64>{9013, 9020};
        // 9020 drops out of this row and the next two, because its note type, nature and
        // circulation are all 1.
        QTest::newRow("entrada") << filtro(1, 1, 2) << QList<qint64>{9003};
        QTest::newRow("outra natureza") << filtro(1, 2, 1) << QList<qint64>{9004};
        QTest::newRow("outra circulação") << filtro(1, 1, 1, 2) << QList<qint64>{9006};
        QTest::newRow("tipo de nota 0") << filtro(1, 1, 0) << QList<qint64>{};
        // 12 begins with the stored text "1", so the value has to match as a whole to give an
        // empty list.
        QTest::newRow("tipo de nota 12") << filtro(1, 1, 12) << QList<qint64>{};
        // Unset choices: an empty list, not a statement with a hole in it.
        QTest::newRow("sem natureza") << filtro(1, std::nullopt, 1) << QList<qint64>{};
        QTest::newRow("sem tipo de nota") << filtro(1, 1, std::nullopt) << QList<qint64>{};
        QTest::newRow("sem requerente") << filtro(0, 1, 1) << QList<qint64>{};
        QTest::newRow("requerente desconhecido") << filtro(6, 1, 1) << QList<qint64>{};
    }
    void filtraCFOP()
    {
        QFETCH(TFiltroCFOP, escolha);
        QFETCH(QList<qint64>, esperados);
        Ambiente a;
        a.cfop.FiltraCFOP(escolha);
        // An empty result must still be an open dataset, so this also holds for the rows that
        // expect no codes.
        QVERIFY(a.cfop.cdsCFOP.ativo());
        QCOMPARE(a.codigos(), esperados);
    }

    // The list changes with every choice, and an unset choice empties it
    // while keeping the fields the combo is bound to.
    void escolhasSucessivas()
    {
        Ambiente a;
        a.cfop.FiltraCFOP(filtro(1, 1, 1));
        QCOMPARE(a.codigos(), (QList<qint64>{9001, 9020}));
        QCOMPARE(a.cfop.cdsCFOP.valor(QStringLiteral("EXIBICAO")).texto(), QStringLiteral("9001 - VENDA A"));
        a.cfop.FiltraCFOP(filtro(1, std::nullopt, 1));
        QVERIFY(a.cfop.cdsCFOP.vazio());
        QVERIFY(a.cfop.cdsCFOP.procuraCampo(QStringLiteral("EXIBICAO")));
        QVERIFY(a.cfop.cdsCFOP.procuraCampo(QStringLiteral("TP_REQUERENTE_MEI")));
        // The list has to fill again after being emptied, now through another flag, so 9002 takes
        // the place of 9001.
        a.cfop.FiltraCFOP(filtro(4, 1, 1));
        QCOMPARE(a.codigos(), (QList<qint64>{9002, 9020}));
    }

    // Codes in force: the list as first opened is ordered by its text, the
    // operation orders by code; a closed code is in neither.
    void vigentes()
    {
        Ambiente a;
        // This short code makes the two orders differ. As text, "95 - " comes after "9020 - "
        // because 5 follows 0 in the second place; as a number, 95 comes first.
        a.insere(95, {1, 1, 1, 1, 1}, "1", 1, 1, false, "CÓDIGO CURTO");
        a.cfop.cdsCFOP.abre();
        QCOMPARE(a.codigos(), (QList<qint64>{9001, 9002, 9003, 9004, 9006, 9011, 9012, 9013, 9020, 95}));

        // The dataset is already open here, so the operation has to replace the order of an open
        // list.
        a.cfop.AbreCFOPVigentes();
        QCOMPARE(a.codigos(), (QList<qint64>{95, 9001, 9002, 9003, 9004, 9006, 9011, 9012, 9013, 9020}));
        QCOMPARE(a.cfop.cdsCFOP.valor(QStringLiteral("EXIBICAO")).texto(), QStringLiteral("95 - CÓDIGO CURTO"));
    }
};

QTEST_MAIN(TestTabelasCfop)
#include "test_tabelas_cfop.moc"
