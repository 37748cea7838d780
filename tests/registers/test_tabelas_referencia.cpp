/*
 * Checks the modules built from table definitions: that their datasets open with the declared
 * fields, that unknown names are refused, and that some lists sort, format and leave out rows as
 * expected. The first tests create TdmTabelaReferencia by name, straight from its definitions. The
 * later ones change rows first, then build TModulosTabelas and open a dataset through functions
 * such as dmPerfil(). Each test that reads data has a database of its own, so these changes do not
 * reach the others.
 */
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dialogs/Dialogos.h"
#include "registers/VEKModulosTabelas.h"
#include "registers/VEKdmPerfil.h"
#include "registers/VEKdmTabelaReferencia.h"
#include "registers/VEKdmTipoNaturezaOperacao.h"
#include "registers/VEKdmUnidadeMedida.h"
#include "AmbienteModulos.h"
#include <QTest>

using namespace vek;
using dataset::ConjuntoDados;
using db::Valor;

namespace {

using Ambiente = AmbienteModulos;

// Reads one whole-number column in list order, which the sorting check on the natures relies on.
QList<qint64> coluna(ConjuntoDados &c, const QString &campo)
{
    QList<qint64> r;
    for (int i = 0; i < c.quantidade(); ++i)
        r << c.valorEm(i, c.campo(campo)).inteiro();
    return r;
}

} // namespace

class TestTabelasReferencia : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preparaMotorTestes(); }

    // Every dataset of every module opens on a new database, with its
    // declared fields first, in order, under their labels.
    void todosOsConjuntosAbrem()
    {
        Ambiente a;
        int conjuntos = 0;
        // The definitions drive the loop, so a new module or dataset is tested without naming it
        // here.
        for (const TDefinicaoModulo &def : TdmTabelaReferencia::definicoes()) {
            TdmTabelaReferencia modulo(def.nome, &a.dm);
            QCOMPARE(modulo.conjuntos().size(), def.conjuntos.size());
            for (const TDefinicaoConjunto &dc : def.conjuntos) {
                ConjuntoDados &c = modulo.conjunto(dc.nome);
                // The exception is caught so that the failure names the module and the dataset,
                // which the loop would otherwise hide.
                try {
                    c.abre();
                } catch (const std::exception &e) {
                    QFAIL(qPrintable(def.nome + "." + dc.nome + ": " + QString::fromUtf8(e.what())));
                }
                // Compares by position, so a declared field in the wrong place fails. Further
                // fields after the declared ones are accepted, and a field declared without a
                // label is checked by name only.
                for (int i = 0; i < dc.campos.size(); ++i) {
                    QCOMPARE(c.campo(i).nome(), dc.campos[i].nome);
                    if (!dc.campos[i].rotulo.isEmpty())
                        QCOMPARE(c.campo(i).rotulo, dc.campos[i].rotulo);
                }
                ++conjuntos;
            }
        }
        // Keeps the loops from passing with definitions lost. The number has to be changed
        // whenever a dataset is added or removed.
        QCOMPARE(conjuntos, 24);
    }

    void moduloDesconhecido()
    {
        // The constructor itself has to throw; this runs before a fixture exists and without
        // passing a data module.
        QVERIFY_THROWS_EXCEPTION(dataset::Erro, TdmTabelaReferencia(QStringLiteral("TdmInexistente")));
        Ambiente a;
        TdmTabelaReferencia status(QStringLiteral("TdmStatus"), &a.dm);
        // The module name is valid here, so the error comes from the dataset name.
        QVERIFY_THROWS_EXCEPTION(dataset::Erro, status.conjunto(QStringLiteral("cdsOutro")));
    }

    // The unit list shows the abbreviation, two blanks, a hyphen, two blanks
    // and the description, ordered by abbreviation.
    void unidadesComTextoDeExibicao()
    {
        Ambiente a;
        // Leaves just the two rows below, so the count and the first row are known.
        a.dados.executa("DELETE FROM UNIDADE_MEDIDA");
        a.dados.executa("INSERT INTO UNIDADE_MEDIDA (COD_UND_MEDIDA, DESC_UND_MEDIDA, SIGLA_UND_MEDIDA) "
                        "VALUES (1, 'QUILOGRAMA', 'KG')");
        a.dados.executa("INSERT INTO UNIDADE_MEDIDA (COD_UND_MEDIDA, DESC_UND_MEDIDA, SIGLA_UND_MEDIDA) "
                        "VALUES (2, 'CABEÇA', 'CB')");
        TModulosTabelas modulos(&a.dm);
        ConjuntoDados &c = dmUnidadeMedida()->cdsUnidade_Medida;
        c.abre();
        QCOMPARE(c.quantidade(), 2);
        // CB was inserted second and has the higher code, so finding it in the first row shows the
        // order by abbreviation.
        QCOMPARE(c.valor(QStringLiteral("LOOKUP")).texto(), QStringLiteral("CB  -  CABEÇA"));
        QCOMPARE(c.campo(QStringLiteral("SIGLA_UND_MEDIDA")).rotulo, QStringLiteral("Unidade de Medida"));
    }

    // Rows the lists never offer: the built-in profile 0, the tax office's
    // nature 9 and natures no longer in force.
    void linhasNuncaOferecidas()
    {
        Ambiente a;
        // Gives nature 3 an end date in the past before the list is opened.
        a.dados.executa("UPDATE TIPO_NATUREZA_OPERACAO SET DT_FIM = '2020-01-01' WHERE SQ_TIPO_NAT_OPERACAO = 3");
        TModulosTabelas modulos(&a.dm);
        ConjuntoDados &perfis = dmPerfil()->cdsPerfil;
        perfis.abre();
        QVERIFY(!coluna(perfis, QStringLiteral("COD_PERFIL")).contains(0));
        // Shows that the list has rows; an empty one would also pass the check for profile 0.
        QVERIFY(coluna(perfis, QStringLiteral("COD_PERFIL")).contains(1));

        ConjuntoDados &naturezas = dmTipoNaturezaOperacao()->cdsTipo_Natureza_Operacao;
        naturezas.abre();
        const QList<qint64> codigos = coluna(naturezas, QStringLiteral("SQ_TIPO_NAT_OPERACAO"));
        QVERIFY(!codigos.contains(9));
        QVERIFY(!codigos.contains(3));
        QVERIFY(codigos.contains(1));
        QVERIFY(std::is_sorted(codigos.begin(), codigos.end()));
    }
};

QTEST_MAIN(TestTabelasReferencia)
#include "test_tabelas_referencia.moc"
