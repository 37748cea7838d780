// Two terminals on one database: this program's connection reads an
// invoice, the fixture's own attachment (another terminal) changes it, and
// this program then writes. Every write (the save of a draft being edited,
// the delete from the list, the undo of a failed issue, the cancel, the
// print counter, the transmission protocol) finds the invoice no longer as
// it read it: nothing is written, the user is told, the list is read again,
// and the invoice and its number stay as the other terminal left them.
#include "AmbienteEmissao.h"
#include "ControleJanelaEmissao.h"
#include "invoices/NotaAlterada.h"
#include "invoices/ReimpressaoNota.h"
#include "invoices/ui/VEKEmissaoNota.h"
#include "registers/VEKdmLogradouro.h"
#include "registers/VEKdmProdutos.h"
#include "registers/VEKdmRemetenteDestinatarioTransportador.h"
#include <QApplication>
#include <QTest>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace testes;
using R = TReimpressaoNota::Resultado;
using C = TReimpressaoNota::Cancelamento;

namespace {

const QString kSucesso = u"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"_s;
const QString kNumeroOutro = u"000000001"_s;

// What the other terminal does to the invoice.
enum class Outro { Emite, Exclui, Cancela, Transmite, Salva };

const QString kTextoOutro = u"DIGITADO NO OUTRO TERMINAL"_s;

void outroTerminal(AmbienteNotas &a, const QString &sq, Outro acao)
{
    switch (acao) {
    case Outro::Emite:
        a.d->executa(u"UPDATE NOTA_FISCAL SET COD_STATUS = 2, NUMERO_NOTA = :N, SERIE_NOTA = '1' "
                     u"WHERE SQ_NOTA_FISCAL = :SQ"_s,
                     {{u"N"_s, kNumeroOutro}, {u"SQ"_s, sq}});
        a.d->executa(u"UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 2 WHERE NUMERO_NOTA = :N"_s, {{u"N"_s, kNumeroOutro}});
        break;
    case Outro::Exclui:
        for (const char *t : {"NOTA_FISCAL", "NF_ITENS_NOTA", "NF_REMETENTE", "NF_DESTINATARIO", "NF_TRANSPORTADOR"})
            a.d->executa(u"DELETE FROM %1 WHERE SQ_NOTA_FISCAL = :SQ"_s.arg(QLatin1String(t)), {{u"SQ"_s, sq}});
        break;
    case Outro::Cancela:
        a.d->executa(u"UPDATE NOTA_FISCAL SET COD_STATUS = 3 WHERE SQ_NOTA_FISCAL = :SQ"_s, {{u"SQ"_s, sq}});
        break;
    case Outro::Transmite:
        a.d->executa(u"UPDATE NOTA_FISCAL SET COD_STATUS = 5, PROTOCOLO_ENVIO_CORVIX = '777' WHERE SQ_NOTA_FISCAL = :SQ"_s,
                     {{u"SQ"_s, sq}});
        break;
    case Outro::Salva: {
        // The draft as that terminal read it, with a text and an item more,
        // saved through the program's own store.
        Partes partes(a.emi);
        TNotaFiscal n = nota(partes, a.emi, 3);
        n.setDadosAdicsComplem(kTextoOutro);
        n.setURXCRC(a.cabecalho(sq, u"URXCRC"_s).texto());
        QVERIFY(a.emissao.GravaNotaCompleta(n, sq, 1));
        break;
    }
    }
}

// The rows stored under the key: header, sender, recipient, items, carrier.
QList<qint64> guardado(AmbienteNotas &a, const QString &sq)
{
    QList<qint64> r;
    for (const char *t : {"NOTA_FISCAL", "NF_REMETENTE", "NF_DESTINATARIO", "NF_ITENS_NOTA", "NF_TRANSPORTADOR"})
        r << a.conta(QLatin1String(t), u"SQ_NOTA_FISCAL = '%1'"_s.arg(sq));
    return r;
}

// The invoice window on the fixture's database, in issue mode.
struct AmbienteJanela : ControleJanelaEmissao {
    AmbienteNotas a;
    TModulosTabelas tabelas{&a.dm};
    TdmLogradouro logradouro{&a.dm};
    TdmRemetDestTransp partes{&a.dm};
    TdmProdutos produtos{&a.dm};
    TdmRequerente requerente{&a.dm};
    EstadoEmissaoNota estado;

    explicit AmbienteJanela(int modo = 0)
    {
        defineDmLogradouro(&logradouro);
        defineDmRemetDestTransp(&partes);
        defineDmProdutos(&produtos);
        defineDmRequerente(&requerente);
        a.d->executa(u"UPDATE EMITENTE SET ATUALIZADO_ONLINE = 0 WHERE COD_EMITENTE = :E"_s, {{u"E"_s, a.emi}});
        a.d->numeros({.codEmitente = a.emi, .primeiro = 1, .ultimo = 5});
        j = TURXfrmAncestral::Cria<TfrmEmissaoNota>(nullptr, &estado);
        j->resize(1024, 768);
        j->DefineModo(modo);
        j->show();
        QApplication::setActiveWindow(j.get());
    }
    ~AmbienteJanela()
    {
        j.reset();
        defineDmRequerente(nullptr);
        defineDmProdutos(nullptr);
        defineDmRemetDestTransp(nullptr);
        defineDmLogradouro(nullptr);
    }
    bool mostrouAlterada() const { return a.mostrou(kMensagemNotaAlterada); }
};

// A printer whose check runs what another terminal does meanwhile.
struct ImpressoraComOutroTerminal : vek::report::ImpressoraArquivo {
    using ImpressoraArquivo::ImpressoraArquivo;
    std::function<void()> enquantoVerifica;
    bool existeImpressora() const override
    {
        if (enquantoVerifica)
            std::exchange(const_cast<ImpressoraComOutroTerminal *>(this)->enquantoVerifica, nullptr)();
        return true;
    }
};

// The dialogs, answering as scripted, with what another terminal does
// while one question is up.
struct DialogosComOutroTerminal : vek::dialogs::DialogosRoteirizados {
    QString pergunta;
    std::function<void()> enquantoPergunta;
    vek::dialogs::Botao mostra(const vek::dialogs::Mensagem &m) override
    {
        if (enquantoPergunta && m.texto.startsWith(pergunta))
            std::exchange(enquantoPergunta, nullptr)();
        return DialogosRoteirizados::mostra(m);
    }
    bool mostrou(const QString &texto) const
    {
        for (const auto &m : mostradas())
            if (m.texto == texto)
                return true;
        return false;
    }
};

// An issued invoice of the current emitter with its checksums.
QString notaEmitida(AmbienteEmissao &a, const QString &numero, int status)
{
    const QString sq = a.d->nota({.codEmitente = a.emi, .numero = numero, .status = status, .itens = 2});
    a.d->executa(u"UPDATE NOTA_FISCAL SET HORA = '9:30', VERSAO = '1.04.01' WHERE SQ_NOTA_FISCAL = :SQ"_s, {{u"SQ"_s, sq}});
    a.itens.GravaURXCRCItens(numero, u"1"_s);
    a.nf.GravaURXCRCNota(numero, u"1"_s);
    return sq;
}

} // namespace

class TestEscritaConcorrente : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // A draft open for editing here is issued, deleted or saved (a text and
    // an item added) at another terminal; "Gravar" here stores nothing, says
    // so and goes back to the list: the other terminal's invoice, its work
    // and its number stay, no orphan rows.
    void gravacaoDeRascunhoAlterado_data()
    {
        QTest::addColumn<int>("acao");
        QTest::addColumn<QList<qint64>>("depois");
        QTest::newRow("emitido") << int(Outro::Emite) << QList<qint64>{1, 1, 1, 2, 1};
        QTest::newRow("excluído") << int(Outro::Exclui) << QList<qint64>{0, 0, 0, 0, 0};
        QTest::newRow("salvo") << int(Outro::Salva) << QList<qint64>{1, 1, 1, 3, 1};
    }
    void gravacaoDeRascunhoAlterado()
    {
        QFETCH(int, acao);
        QFETCH(QList<qint64>, depois);
        AmbienteJanela t;
        const QString sq = t.a.d->nota({.codEmitente = t.a.emi, .status = 4, .itens = 2});
        t.a.nf.FiltraNotas(0, {}, {});
        QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
        t.j->sBtnEditar->click();
        QVERIFY(t.a.nf.cdsNotaFiscal.emEdicao());
        t.a.nf.cdsNotaFiscal.defineValor(u"DADOS_ADICS_COMPLEM"_s, u"DIGITADO NESTE TERMINAL"_s);

        outroTerminal(t.a, sq, Outro(acao));
        t.a.roteiro.limpa();
        t.clica(u"sBtnGravar"_s);

        QVERIFY(t.mostrouAlterada());
        QVERIFY(!t.a.mostrou(kSucesso));
        QCOMPARE(guardado(t.a, sq), depois);
        if (Outro(acao) == Outro::Emite) {
            QCOMPARE(t.a.cabecalho(sq, u"COD_STATUS"_s).inteiro(), 2);
            QCOMPARE(t.a.cabecalho(sq, u"NUMERO_NOTA"_s).texto(), kNumeroOutro);
            QVERIFY(t.a.cabecalho(sq, u"DADOS_ADICS_COMPLEM"_s).texto() != u"DIGITADO NESTE TERMINAL"_s);
            // The list shows the invoice as the other terminal left it.
            QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
            QCOMPARE(t.a.nf.cdsNotaFiscal.valor(u"COD_STATUS"_s).inteiro(), 2);
        } else if (Outro(acao) == Outro::Salva) {
            QCOMPARE(t.a.cabecalho(sq, u"COD_STATUS"_s).inteiro(), 4);
            QCOMPARE(t.a.cabecalho(sq, u"DADOS_ADICS_COMPLEM"_s).texto(), kTextoOutro);
            QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
            QCOMPARE(t.a.nf.cdsNotaFiscal.valor(u"DADOS_ADICS_COMPLEM"_s).texto(), kTextoOutro);
            // Read again, the draft is this terminal's to change and save.
            t.j->sBtnEditar->click();
            QVERIFY(t.a.nf.cdsNotaFiscal.emEdicao());
            t.a.nf.cdsNotaFiscal.defineValor(u"DADOS_ADICS_COMPLEM"_s, u"DIGITADO DE NOVO"_s);
            t.a.roteiro.limpa();
            t.clica(u"sBtnGravar"_s);
            QVERIFY(t.a.mostrou(kSucesso));
            QCOMPARE(t.a.cabecalho(sq, u"DADOS_ADICS_COMPLEM"_s).texto(), u"DIGITADO DE NOVO"_s);
            QCOMPARE(guardado(t.a, sq), depois);
        } else {
            QVERIFY(!t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
        }
        QVERIFY(!t.a.nf.cdsNotaFiscal.emEdicao());
        QVERIFY(t.j->pgc1->isTabVisible(0));
        QCOMPARE(t.a.conta(u"SEQUENCIA_NUMERICA"_s, u"COD_STATUS = 2"_s), Outro(acao) == Outro::Emite ? 1 : 0);
    }

    // The list still shows a draft that another terminal has issued since:
    // the delete removes nothing of the issued invoice and reads the list
    // again.
    void exclusaoDeListaDesatualizada()
    {
        AmbienteJanela t;
        const QString sq = t.a.d->nota({.codEmitente = t.a.emi, .status = 4, .itens = 2});
        t.a.nf.FiltraNotas(0, {}, {});
        QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
        outroTerminal(t.a, sq, Outro::Emite);
        t.a.roteiro.limpa();
        t.a.roteiro.responde(vek::dialogs::Sim);
        t.j->actdbAncestralExcluirComMensagemExecute();
        QVERIFY(t.a.mostrou(u"Deseja EXCLUIR este registro?"_s));
        QVERIFY(t.mostrouAlterada());
        QCOMPARE(guardado(t.a, sq), (QList<qint64>{1, 1, 1, 2, 1}));
        QCOMPARE(t.a.cabecalho(sq, u"NUMERO_NOTA"_s).texto(), kNumeroOutro);
        QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
        QCOMPARE(t.a.nf.cdsNotaFiscal.valor(u"COD_STATUS"_s).inteiro(), 2);
    }

    // An issue of a saved draft failed here after its number was claimed,
    // while another terminal issued that draft on its own number: the undo
    // gives back only this program's number and leaves the invoice issued.
    void desfazEmissaoDeRascunhoEmitidoEmOutroTerminal()
    {
        AmbienteEmissao a;
        a.numerosLivres(1, 2);
        const QString sq = a.d->nota({.codEmitente = a.emi, .status = 4, .itens = 2});
        TEmissaoNotaRN rn(&a.dm);
        QString nosso;
        rn.ObtemProximoNumero(nosso);
        QCOMPARE(nosso, u"000000001"_s);
        // The other terminal issues the draft on the next free number.
        a.d->executa(u"UPDATE NOTA_FISCAL SET COD_STATUS = 2, NUMERO_NOTA = '000000002', SERIE_NOTA = '1' "
                     u"WHERE SQ_NOTA_FISCAL = :SQ"_s,
                     {{u"SQ"_s, sq}});
        a.d->executa(u"UPDATE NF_ITENS_NOTA SET NUMERO_NOTA = '000000002', SERIE_NOTA = '1' WHERE SQ_NOTA_FISCAL = :SQ"_s,
                     {{u"SQ"_s, sq}});
        a.d->executa(u"UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 2 WHERE NUMERO_NOTA = '000000002'"_s);

        rn.DesfazEmissao(nosso, u"1"_s, sq, true);
        QCOMPARE(a.statusNumero(nosso), 1);
        QCOMPARE(a.statusNumero(u"000000002"_s), 2);
        QCOMPARE(a.cabecalho(sq, u"COD_STATUS"_s).inteiro(), 2);
        QCOMPARE(a.cabecalho(sq, u"NUMERO_NOTA"_s).texto(), u"000000002"_s);
        QCOMPARE(a.valor(u"SELECT MIN(NUMERO_NOTA) FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ"_s, {{u"SQ"_s, sq}}).texto(),
                 u"000000002"_s);
        QCOMPARE(guardado(a, sq), (QList<qint64>{1, 1, 1, 2, 1}));
    }

    // A saved draft is issued here ("Emitir") while another terminal has
    // issued it on its own number: nothing is stored, the number claimed
    // here is free again, the invoice keeps the other terminal's number.
    void emissaoDeRascunhoEmitidoEmOutroTerminal()
    {
        AmbienteEmissao a;
        a.numerosLivres(1, 3);
        JanelaTeste j(a);
        j.novaNota(2);
        const QString sq = j.est.SQNotaAtual;
        QVERIFY(j.GravaNota()); // the draft, saved
        QCOMPARE(a.cabecalho(sq, u"COD_STATUS"_s).inteiro(), 4);
        a.nf.FiltraNotas(0, {}, {});
        QVERIFY(a.cds().localiza(u"SQ_NOTA_FISCAL"_s, sq));
        a.cds().edita();
        a.itens.FiltraItensNota(QString(), QString(), sq, 2);
        j.est.ItensConfirmados = true;
        a.d->executa(u"UPDATE NOTA_FISCAL SET COD_STATUS = 2, NUMERO_NOTA = '000000003', SERIE_NOTA = '1' "
                     u"WHERE SQ_NOTA_FISCAL = :SQ"_s,
                     {{u"SQ"_s, sq}});
        a.d->executa(u"UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 2 WHERE NUMERO_NOTA = '000000003'"_s);

        TFluxoEmissaoNota f(j);
        f.DefineVersaoMaisNova([] { return false; });
        a.roteiro.responde(vek::dialogs::Nao);
        QCOMPARE(f.Emite(), TFluxoEmissaoNota::Resultado::NaoEmitida);
        QVERIFY(a.mostrou(kMensagemNotaAlterada));
        QVERIFY(!a.mostrou(TFluxoEmissaoNota::kEmitida));
        QCOMPARE(a.cabecalho(sq, u"COD_STATUS"_s).inteiro(), 2);
        QCOMPARE(a.cabecalho(sq, u"NUMERO_NOTA"_s).texto(), u"000000003"_s);
        QCOMPARE(a.statusNumero(u"000000001"_s), 1);
        QCOMPARE(a.statusNumero(u"000000003"_s), 2);
        QCOMPARE(a.conta(u"NOTA_FISCAL"_s), 1);
        a.cds().cancela();
    }

    // The cancel is confirmed here while another terminal cancels or
    // transmits the invoice: nothing is written, the user is told.
    void cancelamentoDeNotaAlterada_data()
    {
        QTest::addColumn<int>("acao");
        QTest::addColumn<int>("status");
        QTest::newRow("cancelada") << int(Outro::Cancela) << 3;
        QTest::newRow("transmitida") << int(Outro::Transmite) << 5;
    }
    void cancelamentoDeNotaAlterada()
    {
        QFETCH(int, acao);
        QFETCH(int, status);
        AmbienteEmissao a;
        const QString numero = u"000000007"_s;
        const QString sq = notaEmitida(a, numero, 2);
        DialogosComOutroTerminal dialogos;
        dialogos.pergunta = u"Deseja cancelar nota de número"_s;
        dialogos.enquantoPergunta = [&] { outroTerminal(a, sq, Outro(acao)); };
        QCOMPARE(TReimpressaoNota(&a.dm).CancelaNota(numero, u"1"_s), C::Alterada);
        QVERIFY(dialogos.mostrou(kMensagemNotaAlterada));
        QCOMPARE(a.cabecalho(sq, u"COD_STATUS"_s).inteiro(), status);
    }

    // In the window's cancel mode: the invoice is transmitted at another
    // terminal while the question is up; the cancel writes nothing and the
    // list (issued and cancelled invoices) is read again without it.
    void cancelamentoPelaJanela()
    {
        AmbienteJanela t(1);
        const QString sq = t.a.d->nota({.codEmitente = t.a.emi, .numero = u"000000007"_s, .status = 2});
        // Shown again: the list of the mode now holds the invoice.
        t.j->hide();
        t.j->show();
        QVERIFY(t.j->sBtnCancelarNotaEmitida->isEnabled());
        QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
        DialogosComOutroTerminal dialogos;
        dialogos.pergunta = u"Deseja cancelar nota de número"_s;
        dialogos.enquantoPergunta = [&] { outroTerminal(t.a, sq, Outro::Transmite); };
        t.j->sBtnCancelarNotaEmitida->click();
        QVERIFY(dialogos.mostrou(kMensagemNotaAlterada));
        QCOMPARE(t.a.cabecalho(sq, u"COD_STATUS"_s).inteiro(), 5);
        QVERIFY(!t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
        QVERIFY(!t.j->sBtnCancelarNotaEmitida->isEnabled());
    }

    // A reprint decided on an issued invoice that another terminal cancels
    // meanwhile: no copy, the print counter unchanged, the user told.
    void reimpressaoDeNotaCancelada()
    {
        AmbienteEmissao a;
        const QString numero = u"000000007"_s;
        const QString sq = notaEmitida(a, numero, 2);
        QTemporaryDir pasta;
        ImpressoraComOutroTerminal impressora(pasta.path());
        impressora.enquantoVerifica = [&] { outroTerminal(a, sq, Outro::Cancela); };
        a.relatorios.DefineSeletorImpressora(&impressora);
        QCOMPARE(TReimpressaoNota(&a.dm).ReimprimeNota(numero, u"1"_s), R::Alterada);
        QVERIFY(a.mostrou(kMensagemNotaAlterada));
        QVERIFY(impressora.arquivos().isEmpty());
        QCOMPARE(a.cabecalho(sq, u"NUMERO_IMPRESSAO"_s).inteiro(), 0);
        QCOMPARE(a.cabecalho(sq, u"COD_STATUS"_s).inteiro(), 3);
        a.relatorios.DefineSeletorImpressora(&a.impressora);
    }

    // The protocol of a file is recorded only while the invoice still has
    // the status the file carried.
    void protocoloDaVersaoTransmitida_data()
    {
        QTest::addColumn<int>("statusArquivo");
        QTest::addColumn<int>("statusAgora");
        QTest::addColumn<bool>("gravou");
        QTest::addColumn<int>("notaDepois");
        QTest::addColumn<int>("numeroDepois");
        QTest::newRow("emitida") << 2 << 2 << true << 5 << 5;
        QTest::newRow("cancelada") << 3 << 3 << true << 6 << 6;
        QTest::newRow("emitida, cancelada durante") << 2 << 3 << false << 3 << 2;
        QTest::newRow("emitida, cancelada por ofício durante") << 2 << 9 << false << 9 << 2;
    }
    void protocoloDaVersaoTransmitida()
    {
        QFETCH(int, statusArquivo);
        QFETCH(int, statusAgora);
        QFETCH(bool, gravou);
        QFETCH(int, notaDepois);
        QFETCH(int, numeroDepois);
        AmbienteNotas a;
        const QString numero = u"000000005"_s;
        a.d->numeros({.codEmitente = a.emi, .primeiro = 5, .ultimo = 5, .status = statusArquivo});
        const QString sq = a.d->nota({.codEmitente = a.emi, .numero = numero, .status = statusAgora});
        QCOMPARE(a.nf.GravaProtocoloTransmissao(u"PRT1"_s, u"06/09/2023 14:05:09"_s, numero, u"1"_s, statusArquivo),
                 gravou);
        QCOMPARE(a.cabecalho(sq, u"COD_STATUS"_s).inteiro(), notaDepois);
        QCOMPARE(a.cabecalho(sq, u"PROTOCOLO_ENVIO_CORVIX"_s).texto().trimmed(), gravou ? u"PRT1"_s : QString());
        QCOMPARE(a.valor(u"SELECT COD_STATUS FROM SEQUENCIA_NUMERICA WHERE NUMERO_NOTA = :N"_s, {{u"N"_s, numero}}).inteiro(),
                 numeroDepois);
    }
};

QTEST_MAIN(TestEscritaConcorrente)
#include "test_escrita_concorrente.moc"
