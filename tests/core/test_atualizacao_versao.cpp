// The schema upgrades: databases of every earlier version reach the
// program's version with valid checksums; failures, newer databases and
// terminals are refused.
#include "BancoVersaoAntiga.h"
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "app/ModulosDados.h"
#include "core/AtualizacaoBase.h"
#include "core/EncerraPrograma.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKdmParamentros.h"
#include "core/VersaoBase.h"
#include "core/HashSenha.h"
#include "core/Relogio.h"
#include "core/VEKUtils.h"
#include "core/VEKdmUsuarios.h"
#include "core/ui/VEKProgressoAtualizacao.h"
#include "invoices/VEKdmItensNota.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "invoices/VEKdmSequenciaNumerica.h"
#include "platform/db/Conexao.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/db/Script.h"

#include <QTest>
#include <QTimer>

#include <memory>

using namespace vek;
using vek::atualizacao::comparaVersoes;

namespace {

// Rows of the old database are written with the current schema, then the
// database is taken back to the version; the program's modules come after.
struct Ambiente {
    ProgramaTeste programa;
    dialogs::DialogosRoteirizados roteiro;
    std::unique_ptr<DadosTeste> dados = std::make_unique<DadosTeste>(programa);
    QString emitente;
    QString sqNota;
    std::unique_ptr<ModulosDados> modulos;
    TdmPrincipal *dm = nullptr;
    TdmParamentros *parametros = nullptr;

    explicit Ambiente(const QString &versao, const QString &sqlAntes = {})
    {
        emitente = dados->emitente();
        dados->numeros({.codEmitente = emitente, .primeiro = 1, .ultimo = 5, .status = 1,
                        .dataSolicitacao = QDate(2014, 9, 15)});
        dados->numeros({.codEmitente = emitente, .primeiro = 6, .ultimo = 7, .status = 5, .lote = "1002"});
        dados->numeros({.codEmitente = emitente, .primeiro = 8, .ultimo = 8, .status = 2, .lote = "1003"});
        sqNota = dados->nota({.codEmitente = emitente, .numero = DadosTeste::numero9(8), .itens = 2});
        dados->parte({.codEmitente = emitente, .municipio = 2756});
        // A user as earlier versions stored it: password and answers scrambled.
        dados->executa("INSERT INTO USUARIOS (COD_USUARIO, DESC_USUARIO, CPF, LOGIN, SENHA, COD_PERFIL, CP01, CP02, "
                       "CR01, CR02) VALUES (7, 'MARIA', '52998224725', 'MARIA', :S, 1, 1, 2, :R1, :R2)",
                       {{"S", EmbaralhaTexto("SEGREDO")}, {"R1", EmbaralhaTexto("AZUL")}, {"R2", EmbaralhaTexto("GATO")}});
        if (!sqlAntes.isEmpty())
            dados->executa(sqlAntes);
        rebaixaVersao(dados->conexao(), versao);
        dados.reset();
        abreModulos();
        checksumsComoDeixados(versao);
    }
    ~Ambiente() { fechaModulos(); }

    void abreModulos()
    {
        modulos = std::make_unique<ModulosDados>();
        dm = &modulos->dm;
        parametros = &modulos->parametros;
        dm->SetCodEmitenteAtual(emitente);
    }
    // The checksums as the old version's program left them (the invoice's
    // only where its table already has today's columns).
    void checksumsComoDeixados(const QString &versao)
    {
        for (const QString &n : numerosGuardados())
            dmSequenciaNumerica()->GravaURXCRCSequencia(n, "1");
        if (comparaVersoes(versao, "1.03.00") >= 0) {
            dmNotaFiscal()->GravaURXCRCNota(DadosTeste::numero9(8), "1");
            dmItensNota()->GravaURXCRCItens(DadosTeste::numero9(8), "1");
        }
    }
    QStringList numerosGuardados()
    {
        QStringList r;
        ConsultaPrincipal q(*dm, "SELECT NUMERO_NOTA FROM SEQUENCIA_NUMERICA ORDER BY NUMERO_NOTA");
        q.executa();
        while (q.proxima())
            r << q.valor(0).texto();
        return r;
    }
    void fechaModulos() { modulos.reset(); }

    QString versao() { return parametros->RetornaParametro("Versao"); }
    qint64 conta(const QString &sql) { return dm->RetornaValorConsulta(sql, 0).inteiro(); }
    QString texto(const QString &sql) { return dm->RetornaValorConsulta(sql, QString()).texto(); }

    QStringList passosExecutados(bool *resultado)
    {
        QStringList textos;
        atualizacao::Progresso p;
        p.texto = [&](const QString &t) { textos << t; };
        *resultado = atualizacao::ExecutaAtualizacao(*dm, p);
        return textos;
    }
};

// The user columns of the user tables: "TABLE.COLUMN type length nullable".
QStringList estrutura(vek::db::Conexao &c)
{
    QStringList r;
    auto t = c.iniciaTransacao();
    vek::db::Consulta q(*t, QStringLiteral(
        "SELECT TRIM(R.RDB$RELATION_NAME) || '.' || TRIM(R.RDB$FIELD_NAME) || ' ' || F.RDB$FIELD_TYPE || ' ' || "
        "COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) || ' ' || COALESCE(R.RDB$NULL_FLAG, 0) "
        "FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
        "JOIN RDB$RELATIONS T ON T.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
        "WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    q.executa();
    while (q.proxima())
        r << q.valor(0).texto();
    // and the indexes: columns, or the expression
    vek::db::Consulta i(*t, QStringLiteral(
        "SELECT 'INDEX ' || TRIM(I.RDB$INDEX_NAME) || ' ' || TRIM(I.RDB$RELATION_NAME) || ' ' || "
        "COALESCE(I.RDB$UNIQUE_FLAG, 0) || ' ' || COALESCE(I.RDB$EXPRESSION_SOURCE, "
        "(SELECT LIST(TRIM(S.RDB$FIELD_NAME)) FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME)) "
        "FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    i.executa();
    while (i.proxima())
        r << i.valor(0).texto();
    return r;
}

} // namespace

class TestAtualizacaoVersao : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        preparaMotorTestes();
        senha::defineIteracoes(1000); // fixtures need no slow hashes
    }

    void comparacaoDeVersoes_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sinal");
        QTest::newRow("iguais") << "1.04.01" << "1.04.01" << 0;
        QTest::newRow("dez depois de nove") << "1.10.00" << "1.9.00" << 1;
        QTest::newRow("zeros à esquerda") << "1.04.01" << "1.4.1" << 0;
        QTest::newRow("mais antiga") << "1.02.04" << "1.04.01" << -1;
        QTest::newRow("componente a mais") << "1.04.01.1" << "1.04.01" << 1;
        QTest::newRow("maior") << "2.0.0" << "1.99.99" << 1;
    }
    void comparacaoDeVersoes()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sinal);
        QCOMPARE(comparaVersoes(a, b) < 0 ? -1 : comparaVersoes(a, b) > 0 ? 1 : 0, sinal);
        QCOMPARE(comparaVersoes(b, a) < 0 ? -1 : comparaVersoes(b, a) > 0 ? 1 : 0, -sinal);
    }

    // Every listed version reaches the program's version in one run, with
    // the steps from its own on, the schema of a new database and every
    // checksum valid.
    void cadeiaCompleta_data()
    {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<int>("passos");
        QTest::addColumn<bool>("transmitidas");
        const QList<std::pair<QString, int>> casos{{"1.00.00", 9}, {"1.01.00", 8}, {"1.02.00", 7}, {"1.02.01", 6},
                                                   {"1.02.02", 5}, {"1.02.03", 4}, {"1.02.04", 3}, {"1.03.00", 2},
                                                   {"1.03.01", 1}, {"1.04.00", 1}};
        for (const auto &[v, n] : casos)
            QTest::newRow(qPrintable(v)) << v << n << true;
        // No invoice was ever transmitted: no number in status 5 or 6.
        QTest::newRow("1.00.00 sem transmissão") << QStringLiteral("1.00.00") << 9 << false;
    }
    void cadeiaCompleta()
    {
        QFETCH(QString, versao);
        QFETCH(int, passos);
        QFETCH(bool, transmitidas);
        QStringList novo;
        {
            auto c = vek::db::Conexao::abre({qEnvironmentVariable("VEK_TEMPLATE_DB")});
            novo = estrutura(*c);
        }
        Ambiente a(versao, transmitidas ? QString() : QStringLiteral("DELETE FROM SEQUENCIA_NUMERICA WHERE COD_STATUS = 5"));
        QCOMPARE(a.versao(), versao);
        // Users of the old database log in before the upgrade (it runs
        // after the login).
        QVERIFY(dmUsuarios()->EfetuaLogin("MARIA", EmbaralhaTexto("segredo")));
        QVERIFY(!dmUsuarios()->EfetuaLogin("MARIA", EmbaralhaTexto("outra")));
        // The old form matches the whole text only: not its first letters,
        // not a longer text. The answers are checked the same way.
        QVERIFY(!dmUsuarios()->EfetuaLogin("MARIA", EmbaralhaTexto("segred")));
        QVERIFY(!dmUsuarios()->EfetuaLogin("MARIA", EmbaralhaTexto("segredo1")));
        {
            int codigo = -1;
            QVERIFY(dmUsuarios()->ValidaRespostas("MARIA", 1, 2, EmbaralhaTexto("azul"), EmbaralhaTexto("gato"), codigo));
            QCOMPARE(codigo, 7);
            QVERIFY(!dmUsuarios()->ValidaRespostas("MARIA", 1, 2, EmbaralhaTexto("az"), EmbaralhaTexto("gato"), codigo));
            QVERIFY(!dmUsuarios()->ValidaRespostas("MARIA", 1, 2, EmbaralhaTexto("azul"), EmbaralhaTexto("gatos"), codigo));
        }
        bool ok = false;
        const QStringList textos = a.passosExecutados(&ok);
        QVERIFY(ok);
        QCOMPARE(textos.size(), passos);
        QCOMPARE(textos.last(), QStringLiteral("Atualizando Versão 1.04.00 para 1.04.01"));
        QCOMPARE(a.versao(), QStringLiteral("1.04.01"));
        QCOMPARE(a.parametros->RetornaParametro("VersaoSistemaNoOnline"), QStringLiteral("1.04.01"));
        QVERIFY(a.parametros->ValidaURXCRCParametros());

        // The schema is the one a new database gets (column widths included).
        const QStringList atualizada = estrutura(*vek::db::Conexao::abre({a.programa.banco()}));
        QStringList sobra = atualizada, falta = novo;
        for (const QString &c : novo)
            sobra.removeAll(c);
        for (const QString &c : atualizada)
            falta.removeAll(c);
        QVERIFY2(sobra.isEmpty() && falta.isEmpty(),
                 qPrintable("a mais: " + sobra.join(", ") + " | a menos: " + falta.join(", ")));

        QCOMPARE(a.conta("SELECT COUNT(*) FROM TBWEB_SERVICE"), 4);
        QCOMPARE(a.conta("SELECT COUNT(*) FROM TIPO_CREDITO_PRESUMIDO"), 6);
        QCOMPARE(a.conta("SELECT COUNT(*) FROM STATUS WHERE COD_STATUS IN (7, 8, 9)"), 3);
        QCOMPARE(a.conta("SELECT COUNT(*) FROM TB_CONFIG_ATUAL_ONLINE WHERE VERSAO_APLICATIVO = '1.04.01'"), 1);
        if (comparaVersoes(versao, "1.03.00") < 0) {
            // Addresses left the retired municipality; the old table is gone.
            QCOMPARE(a.conta("SELECT COUNT(*) FROM LOGRADOURO WHERE COD_MUNICIPIO = 2756"), 0);
            QCOMPARE(a.conta("SELECT COUNT(*) FROM LOGRADOURO WHERE COD_MUNICIPIO = 2755"), 1);
            QCOMPARE(a.conta("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VEICULOS_TRANSPORTADORA'"), 0);
        }
        if (comparaVersoes(versao, "1.02.02") < 0)
            QCOMPARE(a.texto("SELECT VERSAO FROM SEQUENCIA_NUMERICA WHERE NUMERO_NOTA = '000000001'"),
                     QStringLiteral("1.01.00"));
        // The free numbers of 1.00.00 carry the date of the last
        // transmission; with none, they keep their own (their reception).
        const QDate dataLivres = versao == QLatin1String("1.00.00") && transmitidas ? vek::hoje() : QDate(2014, 9, 15);
        QCOMPARE(a.dm->RetornaValorConsulta("SELECT MIN(DATA_ALTERACAO) FROM SEQUENCIA_NUMERICA WHERE COD_STATUS = 1",
                                            QDate()).data(),
                 dataLivres);
        QCOMPARE(a.dm->RetornaValorConsulta("SELECT MAX(DATA_ALTERACAO) FROM SEQUENCIA_NUMERICA WHERE COD_STATUS = 1",
                                            QDate()).data(),
                 dataLivres);
        // Passwords and answers are hashes now, and still match.
        QVERIFY(a.texto("SELECT SENHA FROM USUARIOS WHERE COD_USUARIO = 7").startsWith("PBKDF2-SHA256$"));
        QVERIFY(a.texto("SELECT CR01 FROM USUARIOS WHERE COD_USUARIO = 7").startsWith("PBKDF2-SHA256$"));
        QVERIFY(dmUsuarios()->EfetuaLogin("MARIA", EmbaralhaTexto("segredo")));
        QVERIFY(dmUsuarios()->VerificaIntegridadeUsuario("7"));
        QVERIFY(dmUsuarios()->VerificaIntegridadeUsuario("0"));
        QVERIFY(dmUsuarios()->EfetuaLogin("ZURIDO", EmbaralhaTexto("VEKOFFLINE")));
        // The issued invoice carries its party names in the header.
        QCOMPARE(a.texto("SELECT DESC_REMETENTE FROM NOTA_FISCAL WHERE COD_STATUS = 2"),
                 QStringLiteral("REMETENTE DE TESTE"));

        // Stored checksums are the ones the stores compute now.
        const QStringList numeros = a.numerosGuardados();
        QVERIFY(numeros.contains(DadosTeste::numero9(1)) && numeros.contains(DadosTeste::numero9(8)));
        for (const QString &n : numeros)
            QVERIFY2(dmSequenciaNumerica()->VerificaURXCRCSequencia(n, "1"), qPrintable(n));
        const QString notaAntes = a.texto("SELECT URXCRC FROM NOTA_FISCAL WHERE COD_STATUS = 2");
        const QStringList itensAntes = [&] {
            QStringList r;
            ConsultaPrincipal q(*a.dm, "SELECT URXCRC FROM NF_ITENS_NOTA ORDER BY ITEM_NOTA");
            q.executa();
            while (q.proxima())
                r << q.valor(0).texto();
            return r;
        }();
        QVERIFY(!notaAntes.isEmpty());
        QCOMPARE(itensAntes.size(), 2);
        dmNotaFiscal()->GravaURXCRCNota(DadosTeste::numero9(8), "1");
        dmItensNota()->GravaURXCRCItens(DadosTeste::numero9(8), "1");
        QCOMPARE(a.texto("SELECT URXCRC FROM NOTA_FISCAL WHERE COD_STATUS = 2"), notaAntes);
        QCOMPARE(a.texto("SELECT FIRST 1 URXCRC FROM NF_ITENS_NOTA ORDER BY ITEM_NOTA"), itensAntes.first());
    }

    // A database written by a newer program passes no step and is not
    // purged; the gate refuses it.
    void bancoMaisNovoRecusado()
    {
        Ambiente a("1.05.00");
        const qint64 notas = a.conta("SELECT COUNT(*) FROM NOTA_FISCAL");
        bool ok = false;
        QVERIFY(a.passosExecutados(&ok).isEmpty());
        QCOMPARE(a.versao(), QStringLiteral("1.05.00"));
        QCOMPARE(a.conta("SELECT COUNT(*) FROM NOTA_FISCAL"), notas);

        bool rodou = false;
        QVERIFY_THROWS_EXCEPTION(EncerraPrograma, VerificaVersaoBase(*a.dm, [&] { return rodou = true; }));
        QVERIFY(!rodou);
        QCOMPARE(a.roteiro.mostradas().last().texto,
                 QStringLiteral("Versão do Sistema (1.04.01) incompatível com a versão do banco de dados (1.05.00).\r"
                                "Não foi possível executar o VEKOFFLINE.\rContate o suporte da URX."));
    }

    // A step that fails stops the chain; step 7 writes its source version
    // back and logs with its tag; the gate ends the program.
    void passoComFalhaParaACadeia()
    {
        Ambiente a("1.02.04", "CREATE EXCEPTION E_TESTE_FALHA 'falha provocada'");
        {
            auto c = vek::db::Conexao::abre({a.programa.banco()});
            vek::db::executaScript(*c, "SET TERM ^ ;\nCREATE TRIGGER T_TESTE_FALHA FOR LOGRADOURO BEFORE UPDATE AS "
                                       "BEGIN EXCEPTION E_TESTE_FALHA; END^\nSET TERM ; ^\n");
        }
        bool ok = true;
        const QStringList textos = a.passosExecutados(&ok);
        QVERIFY(!ok);
        QCOMPARE(textos, QStringList{"Atualizando Versão 1.02.04 para 1.03.00"});
        QCOMPARE(a.versao(), QStringLiteral("1.02.04"));
        QVERIFY(a.programa.leArquivo("VEKOffline.log").contains("{B53A673C-350B-4384-8728-CC8D2288B198}"));
        QVERIFY(a.parametros->ValidaURXCRCParametros());

        QVERIFY_THROWS_EXCEPTION(EncerraPrograma,
                                 VerificaVersaoBase(*a.dm, [&] { return atualizacao::ExecutaAtualizacao(*a.dm, {}); }));
        QCOMPARE(a.roteiro.mostradas().last().texto,
                 QStringLiteral("Ocorreram erros na conversão da base de dados.\rNão foi possível executar o "
                                "VEKOFFLINE.\rContate o suporte da URX."));
    }

    // The step of 1.02.02 on a database that already has the table of
    // presumed-credit types adds no rows to it.
    void passoRepetidoNaoDuplica()
    {
        Ambiente a("1.02.02", "UPDATE PARAMETROS SET VALOR = 'x' WHERE CAMPO = 'Nada'");
        a.dm->IniciaTransacao();
        ConsultaPrincipal(*a.dm, "UPDATE PARAMETROS SET VALOR = '1.02.01' WHERE CAMPO = 'Versao'").executa();
        a.dm->ConfirmaTransacao();
        a.parametros->GravaURXCRCParametros();
        QVERIFY(a.dm->AtualizaVersao1_02_02());
        QCOMPARE(a.conta("SELECT COUNT(*) FROM TIPO_CREDITO_PRESUMIDO"), 6);
        QCOMPARE(a.versao(), QStringLiteral("1.02.02"));
    }

    // A terminal never upgrades: it names the server and both versions.
    void terminalRecusaOutraVersao()
    {
        Ambiente a("1.03.00");
        a.programa.escreveIni("10.77.1.2");
        bool rodou = false;
        QVERIFY_THROWS_EXCEPTION(EncerraPrograma, VerificaVersaoBase(*a.dm, [&] { return rodou = true; }));
        QVERIFY(!rodou);
        QCOMPARE(a.roteiro.mostradas().last().texto,
                 QStringLiteral("VERSÃO DESATUALIZADA NO SERVIDOR: 10.77.1.2\r\nVersão Aplicativo: 1.04.01\r\n"
                                "Versão Instalada no Servidor: 1.03.00\r\nAtualize a versão do aplicativo "
                                "primeiramente no servidor e em seguida nos terminais."));
        QCOMPARE(a.versao(), QStringLiteral("1.03.00"));
    }

    // The server waits for the other connections to go before it upgrades;
    // without them the gate runs the upgrade through its window and goes on.
    void servidorAtualizaSemOutrasConexoes()
    {
        Ambiente a("1.03.00");
        {
            auto outra = vek::db::Conexao::abre({a.programa.banco()});
            QVERIFY_THROWS_EXCEPTION(EncerraPrograma, VerificaVersaoBase(*a.dm));
            QVERIFY(a.roteiro.mostradas().last().texto.startsWith("Existem 1 usuários conectados a esta base."));
            QCOMPARE(a.versao(), QStringLiteral("1.03.00"));
        }
        bool sucesso = false;
        VerificaVersaoBase(*a.dm, [&] {
            TfrmProgressoAtualizacao janela;
            janela.DefineAtrasoInicio(0);
            janela.Pausa = [](int) {};
            janela.exec();
            if (!qEnvironmentVariableIsEmpty("VEK_TELAS"))
                janela.grab().save(qEnvironmentVariable("VEK_TELAS") + "/progresso_atualizacao.png");
            return sucesso = janela.Sucesso();
        });
        QVERIFY(sucesso);
        QCOMPARE(a.versao(), QStringLiteral("1.04.01"));
        QCOMPARE(VersaoBaseArmazenada(*a.dm), QStringLiteral("1.04.01"));
    }

    // Esc before the run starts closes nothing: the window waits for the run
    // as its frame does, and the upgrade goes through.
    void escAntesDaExecucaoNaoFecha()
    {
        Ambiente a("1.03.00");
        bool sucesso = false, visivelAposEsc = false;
        try {
            VerificaVersaoBase(*a.dm, [&] {
                TfrmProgressoAtualizacao janela;
                janela.DefineAtrasoInicio(300);
                janela.Pausa = [](int) {};
                QTimer::singleShot(50, &janela, [&] {
                    QTest::keyClick(&janela, Qt::Key_Escape);
                    visivelAposEsc = janela.isVisible();
                });
                janela.exec();
                return sucesso = janela.Sucesso();
            });
        } catch (const EncerraPrograma &) {
            QFAIL("o programa terminou sem a atualização");
        }
        QVERIFY(visivelAposEsc);
        QVERIFY(sucesso);
        QCOMPARE(a.versao(), QStringLiteral("1.04.01"));
    }
};

QTEST_MAIN(TestAtualizacaoVersao)
#include "test_atualizacao_versao.moc"
