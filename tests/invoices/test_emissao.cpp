// The whole-invoice store on a real database: one unit over header, party
// copies and items (a failing step leaves nothing, a retry succeeds, an
// outer unit keeps its own work), items replaced so the stored ones are
// exactly the invoice's, deletion with the party copies, the completeness
// test, the free-number test and the requester filter.
#include "AmbienteNotas.h"
#include "core/UnidadeTrabalho.h"
#include "invoices/VEKdmRequerente.h"
#include <QTest>

using namespace vek;
using namespace testes;

namespace {

const char *const kTabelas[] = {"NOTA_FISCAL", "NF_REMETENTE", "NF_DESTINATARIO", "NF_ITENS_NOTA", "NF_TRANSPORTADOR"};

QList<qint64> contaPartes(AmbienteNotas &a, const QString &sq)
{
    QList<qint64> r;
    for (const char *t : kTabelas)
        r << a.conta(QLatin1String(t), QStringLiteral("SQ_NOTA_FISCAL = '%1'").arg(sq));
    return r;
}

const QString kFalhaGravar = QStringLiteral("Falha ao INSERIR / ATUALIZAR dados na nota.");

} // namespace

class TestEmissao : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // A carrier that cannot be stored: nothing of the invoice stays; once
    // the cause is gone the same store under the same key succeeds.
    void falhaDoTransportadorNaoDeixaNada()
    {
        AmbienteNotas a;
        a.falhaQuando(QStringLiteral("NF_TRANSPORTADOR"), QStringLiteral("BEFORE INSERT"),
                      QStringLiteral("NEW.DESC_TRANSPORTADOR = 'FALHA'"));
        Partes partes(a.emi);
        partes.transportador.setDescRemetDestinTransp(QStringLiteral("FALHA"));
        TNotaFiscal n = nota(partes, a.emi, 2);
        const QString sq = DadosTeste::novoGuid();

        QVERIFY(!a.emissao.GravaNotaCompleta(n, sq, 0));
        QCOMPARE(contaPartes(a, sq), (QList<qint64>{0, 0, 0, 0, 0}));
        QVERIFY(a.mostrou(kFalhaGravar));
        QVERIFY(!a.dm.TransacaoAtiva());

        partes.transportador.setDescRemetDestinTransp(QStringLiteral("TRANSPORTADORA BOA"));
        QVERIFY(a.emissao.GravaNotaCompleta(n, sq, 0));
        QCOMPARE(contaPartes(a, sq), (QList<qint64>{1, 1, 1, 2, 1}));
        QCOMPARE(a.valor("SELECT DESC_TRANSPORTADOR FROM NF_TRANSPORTADOR WHERE SQ_NOTA_FISCAL = :SQ", {{"SQ", sq}}).texto(),
                 QStringLiteral("TRANSPORTADORA BOA"));
        QCOMPARE(a.valor("SELECT PLACA_VEICULO FROM NF_TRANSPORTADOR WHERE SQ_NOTA_FISCAL = :SQ", {{"SQ", sq}}).texto(),
                 QStringLiteral("ABC1D23"));
    }

    // Rewriting an invoice whose item write fails: header and party changes
    // go back with it.
    void falhaNaAtualizacaoDesfazTudo()
    {
        AmbienteNotas a;
        Partes partes(a.emi);
        TNotaFiscal n = nota(partes, a.emi, 2);
        const QString sq = DadosTeste::novoGuid();
        QVERIFY(a.emissao.GravaNotaCompleta(n, sq, 0));

        a.falhaQuando(QStringLiteral("NF_ITENS_NOTA"), QStringLiteral("BEFORE INSERT"), QStringLiteral("NEW.DESC_ITEM = 'FALHA'"));
        n.setNaturezaOper(QStringLiteral("ALTERADA"));
        partes.remetente.setDescRemetDestinTransp(QStringLiteral("REMETENTE ALTERADO"));
        n.ItensNota().append(item(3, QStringLiteral("FALHA")));
        QVERIFY(!a.emissao.GravaNotaCompleta(n, sq, 1));

        QCOMPARE(a.cabecalho(sq, "NATUREZA_OPER").texto(), QStringLiteral("VENDA"));
        QCOMPARE(a.valor("SELECT DESC_REMETENTE FROM NF_REMETENTE WHERE SQ_NOTA_FISCAL = :SQ", {{"SQ", sq}}).texto(),
                 QStringLiteral("REMETENTE"));
        QCOMPARE(contaPartes(a, sq), (QList<qint64>{1, 1, 1, 2, 1}));

        n.ItensNota().removeLast();
        QVERIFY(a.emissao.GravaNotaCompleta(n, sq, 1));
        QCOMPARE(a.cabecalho(sq, "NATUREZA_OPER").texto(), QStringLiteral("ALTERADA"));
        QCOMPARE(a.cabecalho(sq, "DESC_REMETENTE").texto(), QStringLiteral("REMETENTE ALTERADO"));
    }

    // A failed carrier rewrite is reported like any other step and never
    // deletes the stored invoice.
    void falhaNaEdicaoDoTransportadorMantemANota()
    {
        AmbienteNotas a;
        Partes partes(a.emi);
        TNotaFiscal n = nota(partes, a.emi, 1);
        const QString sq = DadosTeste::novoGuid();
        QVERIFY(a.emissao.GravaNotaCompleta(n, sq, 0));
        a.falhaQuando(QStringLiteral("NF_TRANSPORTADOR"), QStringLiteral("BEFORE UPDATE"), QStringLiteral("1 = 1"));

        QVERIFY_THROWS_EXCEPTION(std::exception, a.transp.EditaTransportadorNota(n, sq));
        QVERIFY(!a.emissao.GravaNotaCompleta(n, sq, 1));
        QCOMPARE(contaPartes(a, sq), (QList<qint64>{1, 1, 1, 1, 1}));
    }

    // Items the window applied and then deleted do not survive the store, and
    // a new item after a deletion gets a number no other row has.
    void itensGravadosSaoOsDaNota()
    {
        AmbienteNotas a;
        const QString sq = DadosTeste::novoGuid();
        auto &cds = a.itens.cdsItens_Nota;
        a.itens.FiltraItensNota(QString(), QString(), sq, 2);
        auto novoItem = [&](const QString &descricao) {
            cds.anexa();
            a.itens.PreparaNovoItem(sq);
            const TItensNota i = item(0, descricao);
            cds.defineValor("COD_GRUPO", i.CodGrupo());
            cds.defineValor("DESC_ITEM", i.DescItem());
            cds.defineValor("COD_ORIGEM", i.CodOrigem());
            cds.defineValor("SIGLA_UND", i.SiglaUnd());
            for (const char *c : {"QUANTIDADE_ITEM", "VLR_UNIT_ITEM", "VLR_TOTAL_ITEM", "VLR_ALIQ_ICMS_ITEM",
                                  "VLR_BS_CALC_REDUZ_ITEM", "VLR_CRED_PRESUMIDO_ITEM"})
                cds.defineValor(QLatin1String(c), db::Decimal{10000, 4});
            for (const char *c : {"COD_CST", "COD_ALIQ_ICMS_ITEM", "COD_BS_CALC_REDUZ_ITEM", "COD_CRED_PRESUMIDO_ITEM"})
                cds.defineValor(QLatin1String(c), 1);
            cds.grava();
        };
        novoItem("A");
        novoItem("B");
        novoItem("C");
        cds.aplicaAtualizacoes(); // as the window does after each new item
        QCOMPARE(a.conta("NF_ITENS_NOTA", QStringLiteral("SQ_NOTA_FISCAL = '%1'").arg(sq)), 3);

        QVERIFY(cds.localiza("ITEM_NOTA", 1));
        cds.exclui();
        novoItem("D");
        QCOMPARE(cds.valor("ITEM_NOTA").inteiro(), 4);

        Partes partes(a.emi);
        TNotaFiscal n = nota(partes, a.emi, 0);
        n.setItensNota(a.itens.ListaItensNota());
        QVERIFY(a.emissao.GravaNotaCompleta(n, sq, 0));
        QCOMPARE(a.d->coluna("SELECT ITEM_NOTA || ':' || DESC_ITEM FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ "
                             "ORDER BY ITEM_NOTA",
                             {{"SQ", sq}}),
                 (QStringList{"2:B", "3:C", "4:D"}));
    }

    // Inside a unit the caller holds, the store joins it: its failure takes
    // back only its own work, and its success is the caller's to commit.
    void dentroDeUmaTransacaoAberta()
    {
        AmbienteNotas a;
        a.falhaQuando(QStringLiteral("NF_TRANSPORTADOR"), QStringLiteral("BEFORE INSERT"),
                      QStringLiteral("NEW.DESC_TRANSPORTADOR = 'FALHA'"));
        Partes partes(a.emi);
        partes.transportador.setDescRemetDestinTransp(QStringLiteral("FALHA"));
        TNotaFiscal n = nota(partes, a.emi, 1);
        const QString sq = DadosTeste::novoGuid();

        a.dm.IniciaTransacao();
        {
            ConsultaPrincipal q(a.dm, QStringLiteral("INSERT INTO PARAMETROS (CAMPO, VALOR) VALUES ('TESTE', 'X')"));
            q.executa();
        }
        QVERIFY(!a.emissao.GravaNotaCompleta(n, sq, 0));
        QVERIFY(a.dm.TransacaoAtiva());
        a.dm.ConfirmaTransacao();
        QCOMPARE(a.conta("PARAMETROS", "CAMPO = 'TESTE'"), 1);
        QCOMPARE(contaPartes(a, sq), (QList<qint64>{0, 0, 0, 0, 0}));

        partes.transportador.setDescRemetDestinTransp(QStringLiteral("OUTRO"));
        a.dm.IniciaTransacao();
        QVERIFY(a.emissao.GravaNotaCompleta(n, sq, 0));
        QVERIFY(a.dm.TransacaoAtiva());
        a.dm.CancelaTransacao();
        QCOMPARE(contaPartes(a, sq), (QList<qint64>{0, 0, 0, 0, 0}));
    }

    // The scope the store runs in: a unit that started the transaction
    // commits or rolls back all of it; a joined one takes back only its own
    // statements (on an exception too) and commits nothing.
    void unidadeDeTrabalho()
    {
        AmbienteNotas a;
        auto insere = [&](UnidadeTrabalho &u, const char *campo) {
            db::Consulta q(u.transacao(), QStringLiteral("INSERT INTO PARAMETROS (CAMPO, VALOR) VALUES ('%1', 'X')")
                                              .arg(QLatin1String(campo)));
            q.executa();
        };
        {
            UnidadeTrabalho externa(a.dm);
            QVERIFY(externa.propria());
            insere(externa, "EXTERNA");
            {
                UnidadeTrabalho confirmada(a.dm);
                QVERIFY(!confirmada.propria());
                insere(confirmada, "CONFIRMADA");
                confirmada.confirma();
            }
            try {
                UnidadeTrabalho falha(a.dm);
                insere(falha, "DESFEITA");
                throw std::runtime_error("falha");
            } catch (const std::runtime_error &) {
            }
            QCOMPARE(a.conta("PARAMETROS", "CAMPO = 'EXTERNA'"), 0); // nothing committed yet
            externa.confirma();
        }
        QVERIFY(!a.dm.TransacaoAtiva());
        QCOMPARE(a.d->coluna("SELECT CAMPO FROM PARAMETROS WHERE VALOR = 'X' ORDER BY CAMPO"),
                 (QStringList{"CONFIRMADA", "EXTERNA"}));
        {
            UnidadeTrabalho esquecida(a.dm);
            insere(esquecida, "ESQUECIDA");
        }
        QVERIFY(!a.dm.TransacaoAtiva());
        QCOMPARE(a.conta("PARAMETROS", "CAMPO = 'ESQUECIDA'"), 0);
    }

    void modoDesconhecidoNaoFazNada()
    {
        AmbienteNotas a;
        Partes partes(a.emi);
        TNotaFiscal n = nota(partes, a.emi, 1);
        const QString sq = DadosTeste::novoGuid();
        QVERIFY(!a.emissao.GravaNotaCompleta(n, sq, 2));
        QCOMPARE(contaPartes(a, sq), (QList<qint64>{0, 0, 0, 0, 0}));
        QVERIFY(a.roteiro.mostradas().isEmpty());
    }

    void excluiNotaFiscal()
    {
        AmbienteNotas a;
        const QString sq = a.d->nota({.codEmitente = a.emi, .numero = "000000001", .itens = 2});
        const QString outra = a.d->nota({.codEmitente = a.emi, .numero = "000000002"});
        // Expected in another state (a draft): nothing of it goes.
        QVERIFY_THROWS_EXCEPTION(ENotaAlterada, a.emissao.ExcluiNotaFiscal(sq, EstadoNotaEsperado{}));
        QCOMPARE(contaPartes(a, sq), (QList<qint64>{1, 1, 1, 2, 1}));
        QVERIFY(a.emissao.ExcluiNotaFiscal(sq, {2, "000000001", "1"}));
        QCOMPARE(contaPartes(a, sq), (QList<qint64>{0, 0, 0, 0, 0}));
        QCOMPARE(contaPartes(a, outra), (QList<qint64>{1, 1, 1, 1, 1}));

        // Gone already (deleted at another terminal): nothing to delete.
        QVERIFY_THROWS_EXCEPTION(ENotaAlterada, a.emissao.ExcluiNotaFiscal(sq, {2, "000000001", "1"}));
        QVERIFY(a.log().contains("[{5E692648-15FE-4DFA-AF45-FDAE26C8E747}] Falha ao Deletar NOTA_FISCAL de SQ: " + sq));
    }

    void notaCompleta()
    {
        AmbienteNotas a;
        const QString sq = a.d->nota({.codEmitente = a.emi, .numero = "000000007"});
        QVERIFY(a.emissao.NotaCompleta("000000007", "1"));
        QVERIFY(!a.emissao.NotaCompleta("000000007", "2"));

        a.d->executa("DELETE FROM NF_TRANSPORTADOR WHERE SQ_NOTA_FISCAL = :SQ", {{"SQ", sq}});
        QVERIFY(!a.emissao.NotaCompleta("000000007", "1"));
        // Another emitter's complete invoice of the same number does not count.
        a.d->nota({.codEmitente = a.outro, .numero = "000000007"});
        QVERIFY(!a.emissao.NotaCompleta("000000007", "1"));
    }

    void existeNumeroLivre()
    {
        AmbienteNotas a;
        const QString aspas = a.d->emitente({.codigo = "EMITENTE D'OESTE", .nome = "D'OESTE"});
        a.d->numeros({.codEmitente = aspas, .primeiro = 1, .ultimo = 2});
        a.d->numeros({.codEmitente = a.emi, .primeiro = 1, .ultimo = 2, .status = 2});
        QVERIFY(a.emissao.ExisteNumeroLivre(aspas));
        QVERIFY(!a.emissao.ExisteNumeroLivre(a.emi));
        QVERIFY(!a.emissao.ExisteNumeroLivre("' OR 1 = 1 OR '"));
    }

    void requerenteFiltraTiposDeNota_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QStringList>("tipos");
        QTest::newRow("pessoa física") << 1 << QStringList{"2"};
        QTest::newRow("empresa inscrita") << 2 << QStringList{"1", "2"};
        QTest::newRow("empresa não inscrita") << 3 << QStringList{"1", "2"};
    }
    void requerenteFiltraTiposDeNota()
    {
        QFETCH(int, tipo);
        QFETCH(QStringList, tipos);
        AmbienteNotas a;
        dataset::ConjuntoDados cdsTipo_Nota_Fiscal;
        cdsTipo_Nota_Fiscal.defineProvedor(a.dm.Provedor());
        cdsTipo_Nota_Fiscal.defineSql("SELECT * FROM TIPO_NOTA_FISCAL ORDER BY COD_TIPO_NOTA_FISCAL");
        TdmRequerente req(&a.dm, &cdsTipo_Nota_Fiscal);
        req.cdsTipo_Requerente.abre();
        QVERIFY(req.cdsTipo_Requerente.localiza("COD_TIPO_REQUERENTE", tipo));
        QStringList vistos;
        for (int i = 0; i < cdsTipo_Nota_Fiscal.quantidade(); ++i)
            vistos << cdsTipo_Nota_Fiscal.textoEm(i, cdsTipo_Nota_Fiscal.campo("COD_TIPO_NOTA_FISCAL"));
        QCOMPARE(vistos, tipos);
        QCOMPARE(req.cdsTipo_Requerente.campo("DESC_TIPO_REQUERENTE").rotulo, QStringLiteral("DESCRIÇÃO TIPO REQUERENTE"));
    }
};

QTEST_MAIN(TestEmissao)
#include "test_emissao.moc"
