// The invoice window's issue and stored-invoice buttons offscreen on a real
// database, printing to PDF files: a draft typed and saved through the
// window, reopened and issued with "Emitir" (lowest free number, invoice and
// number at 2, copies printed), refused for editing, reprinted, recovered as
// a new draft, then cancelled the same day in cancel mode. With VEK_FOTOS
// set, the window after the issue is saved as a picture.
#include "AmbienteEmissao.h"
#include "ControleJanelaEmissao.h"
#include "invoices/EstadoEmissaoNota.h"
#include "invoices/FluxoEmissaoNota.h"
#include "invoices/ImpressaoSemImpressora.h"
#include "platform/system/PastaPrograma.h"
#include "invoices/ui/VEKBuscaRemetenteDestinatario.h"
#include "invoices/ui/VEKEmissaoNota.h"
#include "invoices/ui/GrupoOpcoes.h"
#include "invoices/RegrasTransporte.h"
#include "platform/dialogs/MensagemStatus.h"
#include "registers/VEKdmLogradouro.h"
#include "registers/VEKdmProdutos.h"
#include "registers/VEKdmRemetenteDestinatarioTransportador.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QScopeGuard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace testes;

namespace {

struct AmbienteJanelaEmissao : ControleJanelaEmissao {
    AmbienteEmissao a;
    TdmLogradouro logradouro{&a.dm};
    TdmRemetDestTransp partes{&a.dm};
    TdmProdutos produtos{&a.dm};
    EstadoEmissaoNota estado;

    AmbienteJanelaEmissao()
    {
        defineDmLogradouro(&logradouro);
        defineDmRemetDestTransp(&partes);
        defineDmProdutos(&produtos);
        a.d->executa(u"UPDATE EMITENTE SET ATUALIZADO_ONLINE = 0 WHERE COD_EMITENTE = :E"_s, {{u"E"_s, a.emi}});
        a.cdsStatus.abre(); // the list's status names
        // The products the items name, in the register.
        a.d->executa(u"INSERT INTO PRODUTOS (COD_GRUPO, COD_PRODUTO, DESC_PRODUTO) VALUES (1, 9001, 'MILHO')"_s);
        a.d->executa(u"INSERT INTO PRODUTOS (COD_GRUPO, COD_PRODUTO, DESC_PRODUTO) VALUES (1, 9002, 'SOJA')"_s);
        a.d->executa(u"INSERT INTO PRODUTOS (COD_GRUPO, COD_PRODUTO, DESC_PRODUTO) VALUES (2, 9003, 'AVEIA')"_s);
    }
    ~AmbienteJanelaEmissao()
    {
        j.reset();
        defineDmProdutos(nullptr);
        defineDmRemetDestTransp(nullptr);
        defineDmLogradouro(nullptr);
    }

    void abre(int modo = TfrmEmissaoNota::ModoEmissao)
    {
        j = TURXfrmAncestral::Cria<TfrmEmissaoNota>(nullptr, &estado);
        j->DefineModo(modo);
        // No newer program is known: the issue goes on.
        j->FluxoEmissao().DefineVersaoMaisNova([] { return false; });
        j->show();
        QApplication::setActiveWindow(j.get());
        QVERIFY(QTest::qWaitForWindowActive(j.get()));
    }

    // Here every box is left once typed.
    void digita(const QString &nome, const QString &texto) override
    {
        ControleJanelaEmissao::digita(nome, texto);
        sai();
    }
    void escolheTexto(const QString &nome, const QString &texto, Qt::MatchFlags modo = Qt::MatchExactly)
    {
        ControleJanelaEmissao::escolheTexto(nome, texto, modo, true);
    }
    void item(const QString &descricao, const QString &quantidade, const QString &unitario)
    {
        ControleJanelaEmissao::item(a.cdsItens(), descricao, quantidade, unitario);
    }
    QString mostradas() const
    {
        QStringList r;
        for (const auto &m : a.roteiro.mostradas())
            r << m.texto;
        return r.join(u" | "_s);
    }
    QString nota(const QString &campo) const { return a.nf.cdsNotaFiscal.valor(campo).texto().trimmed(); }

    // Sender, recipient and carrier of the draft.
    struct Partes {
        QString remetente, destinatario, transportador;
    };
    Partes cadastraPartes()
    {
        return {a.d->parte({.codEmitente = a.emi, .nome = u"ANA D'ÁVILA"_s, .municipio = 774}),
                a.d->parte({.codEmitente = a.emi, .cpfCnpj = u"52998224725"_s, .nome = u"BIA"_s}),
                a.d->parte({.codEmitente = a.emi, .tipoCadastrado = 2, .inscEstadual = u"987654321"_s,
                            .nome = u"CARLA TRANSPORTES"_s})};
    }

    // A draft typed and saved through the window (a hired carrier, no freight
    // typed yet); its key.
    QString rascunhoGravado(const QString &remetente, const QString &destinatario, const QString &transportador)
    {
        j->sBtnIncluir->click();
        if (!a.cds().emEdicao())
            return QString();
        const QString sq = estado.SQNotaAtual;
        escolheTexto(u"dblkcbxTipoRequerente"_s, u"PESSOA JURÍDICA INSCRITA EM VELMORA"_s);
        escolheTexto(u"dblkcbxTipoNotaFiscal"_s, u"SAÍDA"_s);
        escolheTexto(u"dblkcbxNaturezaOperacao"_s, u"VENDA"_s);
        escolheTexto(u"dblkcbbDESC_CFOP"_s, u"5101"_s, Qt::MatchStartsWith);
        digita(u"jvtmdtHoraSaida"_s, u"08:15"_s);
        buscaEscolhe(u"btnPesquisaRemetente"_s, remetente);
        buscaEscolhe(u"btnPesquisaDestinatario"_s, destinatario);
        escolhe(u"dbrgrpTRANSP_TIPO"_s, 2); // a carrier already hired
        escolhe(u"dbrgrpTRANSP_JA_CONTRATADO"_s, 0);
        buscaEscolhe(u"btnPesquisaTransportador"_s, transportador);
        digita(u"dbedtTRANSP_PLACA"_s, u"BRA2E19"_s);
        item(u"MILHO"_s, u"20000"_s, u"15000"_s);  // 2 x 1,50
        item(u"SOJA"_s, u"10000"_s, u"1000000"_s); // 1 x 100,00
        [&] { QVERIFY2(estado.ItensConfirmados, qPrintable(mostradas())); }();
        clica(u"sBtnGravar"_s);
        [&] {
            QVERIFY2(a.mostrou(u"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"_s), qPrintable(mostradas()));
            QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 4);
        }();
        return sq;
    }
};

void fotografa(QWidget &janela, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("VEK_FOTOS");
    if (pasta.isEmpty())
        return;
    QCoreApplication::processEvents();
    janela.grab().save(u"%1/%2.png"_s.arg(pasta, nome));
}

} // namespace

class TestJanelaEmissaoEmitir : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    void emiteReimprimeRecuperaCancela()
    {
        AmbienteJanelaEmissao t;
        auto &a = t.a;
        const auto [ana, bia, carla] = t.cadastraPartes();
        // Numbers 1 and 2 used already; 3 is the lowest free one.
        a.d->numeros({.codEmitente = a.emi, .primeiro = 1, .ultimo = 2, .status = 2});
        a.numerosLivres(3, 6);
        t.abre();

        // ---- a draft typed and saved through the window
        const QString sq = t.rascunhoGravado(ana, bia, carla);
        QVERIFY(!sq.isEmpty() && !QTest::currentTestFailed());

        // ---- reopened and issued with "Emitir"
        QVERIFY(a.cds().localiza(u"SQ_NOTA_FISCAL"_s, sq));
        t.j->sBtnEditar->click();
        QVERIFY(a.cds().emEdicao());
        const QString numero = u"000000003"_s;
        // The freight a hired carrier needs is missing: its tab and box are
        // shown, nothing is claimed or stored.
        a.roteiro.limpa();
        t.clica(u"sBtnEmitirNota"_s);
        QVERIFY2(a.mostrou(u"Campo ( VALOR FRETE ) deverá ter valor MAIOR que 0 (ZERO)!"_s), qPrintable(t.mostradas()));
        QCOMPARE(t.j->pgc1->currentWidget()->objectName(), u"ts9"_s);
        QCOMPARE(QApplication::focusWidget(), t.w(u"dbedtVLR_FRETE"_s));
        QVERIFY(a.cds().emEdicao());
        QCOMPARE(a.statusNumero(numero), 1);
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 4);
        QVERIFY(t.j->sBtnEmitirNota->isEnabled());
        t.digita(u"dbedtVLR_FRETE"_s, u"1000"_s); // 10,00
        a.roteiro.limpa();
        t.clica(u"sBtnEmitirNota"_s); // the print question: "Sim"
        QVERIFY2(a.mostrou(TFluxoEmissaoNota::kEmitidaImpressa),
                 qPrintable(t.mostradas() + u" | memo: "_s + t.j->mmoInconsistencias->toPlainText()));
        QCOMPARE(a.cabecalho(sq, "NUMERO_NOTA").texto(), numero);
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 2);
        QCOMPARE(a.cabecalho(sq, "NUMERO_IMPRESSAO").inteiro(), 1);
        QCOMPARE(a.statusNumero(numero), 2);
        QCOMPARE(a.statusNumero(u"000000004"_s), 1);
        QCOMPARE(a.conta(u"NF_ITENS_NOTA"_s, u"SQ_NOTA_FISCAL = '%1' AND NUMERO_NOTA = '%2'"_s.arg(sq, numero)), 2);
        // Copies 1 and 2, the DAE between them when tax is due.
        const bool dae = !a.cabecalho(sq, "NUMERO_DAE_ICMS").texto().trimmed().isEmpty();
        const int vias = dae ? 3 : 2;
        QCOMPARE(a.impressora.arquivos().size(), vias);
        // Back on the list, on the issued invoice, with its buttons.
        QVERIFY(!a.cds().emEdicao());
        QVERIFY(t.j->pgc1->isTabVisible(0));
        QVERIFY(!t.j->pgc1->isTabVisible(1));
        QCOMPARE(t.nota(u"SQ_NOTA_FISCAL"_s), sq);
        QVERIFY(t.j->sBtnReimprimirNF->isEnabled());
        QVERIFY(t.j->sBtnEmitirNota->isEnabled());
        QVERIFY(t.j->btnRecuperarNota->isEnabled());
        QVERIFY(t.estado.SQNotaAtual.isEmpty());
        // The status popup shows for a while; the issue's own wait cursor is gone.
        QVERIFY(TfrmURXMensagem::instancia());
        QCOMPARE(TfrmURXMensagem::instancia()->Texto(), u"Atualizando tabelas.\n\r Por favor aguarde."_s);
        vek::dialogs::mostraMensagemStatus(QString());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        fotografa(*t.j, u"emissao-emitida"_s);

        // ---- an issued invoice is not edited
        a.roteiro.limpa();
        t.j->sBtnEditar->click();
        QVERIFY(a.mostrou(u"NÃO É PERMITIDO a edição desta nota."_s));
        QVERIFY(!a.cds().emEdicao());

        // ---- reprint: copies 1 and 2 again, the counter up
        t.clica(u"sBtnReimprimirNF"_s);
        QCOMPARE(a.impressora.arquivos().size(), vias + 2);
        QCOMPARE(a.cabecalho(sq, "NUMERO_IMPRESSAO").inteiro(), 2);
        QCOMPARE(t.nota(u"SQ_NOTA_FISCAL"_s), sq);
        a.roteiro.limpa();
        t.clica(u"sBtnReimprimirDAE"_s);
        QCOMPARE(a.mostrou(u"Esta nota NÃO gerou DAE para pagamento."_s), !dae);
        QCOMPARE(a.impressora.arquivos().size(), vias + (dae ? 3 : 2));

        // ---- recover: refused without a number, then a new draft
        a.roteiro.limpa();
        t.clica(u"btnRecuperarNota"_s);
        QVERIFY(a.mostrou(u"Favor inserir o número da nota fiscal que deseja recuperar!"_s));
        QVERIFY(t.j->btnRecuperarNota->isEnabled());
        t.j->medtRecuperaNota->setFocus();
        t.j->medtRecuperaNota->home(false);
        QTest::keyClicks(t.j->medtRecuperaNota, u"3"_s);
        t.j->pgc1->setFocus(); // leaving the box completes the number with zeros on the left
        QCOMPARE(t.j->medtRecuperaNota->text(), u"000.000.003"_s);
        t.clica(u"btnRecuperarNota"_s);
        QVERIFY2(a.cds().emEdicao(), qPrintable(t.mostradas()));
        const QString nova = t.estado.SQNotaAtual;
        QVERIFY(!nova.isEmpty() && nova != sq);
        QCOMPARE(t.nota(u"SQ_NOTA_FISCAL"_s), nova);
        QCOMPARE(t.nota(u"COD_STATUS"_s), u"4"_s);
        QVERIFY(t.nota(u"NUMERO_NOTA"_s).isEmpty());
        QCOMPARE(a.cdsItens().quantidade(), 2);
        QVERIFY(!t.j->pgc1->isTabVisible(0));
        // Its items as stored: the product box shows the current item's
        // product, whichever group the product list is narrowed to; editing
        // the item offers its group's products, its own chosen.
        {
            auto *produto = t.w<QComboBox>(u"dblkcbxProdutos"_s);
            const auto mostrado = [produto] {
                return produto->currentIndex() >= 0 ? produto->currentText() : produto->placeholderText();
            };
            t.mostraAba(t.j->dbgrdProdutos);
            const QString desc = a.cdsItens().valor(u"DESC_ITEM"_s).texto().trimmed();
            QCOMPARE(desc, u"MILHO"_s);
            QCOMPARE(mostrado(), desc);
            fotografa(*t.j, u"emissao-recuperada-itens"_s);
            t.clica(u"sBtnEditaItensNota"_s);
            QCOMPARE(produto->currentText(), desc);
            QCOMPARE(produto->count(), 2); // MILHO, SOJA
            a.roteiro.responde(vek::dialogs::Sim);
            t.clica(u"sBtnCancelarItens"_s);
            QVERIFY(!a.cdsItens().emEdicao());
            QCOMPARE(mostrado(), desc);
        }
        QCOMPARE(t.w<QLineEdit>(u"edtRemDescricao"_s)->text(), u"ANA D'ÁVILA"_s);
        QCOMPARE(t.w<QLineEdit>(u"edtDestDescricao"_s)->text(), u"BIA"_s);
        QVERIFY(!t.j->btnRecuperarNota->isEnabled());
        QVERIFY(!t.j->sBtnReimprimirNF->isEnabled());
        fotografa(*t.j, u"emissao-recuperada"_s);
        a.roteiro.limpa();
        t.clica(u"sBtnGravar"_s);
        QVERIFY2(a.mostrou(u"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"_s), qPrintable(t.mostradas()));
        QCOMPARE(a.cabecalho(nova, "COD_STATUS").inteiro(), 4);
        QVERIFY(a.cabecalho(nova, "NUMERO_NOTA").ehNulo());
        QCOMPARE(a.conta(u"NF_ITENS_NOTA"_s, u"SQ_NOTA_FISCAL = '%1'"_s.arg(nova)), 2);
        QCOMPARE(a.conta(u"NF_REMETENTE"_s, u"SQ_NOTA_FISCAL = '%1'"_s.arg(nova)), 1);
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 2); // the original untouched
        t.j->close();
        QVERIFY(!t.j->isVisible());

        // ---- cancel mode: the same day is allowed, once
        t.abre(TfrmEmissaoNota::ModoCancelamento);
        QVERIFY(t.j->sBtnCancelarNotaEmitida->isVisible());
        QVERIFY(a.cds().localiza(u"SQ_NOTA_FISCAL"_s, sq));
        a.roteiro.limpa();
        t.j->sBtnCancelarNotaEmitida->click();
        QVERIFY2(a.mostrou(u"Favor fazer a retenção de todas as vias do documento fiscal cancelado e informar no verso "
                           u"do documento o motivo do cancelamento."_s),
                 qPrintable(t.mostradas()));
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 3);
        QCOMPARE(t.nota(u"SQ_NOTA_FISCAL"_s), sq); // still listed, on the same row
        t.j->sBtnCancelarNotaEmitida->click();
        QVERIFY(a.mostrou(u"Esta nota já encontra-se cancelada."_s));
        t.j->close();

        // ---- consult mode: the preview of the selected invoice
        int previas = 0;
        int via = -1;
        a.relatorios.DefineVisualizador([&](vek::report::Relatorio &, QString *) {
            ++previas;
            via = a.relatorios.TipoVia;
            return true;
        });
        t.abre(TfrmEmissaoNota::ModoConsulta);
        QVERIFY(t.j->sBtnConsultaNotaFiscal->isVisible());
        QVERIFY(a.cds().localiza(u"SQ_NOTA_FISCAL"_s, sq));
        t.j->sBtnConsultaNotaFiscal->click();
        QCOMPARE(previas, 1);
        QCOMPARE(via, 0);
    }

    // A draft saved with "TANGIDO/ SEM TRANSPORTE" reopens as it was left:
    // nothing of a transport open or required, and "Emitir" issues it.
    void tangidoReaberto()
    {
        AmbienteJanelaEmissao t;
        auto &a = t.a;
        const auto [ana, bia, carla] = t.cadastraPartes();
        a.numerosLivres(1, 4);
        t.abre();
        t.j->sBtnIncluir->click();
        QVERIFY(a.cds().emEdicao());
        const QString sq = t.estado.SQNotaAtual;
        t.escolheTexto(u"dblkcbxTipoRequerente"_s, u"PESSOA JURÍDICA INSCRITA EM VELMORA"_s);
        t.escolheTexto(u"dblkcbxTipoNotaFiscal"_s, u"SAÍDA"_s);
        t.escolheTexto(u"dblkcbxNaturezaOperacao"_s, u"VENDA"_s);
        t.escolheNaLista(u"dblkcbbDESC_CFOP"_s, u"5101"_s);
        t.digita(u"jvtmdtHoraSaida"_s, u"08:15"_s);
        t.buscaEscolhe(u"btnPesquisaRemetente"_s, ana);
        t.buscaEscolhe(u"btnPesquisaDestinatario"_s, bia);
        t.escolhe(u"dbrgrpTRANSP_TIPO"_s, 3); // TANGIDO/ SEM TRANSPORTE
        QCOMPARE(t.nota(u"TRANSP_TIPO"_s), u"TANGIDO"_s);
        t.item(u"MILHO"_s, u"20000"_s, u"15000"_s);
        t.clica(u"sBtnGravar"_s);
        QVERIFY2(a.mostrou(u"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"_s), qPrintable(t.mostradas()));

        QVERIFY(a.cds().localiza(u"SQ_NOTA_FISCAL"_s, sq));
        t.j->sBtnEditar->click();
        QVERIFY(a.cds().emEdicao());
        QCOMPARE(t.w<TGrupoOpcoes>(u"dbrgrpTRANSP_TIPO"_s)->ItemIndex(), 3);
        QVERIFY(t.w(u"dbrgrpTRANSP_TIPO"_s)->isEnabled());
        for (const QString &c : vek::transporte::ControlesTransporte())
            if (c != vek::transporte::controle::GrupoTipo)
                QVERIFY2(!t.w(c)->isEnabled(), qPrintable(c));
        for (const QString &c : vek::transporte::CamposTransporte())
            if (const auto *campo = a.cds().procuraCampo(c))
                QVERIFY2(campo->tag == 0, qPrintable(c));
        t.mostraAba(t.w(u"dbrgrpTRANSP_TIPO"_s));
        fotografa(*t.j, u"emissao-tangido-reaberto"_s);
        a.roteiro.limpa();
        t.clica(u"sBtnEmitirNota"_s);
        QVERIFY2(a.mostrou(TFluxoEmissaoNota::kEmitidaImpressa),
                 qPrintable(t.mostradas() + u" | memo: "_s + t.j->mmoInconsistencias->toPlainText()));
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 2);
        QCOMPARE(a.cabecalho(sq, "TRANSP_TIPO").texto().trimmed(), u"TANGIDO"_s);
    }

    // A bad "Hora Saída" stops the issue before a number is claimed. On a
    // machine without a printer the issue and both reprints write what they
    // would have printed as PDF files into the program's folder of the day,
    // name it, and open it on "Sim".
    void semImpressoraHoraAntesDoNumero()
    {
        AmbienteJanelaEmissao t;
        auto &a = t.a;
        const auto [ana, bia, carla] = t.cadastraPartes();
        a.numerosLivres(1, 4);
        SemImpressora nenhuma;
        a.relatorios.DefineSeletorImpressora(&nenhuma);
        QStringList abertas;
        defineAbridorPasta([&](const QString &pasta) {
            abertas << pasta;
            return true;
        });
        const auto restaura = qScopeGuard([] { defineAbridorPasta({}); });
        t.abre();
        const QString sq = t.rascunhoGravado(ana, bia, carla);
        QVERIFY(!sq.isEmpty() && !QTest::currentTestFailed());
        QVERIFY(a.cds().localiza(u"SQ_NOTA_FISCAL"_s, sq));
        t.j->sBtnEditar->click();
        QVERIFY(a.cds().emEdicao());
        t.digita(u"dbedtVLR_FRETE"_s, u"1000"_s);

        // ---- the hour: its message and tab, no number touched
        t.digita(u"jvtmdtHoraSaida"_s, u"25:99"_s);
        a.roteiro.limpa();
        t.clica(u"sBtnEmitirNota"_s);
        QCOMPARE(t.mostradas(), u"Formato de horas: HH:mm (ex: 03:59)"_s); // once
        QVERIFY2(!a.mostrou(TFluxoEmissaoNota::kPerguntaImpressao), qPrintable(t.mostradas()));
        QVERIFY2(t.j->pgc1->currentWidget()->objectName() == u"ts3"_s, qPrintable(t.mostradas()));
        QVERIFY(!a.log().contains(u"Emissão desfeita"_s));
        QCOMPARE(a.statusNumero(u"000000001"_s), 1);
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 4);
        QVERIFY(a.cds().emEdicao());

        // ---- issued without a printer: the copies as PDF files
        t.digita(u"jvtmdtHoraSaida"_s, u"08:15"_s);
        a.roteiro.limpa();
        a.roteiro.responde(vek::dialogs::Sim); // print
        a.roteiro.responde(vek::dialogs::Sim); // open the folder
        t.clica(u"sBtnEmitirNota"_s);
        const QString numero = u"000000001"_s;
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 2);
        QCOMPARE(a.cabecalho(sq, "NUMERO_NOTA").texto(), numero);
        QCOMPARE(a.cabecalho(sq, "NUMERO_IMPRESSAO").inteiro(), 1);
        const QString pasta = QDir(vek::sys::pastaPrograma()).filePath(u"ARQUIVOS_DIVERSOS/PDF/"_s
                                                         + vek::hoje().toString(u"yyyyMMdd"_s));
        const bool dae = !a.cabecalho(sq, "NUMERO_DAE_ICMS").texto().trimmed().isEmpty();
        QStringList esperados{u"VEK_000000001_1a_VIA.pdf"_s, u"VEK_000000001_2a_VIA.pdf"_s};
        if (dae)
            esperados.insert(1, u"VEK_000000001_DAE.pdf"_s);
        for (const QString &f : esperados)
            QVERIFY2(QFileInfo(QDir(pasta).filePath(f)).size() > 1000,
                     qPrintable(f + u" in "_s + QDir(pasta).entryList().join(u", "_s) + u" | "_s + t.mostradas()));
        const auto &m = a.roteiro.mostradas();
        QVERIFY(!m.isEmpty());
        QCOMPARE(m.last().tipo, vek::dialogs::Tipo::Confirmacao);
        QVERIFY2(m.last().texto.startsWith(TFluxoEmissaoNota::kEmitida + u"\n\rNenhuma impressora configurada."_s),
                 qPrintable(m.last().texto));
        QVERIFY(m.last().texto.contains(QDir::toNativeSeparators(pasta)));
        for (const QString &f : esperados)
            QVERIFY(m.last().texto.contains(f));
        QVERIFY(m.last().texto.endsWith(u"Deseja abrir a pasta agora?"_s));
        QCOMPARE(abertas, QStringList{pasta});
        QVERIFY(!a.mostrou(TFluxoEmissaoNota::kEmitidaImpressa));
        QVERIFY(!a.cds().emEdicao());

        // ---- the reprints: new files beside the first ones, nothing overwritten
        QVERIFY(a.cds().localiza(u"SQ_NOTA_FISCAL"_s, sq));
        a.roteiro.limpa();
        a.roteiro.responde(vek::dialogs::Nao);
        t.clica(u"sBtnReimprimirNF"_s);
        QCOMPARE(a.cabecalho(sq, "NUMERO_IMPRESSAO").inteiro(), 2);
        for (const char *f : {"VEK_000000001_1a_VIA-2.pdf", "VEK_000000001_2a_VIA-2.pdf"})
            QVERIFY2(QFileInfo::exists(QDir(pasta).filePath(QLatin1String(f))), f);
        QVERIFY(a.roteiro.mostradas().last().texto.startsWith(u"Nenhuma impressora configurada. "_s));
        QCOMPARE(abertas.size(), 1);
        if (dae) {
            QVERIFY(a.cds().localiza(u"SQ_NOTA_FISCAL"_s, sq));
            a.roteiro.limpa();
            a.roteiro.responde(vek::dialogs::Nao);
            t.clica(u"sBtnReimprimirDAE"_s);
            QVERIFY(QFileInfo::exists(QDir(pasta).filePath(u"VEK_000000001_DAE-2.pdf"_s)));
        }
        QVERIFY(!a.mostrou(u"Nenhuma impressora configurada."_s));
        // The copies as printed, for a look (VEK_FOTOS).
        if (const QString fotos = qEnvironmentVariable("VEK_FOTOS"); !fotos.isEmpty())
            for (const QString &f : esperados)
                QFile::copy(QDir(pasta).filePath(f), QDir(fotos).filePath(f));
    }
};

QTEST_MAIN(TestJanelaEmissaoEmitir)
#include "test_janela_emissao_emitir.moc"
