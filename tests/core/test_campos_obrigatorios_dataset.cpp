/*
 * Opens a dataset on PARAMETROS through the main data module's provider and checks that the module
 * accepts the record it opens on, then rejects an inserted one whose required field holds only
 * blanks.
 */
#include "ProgramaTeste.h"
#include "core/CamposObrigatorios.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dataset/ConjuntoDados.h"
#include "platform/dialogs/Dialogos.h"
#include <QTest>

using namespace vek;

class TestCamposObrigatoriosDataset : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preparaMotorTestes(); }

    // The dataset's fields, in their order, feed the required check of the
    // main data module; blanks count as empty.
    void primeiroCampoVazioDoRegistro()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        dataset::ConjuntoDados cds;
        cds.defineProvedor(dm.Provedor());
        cds.defineSql("SELECT CAMPO, VALOR FROM PARAMETROS ORDER BY CAMPO");
        cds.defineAtualizacao("PARAMETROS", {"CAMPO"});
        cds.declara({.nome = "CAMPO", .rotulo = "NOME"});
        cds.declara({.nome = "VALOR", .rotulo = "CONTEÚDO", .obrigatorio = true});
        cds.abre();
        // With nothing missing the check returns false; a missing value is reported by exception
        // instead.
        QVERIFY(!dm.VerificaCamposObrigatorios(cds));

        cds.insere();
        cds.campo("CAMPO").defineValor(QStringLiteral("Novo"));
        cds.campo("VALOR").defineValor(QStringLiteral("   "));
        try {
            dm.VerificaCamposObrigatorios(cds);
            QFAIL("sem exceção");
        } catch (const ECampoObrigatorio &e) {
            // The exception carries the field's name, while its message shows the label given in
            // rotulo.
            QCOMPARE(e.campo(), QStringLiteral("VALOR"));
            QCOMPARE(e.mensagem(), QStringLiteral("\n\rCampo (CONTEÚDO) de preenchimento obrigatorio"));
        }
        // Drops the inserted record, so it is never sent to the table.
        cds.cancela();
    }
};

QTEST_MAIN(TestCamposObrigatoriosDataset)
#include "test_campos_obrigatorios_dataset.moc"
