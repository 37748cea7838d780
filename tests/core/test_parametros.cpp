/*
 * Tests the settings kept in the PARAMETROS table and the INI file, and the digest row URXCRC that
 * tells whether the table was changed behind the program's back. Each test builds its own
 * Ambiente, which registers the two data modules globally and removes them at the end. Changes
 * made through executaFora skip the digest, whereas AtualizaParametro and GravaParametros renew it
 * with the value, and the tests compare the two paths.
 */
#include "ProgramaTeste.h"
#include "core/Relogio.h"
#include "core/VEKConfiguracaoSistemaRN.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKExceptions.h"
#include "core/VEKLibDB.h"
#include "core/VEKdmParamentros.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/Rede.h"
#include <QCryptographicHash>
#include <QTest>

using namespace vek;

// A fresh program folder with the two modules of the settings.
struct Ambiente {
    // Declared first so that it is constructed before the modules and destroyed after them; they
    // work on its folder and database.
    ProgramaTeste programa;
    dialogs::DialogosRoteirizados roteiro;
    TdmPrincipal principal;
    TdmParamentros parametros;
    Ambiente()
    {
        defineDmPrincipal(&principal);
        defineDmParamentros(&parametros);
    }
    // The global pointers are cleared before the members are destroyed, so nothing can reach a
    // dead module between two tests.
    ~Ambiente()
    {
        defineDmParamentros(nullptr);
        defineDmPrincipal(nullptr);
    }
    // A change made outside the program.
    void executaFora(const QString &sql)
    {
        // Uses its own connection and transaction, bypassing the modules and thus the digest
        // upkeep. Without the commit the modules' connection would not see the change.
        auto c = db::Conexao::abre({programa.banco()});
        auto t = c->iniciaTransacao();
        db::Consulta q(*t, sql);
        q.executa();
        t->commit();
    }
};

// Upper case hexadecimal, the form in which the table stores the digest; the comparison is
// sensitive to case.
static QString sha1(const QByteArray &texto)
{
    return QString::fromLatin1(QCryptographicHash::hash(texto, QCryptographicHash::Sha1).toHex().toUpper());
}

class TestParametros : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preparaMotorTestes(); }

    void bancoNovoEhValido()
    {
        Ambiente a;
        QVERIFY(a.parametros.ValidaURXCRCParametros());
        auto p = a.parametros.CarregaParametros();
        QCOMPARE(p->Versao(), QStringLiteral("1.04.01"));
        QCOMPARE(p->Porta(), QStringLiteral("3050"));
        QCOMPARE(p->IpServidor(), sys::ipMaquina());
        QCOMPARE(p->CaminhoBanco(), a.programa.banco());
        QCOMPARE(p->URXCRC(), a.parametros.RetornaParametro("URXCRC"));
        // An unknown name yields an empty text instead of an exception.
        QCOMPARE(a.parametros.RetornaParametro("nao existe"), QString());
    }

    // The digest over exactly two rows: the lines name, name+value of each.
    void digestDeDuasLinhas()
    {
        Ambiente a;
        a.executaFora("DELETE FROM PARAMETROS WHERE CAMPO NOT IN ('Versao', 'URXCRC')");
        a.executaFora("INSERT INTO PARAMETROS (CAMPO, VALOR) VALUES ('VersaoAnterior', '  1.03.00  ')");
        a.parametros.GravaURXCRCParametros();
        // The URXCRC row is left out of its own digest, lines end in CR LF, and the value was
        // stored with blanks around it but enters trimmed as 1.03.00. A change to any of these
        // makes existing tables fail validation.
        QCOMPARE(a.parametros.RetornaParametro("URXCRC"),
                 sha1("Versao\r\nVersao1.04.01\r\nVersaoAnterior\r\nVersaoAnterior1.03.00\r\n"));
        QVERIFY(a.parametros.ValidaURXCRCParametros());
        // The digest row itself has to remain so that there is a row to write to. With no other
        // rows the input is empty, and the result is the SHA-1 of no bytes.
        a.executaFora("DELETE FROM PARAMETROS WHERE CAMPO <> 'URXCRC'");
        a.parametros.GravaURXCRCParametros();
        QCOMPARE(a.parametros.RetornaParametro("URXCRC"), sha1(""));
    }

    // A value edited outside the program is caught; a change of blanks is not.
    void alteracaoDeFora()
    {
        Ambiente a;
        a.executaFora("UPDATE PARAMETROS SET VALOR = '  0  ' WHERE CAMPO = 'SolicitarLoginLocal'");
        QVERIFY(a.parametros.ValidaURXCRCParametros());
        a.executaFora("UPDATE PARAMETROS SET VALOR = '1' WHERE CAMPO = 'SolicitarLoginLocal'");
        QVERIFY(!a.parametros.ValidaURXCRCParametros());
        // The digest is recomputed from the whole table, not just the changed row, so it now
        // covers the outside edit too and validation passes again.
        a.parametros.AtualizaParametro("IntervaloBackup", "2");
        QVERIFY(a.parametros.ValidaURXCRCParametros());
        QCOMPARE(a.parametros.RetornaParametro("IntervaloBackup"), QStringLiteral("2"));
    }

    // InsereParametro adds the row without renewing the digest, so the table stays invalid until a
    // following AtualizaParametro. Code that inserts settings has to finish with a call that
    // writes the digest.
    void insercaoDeixaDigestAntigo()
    {
        Ambiente a;
        a.parametros.InsereParametro("Novo", "x");
        QCOMPARE(a.parametros.RetornaParametro("Novo"), QStringLiteral("x"));
        QVERIFY(!a.parametros.ValidaURXCRCParametros());
        a.parametros.AtualizaParametro("Novo", "y");
        QVERIFY(a.parametros.ValidaURXCRCParametros());
        a.parametros.InsereParametro("Novo", "repetido"); // duplicate: logged, not raised
        // The failure does not reach the caller, so the entry's identifier in the log is the only
        // trace to check.
        QVERIFY(a.programa.leArquivo("VEKOffline.log").contains("{1A461A3E-7A53-4CB6-AFF4-138C98502FDB}"));
    }

    // A digest that cannot be written takes its value back with it, so the
    // table never stops the next login.
    void digestQueFalhaDesfazValor()
    {
        Ambiente a;
        a.executaFora("CREATE EXCEPTION E_TESTE 'digest recusado'");
        // Refuses updates of the digest row alone. The setting's own update goes through first, so
        // the old value can only come back if both writes share one transaction.
        a.executaFora("CREATE TRIGGER T_TESTE FOR PARAMETROS BEFORE UPDATE AS BEGIN "
                      "IF (NEW.CAMPO = 'URXCRC') THEN EXCEPTION E_TESTE; END");
        a.parametros.AtualizaParametro("IntervaloBackup", "4");
        QCOMPARE(a.parametros.RetornaParametro("IntervaloBackup"), QStringLiteral("0"));
        QVERIFY(a.parametros.ValidaURXCRCParametros());
        QVERIFY(a.programa.leArquivo("VEKOffline.log").contains("{BC0573D9-07F7-4B7A-9D7C-E812BA4E4138}"));

        auto p = a.parametros.CarregaParametros();
        p->SetIntervaloBackup("3");
        // The same failure through the bulk save is reported by the return value and logged under
        // a different identifier.
        QVERIFY(!a.parametros.GravaParametros(*p));
        QCOMPARE(a.parametros.RetornaParametro("IntervaloBackup"), QStringLiteral("0"));
        QVERIFY(a.parametros.ValidaURXCRCParametros());
        QVERIFY(a.programa.leArquivo("VEKOffline.log").contains("{C1332064-78BC-44CD-985E-48311C902288}"));
    }

    void gravaParametros()
    {
        Ambiente a;
        a.executaFora("UPDATE PARAMETROS SET VALOR = '1' WHERE CAMPO = 'PrimeiroBackup'");
        // Renews the digest after the outside edit, so the test starts from a valid table.
        a.parametros.GravaURXCRCParametros();
        auto p = a.parametros.CarregaParametros();
        p->SetPorta("3051");
        // An address other than this machine's turns "Base Local" to 0 in the INI; saving the
        // machine's own address further down turns it to -1.
        p->SetIpServidor("127.0.0.2");
        p->SetSolicitarLoginLocal("1");
        p->SetUltimoBackup("01/02/2024");
        p->SetPrimeiroBackup("0"); // must not clear a first backup still due
        QVERIFY(a.parametros.GravaParametros(*p));
        const QString ini = a.programa.ini();
        QCOMPARE(GetValoresIni(ini, "Parametros", "Porta"), QStringLiteral("3051"));
        QCOMPARE(GetValoresIni(ini, "Parametros", "Base Local"), QStringLiteral("0"));
        QCOMPARE(a.parametros.RetornaParametro("SolicitarLoginLocal"), QStringLiteral("1"));
        QCOMPARE(a.parametros.RetornaParametro("UltimoBackup"), QStringLiteral("01/02/2024"));
        QCOMPARE(a.parametros.RetornaParametro("PrimeiroBackup"), QStringLiteral("1"));
        QVERIFY(a.parametros.ValidaURXCRCParametros());

        p->SetIpServidor(sys::ipMaquina());
        QVERIFY(a.parametros.GravaParametros(*p));
        QCOMPARE(GetValoresIni(ini, "Parametros", "Base Local"), QStringLiteral("-1"));

        relogio::fixa(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        a.parametros.GravaDataUltimoBackup();
        // Released before the comparison, because a failing QCOMPARE returns at once and would
        // leave the clock fixed for later tests.
        relogio::libera();
        QCOMPARE(GetValoresIni(ini, "Parametros", "UltimoBackup"), QStringLiteral("05/03/2024"));
    }

    void configuracaoSemModulo()
    {
        TConfiguracaoSistemaRN rn;
        // QFAIL returns instead of throwing, so the handler below cannot mistake it for the
        // expected exception.
        try {
            rn.ObtemConfiguracaoSistema();
            QFAIL("sem exceção");
        } catch (const EObjetoInvalido &e) {
            QCOMPARE(e.Codigo(), 31);
            QVERIFY(e.Origem().endsWith(QStringLiteral("ObtemConfiguracaoSistema. -> ")));
        }
        // The same rn object now succeeds, which shows that the module is looked up at each call
        // and not kept from construction.
        Ambiente a;
        QCOMPARE(rn.ObtemConfiguracaoSistema()->Versao(), QStringLiteral("1.04.01"));
    }
};

QTEST_MAIN(TestParametros)
#include "test_parametros.moc"
