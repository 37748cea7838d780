#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dialogs/Dialogos.h"
#include "registers/VEKModulosTabelas.h"
#include "registers/VEKdmAliquota.h"
#include "registers/VEKdmBaseCalcRedProd.h"
#include "registers/VEKdmCredPresProd.h"
#include "registers/VEKdmSituacaoTributaria.h"
#include "AmbienteModulos.h"
#include <QTest>

using namespace vek;
using dataset::ConjuntoDados;
using db::Valor;

namespace {

// A fresh program folder with the reference modules, our own tax situations
// (CST 0, 20, 40, 41, 50, 51, 90 and the never-offered 10, 30, 60, 70) and,
// besides the fixed rows 52/53/54, rows of each kind in force and one closed.
struct Ambiente : AmbienteModulos {
    std::unique_ptr<TModulosTabelas> modulos;

    Ambiente()
    {
        dados.executa("DELETE FROM SITUACAO_TRIBUTARIA");
        int sq = 1;
        for (int cst : {0, 10, 20, 30, 40, 41, 50, 51, 60, 70, 90})
            dados.executa("INSERT INTO SITUACAO_TRIBUTARIA (SQ_SITUACAO_TRIBUTARIA, CST, DESCRICAO, DT_INICIO) "
                          "VALUES (:SQ, :CST, :D, '2013-11-01')",
                          {{"SQ", sq++}, {"CST", cst}, {"D", QStringLiteral("SITUAÇÃO %1").arg(cst)}});
        dados.executa("DELETE FROM ALIQUOTA_BC WHERE SQ_ALIQUOTA_BC NOT IN (52, 53, 54)");
        int codigo = 900;
        for (const char *especie : {"A", "B", "C"}) {
            insereAliquota(++codigo, especie, 7, false);
            insereAliquota(++codigo, especie, 12, false);
            insereAliquota(++codigo, especie, 18, true);
        }
        modulos = std::make_unique<TModulosTabelas>(&dm);
    }
    void insereAliquota(int codigo, const char *especie, int valor, bool encerrada)
    {
        dados.executa("INSERT INTO ALIQUOTA_BC (SQ_ALIQUOTA_BC, ESPECIE, DT_INICIO, DT_FIM, VLR_ALIQUOTA) "
                      "VALUES (:SQ, :E, '2013-11-01', :FIM, :V)",
                      {{"SQ", codigo},
                       {"E", QString::fromLatin1(especie)},
                       {"FIM", encerrada ? Valor(QDate(2015, 12, 31)) : Valor()},
                       {"V", valor}});
    }
    ConjuntoDados &cst() { return dmSituacaoTributaria()->cdsSituacao_Tributaria; }
    bool escolheCST(int codigo) { return cst().localiza(QStringLiteral("CST"), Valor(qint64(codigo))); }
};

QList<qint64> codigos(ConjuntoDados &c)
{
    QList<qint64> r;
    for (int i = 0; i < c.quantidade(); ++i)
        r << c.valorEm(i, c.campo(QStringLiteral("SQ_ALIQUOTA_BC"))).inteiro();
    return r;
}

// The three item lists, in rate order.
struct Listas {
    QList<qint64> aliquota, base, credito;
};
Listas listas()
{
    return {codigos(dmAliquota()->cdsAliquota), codigos(dmBaseCalcRedProd()->cdsBase_Calc_Red_Prod),
            codigos(dmCredPresProd()->cdsCredito_Presumido_Prod)};
}

const QList<qint64> todasA{52, 901, 902};
const QList<qint64> todasB{53, 904, 905};
const QList<qint64> todasC{54, 907, 908};

} // namespace

class TestTabelasAliquotas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preparaMotorTestes(); }

    // The tax-situation list leaves out 10, 30, 60, 70 and shows "CST - text".
    void situacoesOferecidas()
    {
        Ambiente a;
        a.cst().abre();
        QList<qint64> csts;
        for (int i = 0; i < a.cst().quantidade(); ++i)
            csts << a.cst().valorEm(i, a.cst().campo(QStringLiteral("CST"))).inteiro();
        QCOMPARE(csts, (QList<qint64>{0, 20, 40, 41, 50, 51, 90}));
        QVERIFY(a.escolheCST(41));
        QCOMPARE(a.cst().valor(QStringLiteral("SITUACAO")).texto(), QStringLiteral("41 - SITUAÇÃO 41"));
        QCOMPARE(a.cst().campo(0).nome(), QStringLiteral("SITUACAO"));
    }

    // Choosing a situation rebuilds the three item lists: those without ICMS
    // leave each list with its fixed row; any other gives every row in force.
    void cstReconstroiListas_data()
    {
        QTest::addColumn<int>("cst");
        QTest::addColumn<bool>("soFixas");
        QTest::newRow("00") << 0 << false;
        QTest::newRow("20") << 20 << false;
        QTest::newRow("40") << 40 << true;
        QTest::newRow("41") << 41 << true;
        QTest::newRow("50") << 50 << true;
        QTest::newRow("51") << 51 << true;
        QTest::newRow("90") << 90 << false;
    }
    void cstReconstroiListas()
    {
        QFETCH(int, cst);
        QFETCH(bool, soFixas);
        Ambiente a;
        a.cst().abre();
        // Start from the other state, so the change is the scroll's doing.
        QVERIFY(a.escolheCST(soFixas ? 0 : 41));
        QVERIFY(a.escolheCST(cst));
        const Listas l = listas();
        if (soFixas) {
            QCOMPARE(l.aliquota, (QList<qint64>{52}));
            QCOMPARE(l.base, (QList<qint64>{53}));
            QCOMPARE(l.credito, (QList<qint64>{54}));
        } else {
            QCOMPARE(l.aliquota, todasA);
            QCOMPARE(l.base, todasB);
            QCOMPARE(l.credito, todasC);
        }
    }

    // CST 41 leaves one row per list; CST 0 afterwards restores every row in
    // force, and so does a new invoice (the "Abre...Vigentes" operations).
    void cst41EDepoisZero()
    {
        Ambiente a;
        dmAliquota()->cdsAliquotaFrete.abre();
        dmCredPresProd()->cdsCredito_Presumido_Frete.abre();
        a.cst().abre();
        QVERIFY(a.escolheCST(41));
        QCOMPARE(dmAliquota()->cdsAliquota.quantidade(), 1);
        QCOMPARE(dmBaseCalcRedProd()->cdsBase_Calc_Red_Prod.quantidade(), 1);
        QCOMPARE(dmCredPresProd()->cdsCredito_Presumido_Prod.quantidade(), 1);
        // The freight lists are not the item's: the situation never narrows
        // them, and they keep every row of their kind.
        QCOMPARE(codigos(dmAliquota()->cdsAliquotaFrete), (QList<qint64>{52, 901, 902, 903}));
        QCOMPARE(codigos(dmCredPresProd()->cdsCredito_Presumido_Frete), (QList<qint64>{54, 907, 908, 909}));
        QVERIFY(a.escolheCST(0));
        QCOMPARE(listas().aliquota, todasA);
        QCOMPARE(listas().base, todasB);
        QCOMPARE(listas().credito, todasC);

        QVERIFY(a.escolheCST(50));
        dmAliquota()->AbreAliquotasVigentes();
        dmBaseCalcRedProd()->AbreBasesReduzidasVigentes();
        dmCredPresProd()->AbreCreditosPresumidosVigentes();
        QCOMPARE(listas().aliquota, todasA);
        QCOMPARE(listas().base, todasB);
        QCOMPARE(listas().credito, todasC);
    }

    // A fixed row that was closed is offered neither among the rows in force
    // nor as the fixed row.
    void linhaFixaEncerradaNuncaOferecida_data()
    {
        QTest::addColumn<int>("fixa");
        QTest::newRow("52") << 52;
        QTest::newRow("53") << 53;
        QTest::newRow("54") << 54;
    }
    void linhaFixaEncerradaNuncaOferecida()
    {
        QFETCH(int, fixa);
        Ambiente a;
        a.dados.executa("UPDATE ALIQUOTA_BC SET DT_FIM = '2020-01-01' WHERE SQ_ALIQUOTA_BC = :SQ", {{"SQ", fixa}});
        a.cst().abre();
        QVERIFY(a.escolheCST(41));
        Listas l = listas();
        QCOMPARE(l.aliquota.size() + l.base.size() + l.credito.size(), 2);
        QVERIFY(!l.aliquota.contains(fixa) && !l.base.contains(fixa) && !l.credito.contains(fixa));

        QVERIFY(a.escolheCST(0));
        l = listas();
        QVERIFY(!l.aliquota.contains(fixa) && !l.base.contains(fixa) && !l.credito.contains(fixa));
        QCOMPARE(l.aliquota.size() + l.base.size() + l.credito.size(), 8);
    }

    // Without the rate modules the refilter cannot run: it logs and does not
    // raise into the window.
    void falhaRegistradaNoLog()
    {
        Ambiente a;
        defineDmBaseCalcRedProd(nullptr);
        a.cst().abre();
        QVERIFY(a.escolheCST(41));
        QVERIFY(a.programa.leArquivo("VEKOffline.log").contains("[{6B0D1E37-94C2-4F5B-A8E3-2C71F0D9B5A4}]"));
    }
};

QTEST_MAIN(TestTabelasAliquotas)
#include "test_tabelas_aliquotas.moc"
