// The press of "Emitir" on a real database: the lowest free number taken,
// invoice and number at 2, items stamped, checksums, the copies printed to
// PDF files in their order; a failed store (or a failed marking of the
// number) gives the number back and stores nothing; a printing failure
// after the store leaves invoice and number issued; the save-only outcomes
// (no free number, a changed number row); a failed claim told as such;
// another program killed at random moments of its issues; the additional
// data replaced and kept within its column; the dataset guard's exit code.
#include "AmbienteEmissao.h"
#include "FerramentasPdf.h"
#include "invoices/CodigosImpressao.h"
#include "invoices/ReimpressaoNota.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

using namespace vek;
using namespace testes;
using R = TFluxoEmissaoNota::Resultado;

namespace {

// With VEK_TEST_PDF set, the first page of the PDF is kept there as a PNG
// for a person to look at.
void guardaPagina(const QString &pdf, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("VEK_TEST_PDF");
    if (pasta.isEmpty())
        return;
    QDir().mkpath(pasta);
    roda(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                      QStringLiteral("-singlefile"), pdf, QDir(pasta).filePath(nome)});
}

const QString kNotaNova = QStringLiteral("SQ_NOTA_FISCAL = '%1'");

// Kills of the issuing terminal, each at a random moment of its issues.
constexpr int kMortes = 20;

} // namespace

class TestFluxoEmissao : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // Numbers 1 and 2 already used: number 3 is taken; the invoice, its
    // items and its number end at 2 with valid checksums; copy 1, the DAE and
    // copy 2 come out in that order.
    void emiteEImprime()
    {
        AmbienteEmissao a;
        a.d->numeros({.codEmitente = a.emi, .primeiro = 1, .ultimo = 2, .status = 2});
        a.numerosLivres(3, 6);
        JanelaTeste j(a);
        j.novaNota(3);
        a.cds().defineValor("VLR_ICMS_RECOLHER", db::Decimal{123456, 4}); // 12.3456: a DAE is due
        a.cds().defineValor("VLR_FRETE", db::Decimal{5000000, 4});
        const QString sq = j.est.SQNotaAtual;
        TFluxoEmissaoNota f(j);
        f.DefineVersaoMaisNova([] { return false; });

        QCOMPARE(f.Emite(), R::EmitidaImpressa);
        const QString numero = QStringLiteral("000000003");
        QCOMPARE(a.cabecalho(sq, "NUMERO_NOTA").texto(), numero);
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 2);
        QCOMPARE(a.cabecalho(sq, "NUMERO_IMPRESSAO").inteiro(), 1);
        QCOMPARE(a.cabecalho(sq, "NUMERO_DAE_ICMS").texto(), impressao::numeroDAE(numero));
        QCOMPARE(a.cabecalho(sq, "DATA_EMISSAO").data(), kAgora.date());
        QCOMPARE(a.cabecalho(sq, "DESC_DESTINATARIO").texto(), QStringLiteral("DESTINATÁRIO"));
        QCOMPARE(a.cabecalho(sq, "DADOS_ADICS_COMPLEM").texto(),
                 QStringLiteral("Entrega no depósito Valor do Frete: R$: 500,00 |  Valor a Recolher: R$: 12,35 | "));
        QCOMPARE(a.statusNumero(numero), 2);
        QCOMPARE(a.conta("NF_ITENS_NOTA", kNotaNova.arg(sq) + QStringLiteral(" AND NUMERO_NOTA = '000000003'")), 3);
        QVERIFY(a.crcValido(QStringLiteral("SELECT * FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ"), {{"SQ", sq}}));
        QVERIFY(a.crcValido(QStringLiteral("SELECT * FROM SEQUENCIA_NUMERICA WHERE COD_EMITENTE = :E AND NUMERO_NOTA = :N"),
                            {{"E", a.emi}, {"N", numero}}));
        QVERIFY(a.nf.CarregaNotaHash(numero, QStringLiteral("1")));
        QVERIFY(TURXUtils::ValidaURXCRC(linhaURXCRC(a.nf.cdsNotaFiscalHASH)));
        QVERIFY(a.mostrou(TFluxoEmissaoNota::kPerguntaImpressao));
        QVERIFY(a.mostrou(TFluxoEmissaoNota::kEmitidaImpressa));
        QVERIFY(a.log().contains(QString(172, u'=')));
        QVERIFY(j.est.NumeroNotaAtual.isEmpty());

        const QStringList pdfs = a.impressora.arquivos();
        QCOMPARE(pdfs.size(), 3);
        const QString via1 = textoPdf(pdfs[0]);
        QVERIFY2(via1.contains(QStringLiteral("000.000.003")), qPrintable(via1.left(400)));
        QVERIFY(via1.contains(QStringLiteral("1ª VIA")));
        const QString dae = textoPdf(pdfs[1]);
        QVERIFY(dae.contains(QStringLiteral("12,35")));
        QVERIFY(textoPdf(pdfs[2]).contains(QStringLiteral("2ª VIA")));
        guardaPagina(pdfs[0], QStringLiteral("emissao-1a-via"));
        guardaPagina(pdfs[1], QStringLiteral("emissao-dae"));

        // The next issue takes the next free number.
        JanelaTeste j2(a);
        j2.novaNota(1);
        TFluxoEmissaoNota f2(j2);
        f2.DefineVersaoMaisNova([] { return false; });
        a.roteiro.responde(dialogs::Nao);
        QCOMPARE(f2.Emite(), R::Emitida);
        QCOMPARE(a.cabecalho(j2.est.SQNotaAtual, "NUMERO_NOTA").texto(), QStringLiteral("000000004"));
        QVERIFY(a.cabecalho(j2.est.SQNotaAtual, "NUMERO_DAE_ICMS").texto().isEmpty()); // no tax due
        QVERIFY(a.mostrou(TFluxoEmissaoNota::kEmitida));
        QCOMPARE(a.impressora.arquivos().size(), 3);
    }

    // The store fails (a party copy refused), or the number cannot be marked
    // used after the invoice went in: nothing of the invoice stays, the
    // number is free again, and the working row no longer holds it.
    void falhaNaGravacaoDevolveONumero_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("condicao");
        QTest::newRow("transportador recusado") << "NF_TRANSPORTADOR" << "1 = 1";
        QTest::newRow("número não marcado como usado") << "SEQUENCIA_NUMERICA" << "NEW.COD_STATUS = 2";
    }
    void falhaNaGravacaoDevolveONumero()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, condicao);
        AmbienteEmissao a;
        a.numerosLivres(1, 3);
        a.falhaQuando(tabela, tabela == QLatin1String("SEQUENCIA_NUMERICA") ? QStringLiteral("BEFORE UPDATE")
                                                                            : QStringLiteral("BEFORE INSERT"),
                      condicao);
        JanelaTeste j(a);
        j.novaNota();
        const QString sq = j.est.SQNotaAtual;
        TFluxoEmissaoNota f(j);
        f.DefineVersaoMaisNova([] { return false; });

        QCOMPARE(f.Emite(), R::NaoEmitida);
        for (const char *t : {"NOTA_FISCAL", "NF_REMETENTE", "NF_DESTINATARIO", "NF_ITENS_NOTA", "NF_TRANSPORTADOR"})
            QCOMPARE(a.conta(QLatin1String(t), kNotaNova.arg(sq)), 0);
        QCOMPARE(a.statusNumero(QStringLiteral("000000001")), 1);
        QVERIFY(a.crcValido(QStringLiteral("SELECT * FROM SEQUENCIA_NUMERICA WHERE COD_EMITENTE = :E"), {{"E", a.emi}}));
        QVERIFY(a.cds().emEdicao());
        QVERIFY(a.cds().valor("NUMERO_NOTA").ehNulo());
        QCOMPARE(a.cds().valor("COD_STATUS").inteiro(), 4);
        QVERIFY(!a.mostrou(TFluxoEmissaoNota::kEmitidaImpressa));
        QVERIFY(a.impressora.arquivos().isEmpty());
        a.cds().cancela();
    }

    // The printer fails after the store: the invoice is issued (2) with its
    // number (2), the failure is told, success is not.
    void falhaNaImpressaoMantemANota()
    {
        AmbienteEmissao a;
        ImpressoraQuebrada quebrada;
        a.relatorios.DefineSeletorImpressora(&quebrada);
        a.numerosLivres(1, 3);
        JanelaTeste j(a);
        j.novaNota();
        const QString sq = j.est.SQNotaAtual;
        TFluxoEmissaoNota f(j);
        f.DefineVersaoMaisNova([] { return false; });

        QCOMPARE(f.Emite(), R::FalhaImpressao);
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 2);
        QCOMPARE(a.cabecalho(sq, "NUMERO_NOTA").texto(), QStringLiteral("000000001"));
        QCOMPARE(a.statusNumero(QStringLiteral("000000001")), 2);
        QVERIFY(!a.mostrou(TFluxoEmissaoNota::kEmitidaImpressa));
        QVERIFY(!a.mostrou(QStringLiteral("Erro ao emitir nota.")));
        bool contou = false;
        for (const auto &m : a.roteiro.mostradas())
            contou = contou || (m.tipo == dialogs::Tipo::Erro && m.texto.contains(QStringLiteral("foi emitida e gravada")));
        QVERIFY(contou);
        // The print counter went up and the header's checksum followed it.
        QCOMPARE(a.cabecalho(sq, "NUMERO_IMPRESSAO").inteiro(), 1);
        QVERIFY(a.nf.CarregaNotaHash(QStringLiteral("000000001"), QStringLiteral("1")));
        QVERIFY(TURXUtils::ValidaURXCRC(linhaURXCRC(a.nf.cdsNotaFiscalHASH)));
        QVERIFY(!j.fechada);
    }

    // Saved only: no free number at all; or the claimed number's row was
    // changed outside the program (its checksum no longer matches the free
    // row it was): the number goes back untouched by the issue and the
    // invoice is a draft with no number.
    void apenasSalva()
    {
        {
            AmbienteEmissao a;
            a.d->numeros({.codEmitente = a.emi, .primeiro = 1, .ultimo = 2, .status = 2});
            JanelaTeste j(a);
            j.novaNota();
            TFluxoEmissaoNota f(j);
            f.DefineVersaoMaisNova([] { return false; });
            QCOMPARE(f.Emite(), R::ApenasSalva);
            QVERIFY(a.mostrou(TFluxoEmissaoNota::kSemSequencia));
            QCOMPARE(a.cabecalho(j.est.SQNotaAtual, "COD_STATUS").inteiro(), 4);
            QVERIFY(a.cabecalho(j.est.SQNotaAtual, "NUMERO_NOTA").ehNulo());
        }
        {
            AmbienteEmissao a;
            a.numerosLivres(1, 2);
            a.d->executa(QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET VERSAO = '9.99.99' WHERE NUMERO_NOTA = '000000001'"));
            JanelaTeste j(a);
            j.novaNota();
            TFluxoEmissaoNota f(j);
            f.DefineVersaoMaisNova([] { return false; });
            QCOMPARE(f.Emite(), R::ApenasSalva);
            QVERIFY(a.mostrou(TFluxoEmissaoNota::kBaseViolada));
            QCOMPARE(a.cabecalho(j.est.SQNotaAtual, "COD_STATUS").inteiro(), 4);
            QVERIFY(a.cabecalho(j.est.SQNotaAtual, "NUMERO_NOTA").ehNulo());
            QCOMPARE(a.statusNumero(QStringLiteral("000000001")), 1);
            QCOMPARE(a.statusNumero(QStringLiteral("000000002")), 1);
            QVERIFY(a.impressora.arquivos().isEmpty());
        }
        {
            // A newer program online: saved, nothing claimed.
            AmbienteEmissao a;
            a.numerosLivres(1, 2);
            JanelaTeste j(a);
            j.novaNota();
            TFluxoEmissaoNota f(j);
            f.DefineVersaoMaisNova([] { return true; });
            QCOMPARE(f.Emite(), R::ApenasSalva);
            QCOMPARE(a.cabecalho(j.est.SQNotaAtual, "COD_STATUS").inteiro(), 4);
            QCOMPARE(a.conta("SEQUENCIA_NUMERICA", QStringLiteral("COD_STATUS = 1")), 2);
        }
    }

    // The claim itself fails (the engine refuses its marking, as a lost
    // connection would fail it): not told as "no numbers", nothing claimed
    // nor saved, the invoice still on screen as typed.
    void falhaNaReservaNaoEhFaltaDeNumero()
    {
        AmbienteEmissao a;
        a.numerosLivres(1, 3);
        a.falhaQuando(QStringLiteral("SEQUENCIA_NUMERICA"), QStringLiteral("BEFORE UPDATE"),
                      QStringLiteral("NEW.COD_STATUS < -1"));
        JanelaTeste j(a);
        j.novaNota(1);
        const db::Valor texto = a.cds().valor("DADOS_ADICS_COMPLEM");
        const db::Valor emissao = a.cds().valor("DATA_EMISSAO");
        TFluxoEmissaoNota f(j);
        f.DefineVersaoMaisNova([] { return false; });

        QCOMPARE(f.Emite(), R::Erro);
        QVERIFY(!a.mostrou(TFluxoEmissaoNota::kSemSequencia));
        const QString inicio = TFluxoEmissaoNota::kFalhaReserva.section(QStringLiteral("%1"), 0, 0);
        bool disse = false;
        for (const auto &m : a.roteiro.mostradas())
            disse = disse || (m.texto.startsWith(inicio) && m.texto.contains(QStringLiteral("falha provocada pelo teste")));
        QVERIFY2(disse, qPrintable(a.roteiro.mostradas().value(0).texto));
        QCOMPARE(j.gravacoes, 0);
        QVERIFY(!j.fechada);
        QCOMPARE(a.conta("NOTA_FISCAL"), 0);
        QCOMPARE(a.conta("SEQUENCIA_NUMERICA", QStringLiteral("COD_STATUS = 1")), 3);
        QVERIFY(a.cds().emEdicao());
        QCOMPARE(a.cds().valor("DADOS_ADICS_COMPLEM").texto(), texto.texto());
        QCOMPARE(a.cds().valor("DATA_EMISSAO").ehNulo(), emissao.ehNulo());
        a.cds().cancela();
        a.cdsItens().cancelaAtualizacoes();
    }

    // A terminal killed at random moments of its issues, as by a power cut:
    // no invoice it stored is partial or violated (the reprint's checks),
    // and after the start's repair every number is free or on exactly one
    // invoice, with no claim left open.
    void emissaoInterrompidaAoAcaso()
    {
        AmbienteEmissao a;
        a.numerosLivres(1, 400);
        const QString aux = qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/emissao_aux");
        const quint32 semente = QRandomGenerator::global()->generate();
        QRandomGenerator acaso(semente);
        qInfo("semente %u", semente);
        QSet<QString> relatadas; // issued, as the terminal reported
        // How long a terminal takes from ready to its first invoice: kills
        // fall at random within about two of its issues. Learnt from the
        // first terminal, which is let issue once before its kill.
        qint64 primeira = 0;
        for (int morte = 0; morte < kMortes; ++morte) {
            QProcess p;
            p.start(aux, {a.emi});
            QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
            QByteArray saida;
            const auto le = [&](QDeadlineTimer ate) {
                if (p.state() == QProcess::Running)
                    p.waitForReadyRead(int(std::clamp<qint64>(ate.remainingTime(), 1, 1000)));
                saida += p.readAllStandardOutput();
            };
            QDeadlineTimer prazo(30000);
            while (!saida.contains("PRONTO\n")) {
                QVERIFY2(!prazo.hasExpired() && p.state() == QProcess::Running, p.readAllStandardError().constData());
                le(prazo);
            }
            QElapsedTimer pronto;
            pronto.start();
            const auto emitiu = [&] { return !saida.endsWith("PRONTO\n"); };
            qint64 alvo = 0; // ms after ready
            if (primeira == 0) {
                while (!emitiu()) {
                    QVERIFY2(!prazo.hasExpired() && p.state() == QProcess::Running, p.readAllStandardError().constData());
                    le(prazo);
                }
                primeira = std::max<qint64>(pronto.elapsed(), 1);
                alvo = primeira + acaso.bounded(int(primeira));
            } else {
                alvo = acaso.bounded(int(2 * primeira));
            }
            QDeadlineTimer momento(std::max<qint64>(alvo - pronto.elapsed(), 0));
            while (!momento.hasExpired() && p.state() == QProcess::Running) {
                const bool antes = emitiu();
                le(momento);
                if (!antes && emitiu())
                    primeira = (primeira + pronto.elapsed()) / 2;
            }
            QVERIFY2(p.state() == QProcess::Running, p.readAllStandardError().constData());
            p.kill();
            QVERIFY(p.waitForFinished(10000));
            saida += p.readAllStandardOutput();
            const QList<QByteArray> linhas = saida.split('\n');
            for (const QByteArray &l : linhas.mid(linhas.indexOf("PRONTO") + 1))
                if (!l.isEmpty())
                    relatadas.insert(QString::fromLatin1(l));
        }

        // Before any repair: every stored invoice is whole and holds.
        TReimpressaoNota reimpressao(&a.dm);
        QSet<QString> emitidas;
        {
            auto t = a.d->conexao().iniciaTransacao();
            db::Consulta q(*t, "SELECT NUMERO_NOTA, SERIE_NOTA, COD_STATUS FROM NOTA_FISCAL");
            q.executa();
            while (q.proxima()) {
                const QString numero = q.valor(0).texto();
                QCOMPARE(q.valor(2).inteiro(), 2);
                QVERIFY2(!emitidas.contains(numero), qPrintable(QStringLiteral("número usado duas vezes: ") + numero));
                emitidas.insert(numero);
                QVERIFY(a.emissao.NotaCompleta(numero, q.valor(1).texto()));
                QVERIFY2(reimpressao.ItensIntegros(numero, q.valor(1).texto()),
                         qPrintable(QStringLiteral("nota violada: ") + numero));
                QVERIFY(a.nf.CarregaNotaHash(numero, q.valor(1).texto()));
                QVERIFY2(TURXUtils::ValidaURXCRC(linhaURXCRC(a.nf.cdsNotaFiscalHASH)),
                         qPrintable(QStringLiteral("cabeçalho violado: ") + numero));
            }
        }
        for (const QString &n : relatadas)
            QVERIFY2(emitidas.contains(n), qPrintable(QStringLiteral("nota relatada e perdida: ") + n));
        const qint64 abertas = a.conta("SEQUENCIA_NUMERICA", QStringLiteral("COD_STATUS < -1"));
        qInfo("%d mortes: %lld notas emitidas, %lld reservas abertas (primeira nota em %lld ms)", kMortes,
              qint64(emitidas.size()), abertas, primeira);
        QVERIFY(!emitidas.isEmpty());

        // The start's repair, alone on the base: claims left open go back.
        a.d.reset();
        QVERIFY(a.nf.CorrigeNotasIncompletas());
        a.d.emplace(a.p);
        QCOMPARE(a.conta("NOTA_FISCAL"), qint64(emitidas.size()));
        auto t = a.d->conexao().iniciaTransacao();
        db::Consulta q(*t, "SELECT NUMERO_NOTA, SERIE_NOTA, COD_STATUS FROM SEQUENCIA_NUMERICA WHERE COD_EMITENTE = :E");
        q.define("E", a.emi);
        q.executa();
        int linhas = 0;
        while (q.proxima()) {
            ++linhas;
            const QString numero = q.valor(0).texto();
            QCOMPARE(q.valor(2).inteiro(), emitidas.contains(numero) ? 2 : 1);
            QVERIFY2(a.seq.VerificaURXCRCSequencia(numero, q.valor(1).texto()), qPrintable(numero));
        }
        QCOMPARE(linhas, 400);
    }

    // Gates that stop before anything is claimed or stored.
    void interrompe()
    {
        AmbienteEmissao a;
        a.numerosLivres(1, 2);
        JanelaTeste j(a);
        j.novaNota(1);
        TFluxoEmissaoNota f(j);
        f.DefineVersaoMaisNova([] { return false; });

        j.est.ItensConfirmados = false;
        QCOMPARE(f.Emite(), R::Interrompida);
        QVERIFY(a.mostrou(TFluxoEmissaoNota::kPendenciasItens));
        j.est.ItensConfirmados = true;

        // An item still being edited is confirmed; the next press issues.
        a.cdsItens().primeiro();
        a.cdsItens().edita();
        QCOMPARE(f.Emite(), R::Interrompida);
        QCOMPARE(j.itensConfirmados, 1);

        // Inconsistencies: the memo, no box, nothing claimed.
        a.cds().defineValor("DATA_SAIDA_ENTRADA", hoje().addDays(-1));
        a.roteiro.limpa();
        QCOMPARE(f.Emite(), R::Interrompida);
        QCOMPARE(j.inconsistencias.size(), 2);
        QVERIFY(a.roteiro.mostradas().isEmpty());
        a.cds().defineValor("DATA_SAIDA_ENTRADA", hoje());

        // A missing party: its page and message.
        j.est.ObjDestinatario = std::make_unique<TRemetDestinTransp>();
        QCOMPARE(f.Emite(), R::Interrompida);
        QCOMPARE(j.faltante, TEmissaoNotaRN::kFaltaDestinatario);
        QVERIFY(a.mostrou(QStringLiteral("A escolha de um DESTINATÁRIO é obrigatória.")));
        QCOMPARE(a.conta("SEQUENCIA_NUMERICA", QStringLiteral("COD_STATUS = 1")), 2);
        QCOMPARE(j.gravacoes, 0);
        a.cds().cancela();
        a.cdsItens().cancelaAtualizacoes();
    }

    // The note dataset out of edit: pending changes dropped, exit 99.
    void guardaEncerraComCodigo99()
    {
        AmbienteEmissao a;
        JanelaTeste j(a);
        j.novaNota(1);
        a.cds().cancela();
        TFluxoEmissaoNota f(j);
        int codigo = -1;
        f.DefineEncerramento([&codigo](int c) { codigo = c; });
        QCOMPARE(f.Emite(), R::Encerrada);
        QCOMPARE(codigo, 99);
        QVERIFY(a.mostrou(QStringLiteral("Falha ao emitir nota, visando segurança dos dados, o aplicativo será finalizado.")));
        QVERIFY(a.log().contains(QStringLiteral("Falha ao emitir nota. cdsNotaFiscal está em estado: Navegacao e o "
                                                "cdsItens_Nota em estado: Navegacao")));
        QCOMPARE(a.cdsItens().quantidade(), 0);
        QCOMPARE(a.conta("NOTA_FISCAL"), 0);
    }

    // ---------------------------------------------------------------- additional data

    void avisoTransportador_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        const QString aviso = TFluxoEmissaoNota::kAvisoTransportador;
        QTest::newRow("exclamação") << "Frágil!" << aviso + "Frágil";
        QTest::newRow("letra") << "Frágil" << aviso + "Frágil.";
        QTest::newRow("ponto final") << "Frágil." << aviso + "Frágil";
        QTest::newRow("vazio") << "" << aviso;
        QTest::newRow("brancos") << "  Frágil;  " << aviso + "Frágil";
        QTest::newRow("já tem o aviso") << aviso.trimmed() + " Frágil" << aviso.trimmed() + " Frágil.";
    }
    void avisoTransportador()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(TFluxoEmissaoNota::ComAvisoTransportador(texto), esperado);
    }

    // A second attempt replaces what the first one added: the same text
    // again, whatever the values, and the notice once.
    void dadosAdicionaisSubstituidos()
    {
        const QString bloco = QStringLiteral(" Valor do Frete: R$: 1.500,00 |  Valor a Recolher: R$: 12,35 | ");
        for (bool aviso : {false, true}) {
            const QString primeira = TFluxoEmissaoNota::DadosAdicionaisEmissao(QStringLiteral("Entrega rápida"), bloco, aviso);
            QCOMPARE(TFluxoEmissaoNota::DadosAdicionaisEmissao(primeira, bloco, aviso), primeira);
            QCOMPARE(primeira.count(QStringLiteral("Valor do Frete")), 1);
            QCOMPARE(primeira.count(QStringLiteral("O requerente")), aviso ? 1 : 0);
            QCOMPARE(TFluxoEmissaoNota::SemAcrescimosEmissao(primeira), QStringLiteral("Entrega rápida"));
        }
        // New values replace the old ones.
        const QString primeira = TFluxoEmissaoNota::DadosAdicionaisEmissao(QStringLiteral("X"), bloco, false);
        const QString outro = QStringLiteral(" Valor do Frete: R$: 2,00 | ");
        QCOMPARE(TFluxoEmissaoNota::DadosAdicionaisEmissao(primeira, outro, false), QStringLiteral("X") + outro);
    }

    // A text that would not fit its column with the values and the notice
    // stops the issue before a number is claimed; the text is kept.
    void dadosAdicionaisCabemNaColuna()
    {
        AmbienteEmissao a;
        a.numerosLivres(1, 2);
        JanelaTeste j(a);
        j.novaNota(1);
        const QString longo(500, u'x');
        a.cds().defineValor("DADOS_ADICS_COMPLEM", longo);
        a.cds().defineValor("TRANSP_TIPO", QStringLiteral("DE TERCEIROS"));
        a.cds().defineValor("TRANSP_JA_CONTRATADO", QStringLiteral("NÃO"));
        for (const char *c : {"VLR_ICMS_OPER_PREST", "VLR_CERTIF_CREDTO_PR", "VLR_CRED_PRES_PROD", "VLR_ICMS_RECOLHER"})
            a.cds().defineValor(QLatin1String(c), db::Decimal{123456789, 4});
        TFluxoEmissaoNota f(j);
        f.DefineVersaoMaisNova([] { return false; });
        QCOMPARE(f.Emite(), R::Interrompida);
        QCOMPARE(a.cds().valor("DADOS_ADICS_COMPLEM").texto(), longo);
        QCOMPARE(a.conta("SEQUENCIA_NUMERICA", QStringLiteral("COD_STATUS = 1")), 2);
        QCOMPARE(a.conta("NOTA_FISCAL"), 0);
        a.cds().cancela();
        a.cdsItens().cancelaAtualizacoes();
    }

    void dae_data()
    {
        QTest::addColumn<qint64>("frete");
        QTest::addColumn<qint64>("recolher");
        QTest::addColumn<bool>("gera");
        QTest::newRow("zero") << qint64(0) << qint64(0) << false;
        QTest::newRow("0,0049 arredonda a 0,00") << qint64(49) << qint64(0) << false;
        QTest::newRow("0,005 arredonda a 0,01") << qint64(25) << qint64(25) << true;
        QTest::newRow("só o frete") << qint64(10000) << qint64(0) << true;
    }
    void dae()
    {
        QFETCH(qint64, frete);
        QFETCH(qint64, recolher);
        QFETCH(bool, gera);
        QCOMPARE(TFluxoEmissaoNota::GeraDAE(Money::deEscalado(frete), Money::deEscalado(recolher)), gera);
    }
};

QTEST_MAIN(TestFluxoEmissao)
#include "test_fluxo_emissao.moc"
