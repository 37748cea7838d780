/*
 * Checks the lookups of places, party kinds and product groups, above all how moving the current
 * row of one dataset changes what another one offers. Ambiente adds places with known codes to a
 * new database and then builds the table modules, which the tests reach through functions such as
 * dmUF() and dmCidade(). A test opens the leading dataset, moves it with localiza, primeiro or
 * ultimo, and reads the dependent one with coluna(). The limits on states and countries also
 * depend on whether dm has a transaction open.
 */
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dialogs/Dialogos.h"
#include "registers/VEKModulosTabelas.h"
#include "registers/VEKdmCidade.h"
#include "registers/VEKdmGruposProdutos.h"
#include "registers/VEKdmMunicipio.h"
#include "registers/VEKdmPais.h"
#include "registers/VEKdmProdutos.h"
#include "registers/VEKdmTipoContratado.h"
#include "registers/VEKdmUF.h"
#include "AmbienteModulos.h"
#include <QTest>

using namespace vek;
using dataset::ConjuntoDados;
using db::Valor;

namespace {

// A fresh program folder with the reference modules and our own places:
// states 14 "QK" (home) and 61 "ZA", with no state 62; municipalities 990001
// and 990002 (in use) and 990003 (not in use) in 14, 990010 in 61, 990020 in
// the missing state 62, and 990030 without a state.
struct Ambiente : AmbienteModulos {
    // Held by pointer so that the modules can be built after the rows are inserted. As a member of
    // the derived fixture it is destroyed before dm.
    std::unique_ptr<TModulosTabelas> modulos;

    Ambiente()
    {
        // The abbreviation is in lower case on purpose of the comparison: obtemMunicipioUF expects
        // "ZA". Country 999 differs from the 276 that tipoCadastradoLimitaLugares expects for the
        // home country.
        dados.executa("INSERT INTO UF (COD_UF, DESC_UF, COD_PAIS, SIGLA_UF) VALUES (61, 'ZANZIBAR', 999, 'za')");
        municipio(990001, "Vila de Teste", 14, 1);
        municipio(990002, "AREAL", 14, 1);
        municipio(990003, "ANTIGA", 14, 0);
        municipio(990010, "são tomé do sul", 61, 1);
        municipio(990020, "SEM ESTADO CADASTRADO", 62, 1);
        municipio(990030, "SEM ESTADO", Valor(), 1);
        modulos = std::make_unique<TModulosTabelas>(&dm);
    }
    // uf is a Valor and not an int so that a municipality without a state can be given a null.
    void municipio(int codigo, const char *nome, const Valor &uf, int ativo)
    {
        dados.executa("INSERT INTO MUNICIPIO (COD_MUNICIPIO, DESC_MUNICIPIO, COD_UF, FL_ATIVO) VALUES (:C, :N, :U, :A)",
                      {{"C", codigo}, {"N", QString::fromUtf8(nome)}, {"U", uf}, {"A", ativo}});
    }
};

// Reads one whole-number column in list order, so callers can check content and sorting together.
QList<qint64> coluna(ConjuntoDados &c, const QString &campo)
{
    QList<qint64> r;
    for (int i = 0; i < c.quantidade(); ++i)
        r << c.valorEm(i, c.campo(campo)).inteiro();
    return r;
}

} // namespace

class TestTabelasLugares : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preparaMotorTestes(); }

    void obtemMunicipioUF_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("estado de origem") << 990001 << QStringLiteral("VILA DE TESTE - QK");
        QTest::newRow("acentos em maiúsculas") << 990010 << QStringLiteral("SÃO TOMÉ DO SUL - ZA");
        // The separator stays when a part is missing: no state gives "name - ", and an unknown
        // municipality gives " - " alone.
        QTest::newRow("estado inexistente") << 990020 << QStringLiteral("SEM ESTADO CADASTRADO - ");
        QTest::newRow("sem estado") << 990030 << QStringLiteral("SEM ESTADO - ");
        QTest::newRow("município desconhecido") << 12345678 << QStringLiteral(" - ");
    }
    void obtemMunicipioUF()
    {
        QFETCH(int, codigo);
        QFETCH(QString, esperado);
        Ambiente a;
        QCOMPARE(dmMunicipio()->ObtemMunicipioUF(codigo), esperado);
    }

    // The start-of-transport list: municipalities in use of the home state.
    void municipiosDeInicioDoTransporte()
    {
        Ambiente a;
        ConjuntoDados &c = dmMunicipio()->cdsMunIni;
        c.abre();
        const QList<qint64> codigos = coluna(c, QStringLiteral("COD_MUNICIPIO"));
        // Looks for our codes instead of comparing the whole list, because state 14 may have other
        // municipalities in the new database.
        QVERIFY(codigos.contains(990001) && codigos.contains(990002));
        QVERIFY(!codigos.contains(990003) && !codigos.contains(990010));
        // AREAL has the higher code but the earlier name, so an order by code would fail here.
        // Both codes are known to be present, so indexOf cannot give -1.
        QVERIFY(codigos.indexOf(990002) < codigos.indexOf(990001)); // by name
    }

    // The municipality lookup follows the chosen state.
    void municipiosSeguemOEstado()
    {
        Ambiente a;
        ConjuntoDados &ufs = dmUF()->cdsLkpUF;
        ConjuntoDados &cidades = dmCidade()->cdsLkpCidades;
        ufs.abre();
        QVERIFY(ufs.localiza(QStringLiteral("COD_UF"), Valor(qint64(61))));
        // The test never opens this dataset itself; choosing a state has to do it.
        QVERIFY(cidades.ativo());
        QCOMPARE(coluna(cidades, QStringLiteral("COD_MUNICIPIO")), (QList<qint64>{990010}));
        QVERIFY(ufs.localiza(QStringLiteral("COD_UF"), Valor(qint64(14))));
        const QList<qint64> doEstado = coluna(cidades, QStringLiteral("COD_UF"));
        // all_of is true for an empty list, so the next check would prove nothing without this
        // one.
        QVERIFY(!doEstado.isEmpty());
        QVERIFY(std::all_of(doEstado.begin(), doEstado.end(), [](qint64 uf) { return uf == 14; }));
        QVERIFY(!coluna(cidades, QStringLiteral("COD_MUNICIPIO")).contains(990003)); // not in use
    }

    // While a party is edited, a carrier may take any place; other parties
    // only the home country and state. Outside an edit nothing changes.
    void tipoCadastradoLimitaLugares()
    {
        Ambiente a;
        ConjuntoDados &tipos = dmTipoContratado()->cdsLkpTipoContratado;
        ConjuntoDados &ufs = dmUF()->cdsLkpUF;
        ConjuntoDados &paises = dmPais()->cdsLkpPais;
        ufs.abre();
        paises.abre();
        const int todosEstados = ufs.quantidade();
        // With a single state, a limited list could not be told from a full one.
        QVERIFY(todosEstados > 1);

        tipos.abre(); // kind 1, no transaction: no effect
        QCOMPARE(ufs.quantidade(), todosEstados);

        // From here on the same move between kinds has to change the lists, which it did not do
        // above.
        a.dm.IniciaTransacao();
        tipos.ultimo(); // kind 2: carrier
        QCOMPARE(tipos.valor(QStringLiteral("COD_TIPO_CADASTRADO")).inteiro(), 2);
        QCOMPARE(ufs.quantidade(), todosEstados);
        tipos.primeiro(); // kind 1
        QCOMPARE(coluna(ufs, QStringLiteral("COD_UF")), (QList<qint64>{14}));
        QCOMPARE(coluna(paises, QStringLiteral("COD_PAIS")), (QList<qint64>{276}));
        // Going back to the carrier has to lift the limit that kind 1 has just set.
        tipos.ultimo();
        QCOMPARE(ufs.quantidade(), todosEstados);
        // The limit must not stay behind as a filter on the municipalities either.
        QVERIFY(!dmCidade()->cdsLkpCidades.filtrado());
        a.dm.CancelaTransacao();
    }

    // Choosing a product group narrows the items' product list to it.
    void grupoFiltraProdutos()
    {
        Ambiente a;
        // Declared after the fixture, so it is destroyed while dm still exists.
        TdmProdutos produtos(&a.dm);
        defineDmProdutos(&produtos);
        // The codes are crossed, product 1 in group 12 and product 2 in group 1, so filtering by
        // the wrong column would show. Group 1 must not take in group 12 either.
        a.dados.executa("INSERT INTO PRODUTOS (COD_GRUPO, COD_PRODUTO, DESC_PRODUTO, DESC_GRUPO) "
                        "VALUES (12, 1, 'LEITE', 'LEITE E LATICÍNIOS')");
        a.dados.executa("INSERT INTO PRODUTOS (COD_GRUPO, COD_PRODUTO, DESC_PRODUTO, DESC_GRUPO) "
                        "VALUES (1, 2, 'MILHO', 'PRODUTOS AGRÍCOLAS')");
        ConjuntoDados &grupos = dmGruposProdutos()->cdsLkpGrupos_Produtos;
        grupos.abre();
        QVERIFY(grupos.localiza(QStringLiteral("COD_GRUPO"), Valor(qint64(12))));
        // The product list is not opened here; choosing the group has to fill it.
        QCOMPARE(coluna(produtos.cdsLkpProdutos, QStringLiteral("COD_PRODUTO")), (QList<qint64>{1}));
        QVERIFY(grupos.localiza(QStringLiteral("COD_GRUPO"), Valor(qint64(1))));
        QCOMPARE(coluna(produtos.cdsLkpProdutos, QStringLiteral("COD_PRODUTO")), (QList<qint64>{2}));
        // produtos is local to this test, so the global pointer is cleared before it goes out of
        // scope.
        defineDmProdutos(nullptr);
    }
};

QTEST_MAIN(TestTabelasLugares)
#include "test_tabelas_lugares.moc"
