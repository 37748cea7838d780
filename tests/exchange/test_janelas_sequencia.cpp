// The receive and cancel windows against the fake sequence service on a real
// database: a full reception with an ex-officio cancellation, every way a
// reception can fail (nothing may change), the cancellation of free numbers
// only, the choice of the oldest batch, the password rules and the intranet
// switch. Both windows are rendered to PNG (into $VEK_FOTOS when set).
#include "AmbienteTroca.h"
#include "exchange/ui/VEKCancelaSequencia.h"
#include "exchange/ui/VEKSolicitaSequencia.h"
#include "platform/dialogs/MensagemStatus.h"
#include <QTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslKey>
#include <QTest>

using namespace testes;
using namespace Qt::StringLiterals;
using vek::troca::Desfecho;
using Modo = ServicoSequenciaFalso::Modo;
namespace dlg = vek::dialogs;

namespace {

// It has exactly eight characters, the maximum that edtSenha accepts; a longer one would be cut by
// setText and would no longer match what the tests look for. It also has no character that XML
// must escape, so it appears in the request as typed.
const QString kSenha = QStringLiteral("Sgr3do#1");

// Scripted dialogs that also run a check at the moment a message shows.
class DialogosEspia : public dlg::DialogosRoteirizados {
public:
    // Optional hook, called before the scripted answer is given. The window's operation is still
    // waiting on the dialog then, so the hook sees the state at that very moment.
    std::function<void(const dlg::Mensagem &)> aoMostrar;
    dlg::Botao mostra(const dlg::Mensagem &m) override
    {
        // Calling an empty std::function throws, so tests that set no hook depend on this check.
        if (aoMostrar)
            aoMostrar(m);
        return DialogosRoteirizados::mostra(m);
    }
    // Returns the texts in the order they were shown. Tests rely on that order: first() is the
    // opening question or notice, last() the outcome.
    QStringList textos() const
    {
        QStringList r;
        for (const auto &m : mostradas())
            r << m.texto;
        return r;
    }
};

// Takes the path of a user: show, type, click. mouseClick delivers its events directly, so the
// click handler, with its dialogs and service calls, has finished when this returns and tests can
// read the outcome at once.
void confirma(TfrmJanelaSequencia &w, const QString &senha)
{
    w.show();
    w.edtSenha->setText(senha);
    QTest::mouseClick(w.btnEfetuaLogin, Qt::LeftButton);
}

// Lists the operations in calling order, taken from chamadas(). This is narrower than pedidos(),
// which also holds requests that are not sequence operations, so tests that demand complete
// silence look at pedidos() instead.
QStringList operacoes(const ServicoSequenciaFalso &s)
{
    QStringList r;
    for (const auto &p : s.chamadas())
        r << p.operacao;
    return r;
}

} // namespace

// Tests use the windows through their public widgets and judge them by messages, requests and
// database rows. The DialogosEspia is never passed to a window: constructing it is enough for the
// messages to reach it, so it has to exist before the click.
class TestJanelasSequencia : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    void recebeInstalaECancelaNotaExistente()
    {
        AmbienteTroca a;
        // Number 50 is in use and has an invoice, which the installation answer from the file will
        // cancel. Without it the ex-officio cancellation would have nothing to change.
        a.numeros(a.emi, 50, 50, 2);
        a.d->nota({.codEmitente = a.emi, .numero = QStringLiteral("000000050")});
        a.servico.respostaArquivo(kOpInstala, arquivoTroca(QStringLiteral("respostas/instalacao.xml")));
        DialogosEspia espia;
        // The value -1 means that the final message never appeared, so a missing message cannot be
        // mistaken for a count of zero.
        qint64 gravadosAoAvisar = -1;
        qint64 statusNotaAoAvisar = -1;
        espia.aoMostrar = [&](const dlg::Mensagem &m) {
            // Read through another attachment: only committed rows show.
            if (m.texto.startsWith(QStringLiteral("Base de dados ATUALIZADA"))) {
                gravadosAoAvisar = a.conta(QStringLiteral("SEQUENCIA_NUMERICA_GUID = '9001'"));
                statusNotaAoAvisar = a.statusNota(QStringLiteral("000000050"));
            }
        };
        TfrmSolicitaSequencia w;
        w.DefineDependencias(a.dependencias());
        confirma(w, kSenha);

        QCOMPARE(w.UltimoDesfecho(), Desfecho::Concluido);
        QCOMPARE(espia.textos().first(), vek::troca::textos::confirmaRecebimento());
        QCOMPARE(espia.textos().last(), QStringLiteral("Base de dados ATUALIZADA.\n\r\n\rO sistema será FINALIZADO "
                                                       "para utilização das novas sequências."));
        // Five numbers and the cancelled invoice were already committed when the message told the
        // user that the system would close. Had the commit come after it, this second attachment
        // would have seen neither.
        QCOMPARE(gravadosAoAvisar, 5);
        QCOMPARE(statusNotaAoAvisar, 9);
        QCOMPARE(a.encerramentos, 1);
        QVERIFY(!w.isVisible());
        QVERIFY(!a.dm.TransacaoAtiva());
        // The received numbers survive the invoice's cancellation inside
        // the same unit.
        QCOMPARE(a.d->coluna(QStringLiteral("SELECT NUMERO_NOTA || '|' || COD_STATUS FROM SEQUENCIA_NUMERICA "
                                            "WHERE SEQUENCIA_NUMERICA_GUID = '9001' ORDER BY 1")),
                 (QStringList{"000000101|1", "000000102|1", "000000103|1", "000000104|1", "000000105|1"}));
        QVERIFY(a.seq.VerificaURXCRCSequencia(QStringLiteral("000000103"), QStringLiteral("1")));
        // The cancellation changes the invoice to status 9, but its number keeps status 2, as a
        // number in use.
        QCOMPARE(a.statusNumero(50), 2);
        QCOMPARE(a.d->valor(QStringLiteral("SELECT DESC_EMITENTE || '|' || ATUALIZADO_ONLINE || '|' || "
                                           "DESC_RESPONSAVEL FROM EMITENTE WHERE COD_EMITENTE = :E"),
                            {{"E", a.emi}})
                     .texto(),
                 QStringLiteral("EMITENTE ATUALIZADO PELO SERVIÇO LTDA|0|MARIA DA SILVA"));
        // What went out: the typed password, the batch and the machine.
        QCOMPARE(operacoes(a.servico), (QStringList{kOpLista, kOpInstala}));
        // The first request carries the typed password and the second the key found in the list
        // answer, which ties the installation to the batch just received.
        QVERIFY(a.servico.chamadas()[0].corpo.contains("<senha>Sgr3do#1</senha>"));
        QVERIFY(a.servico.chamadas()[1].corpo.contains("<idSequencia>9001</idSequencia>"
                                                       "<hashMaquina>1A2B3C4D</hashMaquina>"));
        // The password has to travel in the request, so this check makes sure that the logging of
        // the exchange does not write it down too.
        QVERIFY(!a.log().contains(kSenha));
    }

    // The department has installed the batch: an entry of its cancellations
    // that cannot be read costs nothing but that entry, which the user is
    // told about.
    void recebeComCancelamentoIlegivel_data()
    {
        // The second column is the part of the warning that names the entry. The first row lacks
        // the number and must show it as (ausente); the second has a date written with dashes,
        // which must be quoted as received.
        QTest::addColumn<QString>("nota");
        QTest::addColumn<QString>("explica");
        QTest::newRow("sem número") << u"<dt_cancelamento>01/09/2023</dt_cancelamento><nr_vek_serie>1</nr_vek_serie>"_s
                                    << u"Nota (ausente), série \"1\", cancelada em \"01/09/2023\": "_s;
        QTest::newRow("data ilegível")
            << u"<dt_cancelamento>01-09-2023</dt_cancelamento><nr_vek_serie>1</nr_vek_serie><nr_vek>50</nr_vek>"_s
            << u"cancelada em \"01-09-2023\": \"01-09-2023\" não é uma data e hora válida"_s;
    }
    void recebeComCancelamentoIlegivel()
    {
        QFETCH(QString, nota);
        QFETCH(QString, explica);
        AmbienteTroca a;
        a.numeros(a.emi, 50, 50, 2);
        a.d->nota({.codEmitente = a.emi, .numero = QStringLiteral("000000050")});
        // Only the installation answer is replaced. The list answer remains the fake's own, with
        // the five numbers of batch 9001.
        a.servico.resposta(kOpInstala, u"<dronval><resultado>SUCESSO</resultado><notasCanceladas><nota>"_s + nota
                                           + u"</nota></notasCanceladas></dronval>"_s);
        DialogosEspia espia;
        TfrmSolicitaSequencia w;
        w.DefineDependencias(a.dependencias());
        confirma(w, kSenha);

        QCOMPARE(w.UltimoDesfecho(), Desfecho::Concluido);
        // All five numbers are stored and free, so the unreadable entry did not undo the
        // reception.
        QCOMPARE(a.conta(QStringLiteral("SEQUENCIA_NUMERICA_GUID = '9001' AND COD_STATUS = 1")), 5);
        const QStringList textos = espia.textos();
        // The order is the question, the warning about the entry and the final notice. The warning
        // has to come before the last one, which announces that the system will close.
        QCOMPARE(textos.size(), 3);
        QVERIFY2(textos[1].startsWith(QStringLiteral("As sequências foram recebidas e instaladas, mas os "
                                                     "cancelamentos feitos pela URX/QK abaixo não puderam ser "
                                                     "aplicados")),
                 qPrintable(textos[1]));
        QVERIFY2(textos[1].contains(explica), qPrintable(textos[1]));
        // The detail may come from a conversion error whose own text is in English; that text must
        // not reach the user.
        QVERIFY2(!textos[1].contains(u"is not a valid"_s), qPrintable(textos[1]));
        // It is a warning and not an error because the reception itself succeeded, in agreement
        // with the outcome Concluido.
        QCOMPARE(espia.mostradas()[1].tipo, dlg::Tipo::Aviso);
        QVERIFY(textos[2].startsWith(QStringLiteral("Base de dados ATUALIZADA.")));
        QCOMPARE(a.encerramentos, 1);
        QVERIFY(a.log().contains(QStringLiteral("{F9A737A6-C9F2-48DC-99B2-5C7350EB872F}")));
    }

    void recebimentoSemEfeito_data()
    {
        // This column usually names the operation to disturb, but three values are switches read
        // by the test: empty refuses connections, "limite" lowers the batch limit and "instalado"
        // stores the batch beforehand.
        QTest::addColumn<QString>("operacao");
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<QString>("mensagem"); // the start of the last message
        QTest::addColumn<QString>("detalhe");  // found in it too
        QTest::addColumn<int>("desfecho");
        const QString erro = QStringLiteral("Erro ao receber sequências numéricas.\n\r\n\r");
        const QString recusa = QString::fromUtf8(leArquivoTroca(QStringLiteral("respostas/recusa.xml")));
        const QString falha = vek::troca::textos::falhaReceberDados();
        // The same refusal gives different results by step. At the list step the user reads the
        // service's own message and the outcome is Recusado; at the installation step a general
        // text is shown and the outcome is Falhou.
        QTest::newRow("lista recusada") << kOpLista << int(Modo::Responde) << recusa
                                        << erro + "Senha inválida para o login informado." << "" << int(Desfecho::Recusado);
        QTest::newRow("instalação recusada") << kOpInstala << int(Modo::Responde) << recusa
                                             << vek::troca::textos::falhaAtualizarDados() << "" << int(Desfecho::Falhou);
        // The text sought here is the one the test hands to the fake together with the failure
        // mode, so it proves that the message of a SOAP fault reaches the user.
        QTest::newRow("falha SOAP") << kOpLista << int(Modo::Falha) << "" << falha << "Login bloqueado."
                                    << int(Desfecho::Falhou);
        QTest::newRow("lista não é XML") << kOpLista << int(Modo::Responde) << "<html>manutenção</html>"
                                         << erro + "A resposta do serviço não traz o elemento \"dronval\"." << ""
                                         << int(Desfecho::Falhou);
        QTest::newRow("instalação não é XML") << kOpInstala << int(Modo::Responde) << "Serviço indisponível"
                                              << erro + "A resposta do serviço não é um XML válido" << ""
                                              << int(Desfecho::Falhou);
        // A stalled service never answers, so these two rows end through the time limit. One
        // stalls before anything is received, the other after the list has arrived.
        QTest::newRow("lista parada") << kOpLista << int(Modo::Trava) << "" << falha << "não respondeu"
                                      << int(Desfecho::Falhou);
        QTest::newRow("instalação parada") << kOpInstala << int(Modo::Trava) << "" << falha << "não respondeu"
                                           << int(Desfecho::Falhou);
        QTest::newRow("conexão derrubada") << kOpLista << int(Modo::Derruba) << "" << falha << "Falha de comunicação"
                                           << int(Desfecho::Falhou);
        QTest::newRow("serviço inalcançável") << "" << int(Modo::Responde) << "" << falha << "Falha de comunicação"
                                              << int(Desfecho::Falhou);
        // The fake's usual batch runs from 101 to 105, which is 105 - 101 + 1 = 5 numbers against
        // a limit lowered to 3.
        QTest::newRow("lote acima do limite") << "limite" << int(Modo::Responde) << ""
                                              << erro + "A faixa de números 101 a 105 tem 5 números; o limite é 3."
                                              << "" << int(Desfecho::Recusado);
        // What the engine or the reading refuses is said in Portuguese.
        const QString lista = QString::fromUtf8(leArquivoTroca(QStringLiteral("respostas/lista.xml")));
        // The test stores numbers 101 to 105 of batch 9001 beforehand, so the ordinary list answer
        // collides with rows that already exist.
        QTest::newRow("lote já instalado") << "instalado" << int(Modo::Responde) << ""
                                           << erro + "Estes dados já estão gravados na base de dados" << ""
                                           << int(Desfecho::Recusado);
        // The replacement has 23 characters, too long for the column. replace() changes the string
        // it is called on, so each row edits its own copy and the next one starts again from the
        // unchanged answer.
        QTest::newRow("série maior que a coluna")
            << kOpLista << int(Modo::Responde)
            << QString(lista).replace(u"<nr_vek_serie>1<"_s, u"<nr_vek_serie>SERIE-COM-MAIS-DE-VINTE<"_s)
            << erro + "Um dos valores é mais longo do que o campo que o guarda" << "" << int(Desfecho::Recusado);
        // The text has the right form, but February has no day 31, so only a check of the calendar
        // can refuse it.
        QTest::newRow("data que não existe")
            << kOpLista << int(Modo::Responde)
            << QString(lista).replace(u"04/09/2023"_s, u"31/02/2023"_s)
            << erro + "\"31/02/2023\" não é uma data válida" << "" << int(Desfecho::Recusado);
    }
    void recebimentoSemEfeito()
    {
        QFETCH(QString, operacao);
        QFETCH(int, modo);
        QFETCH(QString, resposta);
        QFETCH(QString, mensagem);
        QFETCH(QString, detalhe);
        QFETCH(int, desfecho);
        AmbienteTroca a;
        // Free numbers, a used one and an invoice are stored first, so that the snapshot has
        // existing data to protect and is not just a comparison of empty tables.
        a.numeros(a.emi, 1, 3);
        a.numeros(a.emi, 50, 50, 2);
        a.d->nota({.codEmitente = a.emi, .numero = QStringLiteral("000000050")});
        // The installation is set to succeed by default. Rows that disturb the list step therefore
        // cannot owe their failure to it, and rows about the installation override it below.
        a.servico.respostaArquivo(kOpInstala, arquivoTroca(QStringLiteral("respostas/instalacao.xml")));
        // Half a second keeps the stalled rows short; each of them waits for the whole limit.
        a.config.tempoLimiteMs = 500;
        // The switches have to be tested before the mode, because their rows also carry
        // Modo::Responde and would otherwise be taken as operation names with an empty answer.
        if (operacao.isEmpty())
            a.servico.recusaConexoes();
        else if (operacao == u"limite")
            a.config.limiteNumerosLote = 3;
        else if (operacao == u"instalado")
            a.numeros(a.emi, 101, 105, 1, QStringLiteral("1"), QStringLiteral("9001"));
        else if (modo == int(Modo::Responde))
            a.servico.resposta(operacao, resposta);
        else
            a.servico.modo(operacao, Modo(modo), QStringLiteral("Login bloqueado."));
        // This must follow the setup above: the "instalado" row adds its own numbers there, and an
        // earlier snapshot would report them as a change.
        const QStringList antes = a.retrato();
        DialogosEspia espia;
        TfrmSolicitaSequencia w;
        w.DefineDependencias(a.dependencias());
        confirma(w, kSenha);

        QCOMPARE(int(w.UltimoDesfecho()), desfecho);
        const QString ultima = espia.textos().last();
        QVERIFY2(ultima.startsWith(mensagem), qPrintable(ultima));
        // Rows without a detail pass an empty text, which every string contains, so for them this
        // check holds by itself.
        QVERIFY2(ultima.contains(detalhe), qPrintable(ultima));
        for (const char *ingles : {"violation", "truncation", "is not a valid"})
            QVERIFY2(!ultima.contains(QLatin1String(ingles)), qPrintable(ultima));
        QCOMPARE(espia.mostradas().last().tipo, dlg::Tipo::Erro);
        // In the installation rows the list had already been received, so equality here shows that
        // nothing from it remains after the later failure.
        QCOMPARE(a.retrato(), antes);
        QCOMPARE(a.encerramentos, 0);
        QVERIFY(!a.dm.TransacaoAtiva());
        QVERIFY(!w.isVisible());
        // The window is hidden but not destroyed, and its button must be enabled again, so that
        // showing the same window later allows another attempt.
        QVERIFY(w.btnEfetuaLogin->isEnabled());
        QVERIFY(!a.log().contains(kSenha));
    }

    void janelaNaoCongelaDuranteAChamada()
    {
        AmbienteTroca a;
        // The limit of 800 ms leaves ample room around the 300 ms timer below, so the look at the
        // window falls inside the wait.
        a.config.tempoLimiteMs = 800;
        a.servico.modo(kOpLista, Modo::Trava);
        DialogosEspia espia;
        TfrmSolicitaSequencia w;
        w.DefineDependencias(a.dependencias());
        // Runs while the list call waits on the stalled service.
        bool visto = false, botoesDesligados = false, popup = false;
        QString status;
        // The timer can fire only if events are processed while the call waits. If the call
        // blocked the window, confirma() would return with visto still false.
        QTimer::singleShot(300, &w, [&] {
            visto = true;
            // Both buttons must be off during the call, or a click processed in the meantime could
            // start a second operation or leave in the middle of this one.
            botoesDesligados = !w.btnEfetuaLogin->isEnabled() && !w.btnSair->isEnabled();
            popup = TfrmURXMensagem::instancia() && TfrmURXMensagem::instancia()->isVisible();
            status = w.lbl1->text();
        });
        confirma(w, kSenha);
        // This is checked first because the other values are set only when the timer ran; without
        // it, a failure below could be blamed on the buttons or the popup.
        QVERIFY(visto);
        QVERIFY(botoesDesligados);
        QVERIFY(popup);
        QCOMPARE(status, QStringLiteral("Baixando arquivo de sequência numérica. Por favor aguarde."));
        QCOMPARE(w.UltimoDesfecho(), Desfecho::Falhou);
        // The popup must be gone, not just hidden, once the call has failed, and the password
        // field is emptied as well.
        QVERIFY(!TfrmURXMensagem::instancia());
        QVERIFY(w.edtSenha->text().isEmpty());
    }

    void senhaVaziaOuDesistenciaNaoChamamNada()
    {
        AmbienteTroca a;
        a.numeros(a.emi, 1, 3);
        DialogosEspia espia;
        TfrmSolicitaSequencia recebe;
        recebe.DefineDependencias(a.dependencias());
        TfrmCancelaSequencia cancela;
        cancela.DefineDependencias(a.dependencias());
        // Both pointers are cast to the common base because the elements of a braced list must
        // have one type. The password rule is thereby checked alike on both windows.
        for (TfrmJanelaSequencia *w : {static_cast<TfrmJanelaSequencia *>(&recebe),
                                       static_cast<TfrmJanelaSequencia *>(&cancela)}) {
            // The spy serves both windows, so its record is emptied for each turn; otherwise the
            // exact comparison below would include the messages of the first one.
            espia.limpa();
            confirma(*w, QString());
            QCOMPARE(espia.textos(), QStringList{vek::troca::textos::senhaObrigatoria()});
            QCOMPARE(espia.mostradas().first().tipo, dlg::Tipo::Aviso);
            QVERIFY(w->isVisible());
            QVERIFY(!w->FechamentoPermitido());
            w->close(); // no border icon, but a close request must not get through either
            QVERIFY(w->isVisible());
        }
        // "No" to the receive question: nothing happens, the window stays.
        espia.limpa();
        espia.responde(dlg::Nao);
        confirma(recebe, kSenha);
        QCOMPARE(espia.textos(), QStringList{vek::troca::textos::confirmaRecebimento()});
        QVERIFY(recebe.isVisible());
        // pedidos() is used here because it covers every kind of request, so declining the
        // question must not even lead to an attempt to reach the service.
        QVERIFY(a.servico.pedidos().isEmpty());
        // The exit button is the way out that works: the same window refused close() above, but
        // this click must hide it.
        QTest::mouseClick(recebe.btnSair, Qt::LeftButton);
        QVERIFY(!recebe.isVisible());
    }

    void cancelaSoNumerosLivres()
    {
        AmbienteTroca a;
        a.numeros(a.emi, 1, 10);
        // Using number 2 breaks the free numbers 1 to 10 into two runs, 1 to 1 and 3 to 10, so a
        // single request for the whole batch would be wrong.
        a.d->executa(QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 2 WHERE NUMERO_NOTA = '000000002'"));
        a.d->nota({.codEmitente = a.emi, .numero = QStringLiteral("000000002")});
        DialogosEspia espia;
        TfrmCancelaSequencia w;
        w.DefineDependencias(a.dependencias());
        confirma(w, kSenha);

        QCOMPARE(w.UltimoDesfecho(), Desfecho::Concluido);
        QCOMPARE(espia.textos(), (QStringList{QStringLiteral("Este processo será IRREVERSÍVEL. Deseja confirmar o "
                                                             "cancelamento?"),
                                              QStringLiteral("Sequencias canceladas com sucesso.")}));
        QCOMPARE(espia.mostradas().last().tipo, dlg::Tipo::Confirmacao);
        // One request per run of free numbers: the used number 2 is never
        // part of a cancelled range.
        const auto chamadas = a.servico.chamadas();
        QCOMPARE(chamadas.size(), 2);
        // A run may consist of one number, in which case start and end are equal. The key 1001 is
        // the one numeros() gives when the test names no batch.
        QVERIFY(chamadas[0].corpo.contains("<inicioSequencia>1</inicioSequencia><fimSequencia>1</fimSequencia>"
                                           "<identificadorSequenciaNumerica>1001</identificadorSequenciaNumerica>"));
        QVERIFY(chamadas[1].corpo.contains("<inicioSequencia>3</inicioSequencia><fimSequencia>10</fimSequencia>"));
        // The numbers are padded with zeros, so text order is numeric order. Nine numbers become
        // 3, and only the second keeps its 2.
        QCOMPARE(a.d->coluna(QStringLiteral("SELECT COD_STATUS FROM SEQUENCIA_NUMERICA ORDER BY NUMERO_NOTA")),
                 (QStringList{"3", "2", "3", "3", "3", "3", "3", "3", "3", "3"}));
        QCOMPARE(a.statusNota(QStringLiteral("000000002")), 2);
        QVERIFY(!w.isVisible());
        QVERIFY(!a.log().contains(kSenha));
    }

    // A batch key stored as received (blanks, leading zeros) is the same
    // batch: its numbers are sent and cancelled, never a bare success.
    void cancelaLoteComChaveGravadaComoRecebida_data()
    {
        QTest::addColumn<QString>("chave");
        QTest::newRow("espaços") << QStringLiteral(" 9001 ");
        QTest::newRow("zero à esquerda") << QStringLiteral("09001");
    }
    void cancelaLoteComChaveGravadaComoRecebida()
    {
        QFETCH(QString, chave);
        AmbienteTroca a;
        // The key goes straight into the table in its raw form, without passing through the
        // import, which would have normalised it.
        a.numeros(a.emi, 1, 4, 1, "1", chave);
        DialogosEspia espia;
        TfrmCancelaSequencia w;
        w.DefineDependencias(a.dependencias());
        confirma(w, kSenha);

        QCOMPARE(w.UltimoDesfecho(), Desfecho::Concluido);
        QCOMPARE(espia.textos().last(), QStringLiteral("Sequencias canceladas com sucesso."));
        QCOMPARE(a.servico.chamadas().size(), 1);
        // The request must carry the plain 9001 whatever the stored form, and the four consecutive
        // numbers make one run.
        QVERIFY(a.servico.chamadas()[0].corpo.contains(
            "<inicioSequencia>1</inicioSequencia><fimSequencia>4</fimSequencia>"
            "<identificadorSequenciaNumerica>9001</identificadorSequenciaNumerica>"));
        // The rows are counted by status and not by key, since their key is still in the raw form.
        // An update that compared the stored text with "9001" would match none of them and leave
        // all four at status 1.
        QCOMPARE(a.conta(QStringLiteral("COD_STATUS = 3")), 4);
        QCOMPARE(a.conta(QStringLiteral("COD_STATUS = 1")), 0);
    }

    void loteMaisAntigo_data()
    {
        QTest::addColumn<QDate>("data9");
        QTest::addColumn<QDate>("data10");
        QTest::addColumn<QString>("esperado");
        // With equal dates the key decides, and it has to be compared as a number: as text, "10"
        // would sort before "9" and the wrong batch would be cancelled.
        QTest::newRow("mesma data: 9 antes de 10") << QDate(2023, 5, 1) << QDate(2023, 5, 1) << "9";
        // The date weighs more than the key: batch 10 was requested a day earlier, so it goes
        // first although its number is higher.
        QTest::newRow("10 pedido antes") << QDate(2023, 5, 2) << QDate(2023, 5, 1) << "10";
    }
    void loteMaisAntigo()
    {
        QFETCH(QDate, data9);
        QFETCH(QDate, data10);
        QFETCH(QString, esperado);
        AmbienteTroca a;
        a.numeros(a.emi, 1, 5, 1, "1", "9", data9);
        a.numeros(a.emi, 11, 15, 1, "1", "10", data10);
        DialogosEspia espia;
        TfrmCancelaSequencia w;
        w.DefineDependencias(a.dependencias());
        confirma(w, kSenha);

        QCOMPARE(w.UltimoDesfecho(), Desfecho::Concluido);
        QCOMPARE(espia.textos().first(), QStringLiteral("Existe mais de um lote de sequências disponíveis para "
                                                        "cancelamento. O sistema irá cancelar apenas o MAIS ANTIGO."));
        QCOMPARE(espia.textos().last(), QStringLiteral("Sequências canceladas com sucesso."));
        // Only one batch is sent, and its five consecutive numbers need a single request.
        QCOMPARE(a.servico.chamadas().size(), 1);
        QVERIFY(a.servico.chamadas()[0].corpo.contains(
            QStringLiteral("<identificadorSequenciaNumerica>%1</identificadorSequenciaNumerica>").arg(esperado).toUtf8()));
        QCOMPARE(a.conta(QStringLiteral("COD_STATUS = 3 AND SEQUENCIA_NUMERICA_GUID = '%1'").arg(esperado)), 5);
        // The five numbers of the other batch stay free, whichever of the two was chosen.
        QCOMPARE(a.conta(QStringLiteral("COD_STATUS = 1")), 5);
    }

    void cancelaSemLotesRecusadoOuDesistente()
    {
        AmbienteTroca a;
        DialogosEspia espia;
        {
            // Each case has a window in a scope of its own, so neither its outcome nor its
            // visibility can come from an earlier case.
            TfrmCancelaSequencia w;
            w.DefineDependencias(a.dependencias());
            confirma(w, kSenha);
            QCOMPARE(espia.textos(), QStringList{"Não existem sequências disponíveis para cancelamento."});
            // With nothing to cancel, the window must find that out from the database alone,
            // without a single request.
            QVERIFY(a.servico.pedidos().isEmpty());
            QVERIFY(!w.isVisible());
        }
        a.numeros(a.emi, 1, 5, 1, "1", "20");
        a.numeros(a.emi, 6, 9, 1, "1", "21");
        const QStringList antes = a.retrato();
        {
            // Two batches, "no" to the last question: no further message.
            espia.limpa();
            // The answers are used in order: Ok dismisses the notice about several batches, and
            // Nao then declines the irreversible question.
            espia.responde(dlg::Ok);
            espia.responde(dlg::Nao);
            TfrmCancelaSequencia w;
            w.DefineDependencias(a.dependencias());
            confirma(w, kSenha);
            QCOMPARE(espia.textos().size(), 2);
            QVERIFY(!w.isVisible());
        }
        {
            espia.limpa();
            // Here the user goes through with it and the service refuses. Its explanation must be
            // added to the window's own text, and the numbers must stay as they were.
            a.servico.respostaArquivo(kOpCancela, arquivoTroca(QStringLiteral("respostas/recusa.xml")));
            TfrmCancelaSequencia w;
            w.DefineDependencias(a.dependencias());
            confirma(w, kSenha);
            QCOMPARE(w.UltimoDesfecho(), Desfecho::Recusado);
            QCOMPARE(espia.textos().last(),
                     QStringLiteral("Falha ao cancelar sequências.\n\r\n\rSenha inválida para o login informado."));
        }
        // One comparison covers both the declined and the refused attempt, as the snapshot was
        // taken before either of them.
        QCOMPARE(a.retrato(), antes);
    }

    // The secure address's certificate refused: the user reads that it was
    // the certificate and what to check, the log says why; nothing changes.
    void certificadoRecusado()
    {
        AmbienteTroca a;
        // A second fake service is started with a certificate and key from the test files, so that
        // the secure connection reaches a real listener but its certificate is refused.
        ServicoSequenciaFalso seguro(a.config.namespaceServico,
                                     QSslCertificate(leArquivoTroca(QStringLiteral("tls/servidor.pem"))),
                                     QSslKey(leArquivoTroca(QStringLiteral("tls/servidor.key")), QSsl::Rsa));
        // With the test version and the intranet both off, the window uses the internet host,
        // which is pointed at the secure fake just below.
        a.config.versaoTeste = false;
        a.config.usaIntranet = false;
        a.config.hostInternet = seguro.host();
        const QStringList antes = a.retrato();
        DialogosEspia espia;
        TfrmSolicitaSequencia w;
        w.DefineDependencias(a.dependencias());
        confirma(w, kSenha);
        QCOMPARE(w.UltimoDesfecho(), Desfecho::SemConexao);
        const QString ultima = espia.textos().last();
        QVERIFY2(ultima.contains(u"O certificado HTTPS do servidor da URX/QK (127.0.0.1) foi recusado"_s),
                 qPrintable(ultima));
        QVERIFY2(ultima.contains(u"data e a hora deste computador"_s), qPrintable(ultima));
        QVERIFY2(a.log().contains(u"Certificado HTTPS recusado por 127.0.0.1: "_s), qPrintable(a.log()));
        // The connection has to stop at the certificate, before any operation is sent; otherwise
        // the password would already have left in the request.
        QVERIFY(seguro.chamadas().isEmpty());
        QCOMPARE(a.retrato(), antes);
    }

    void intranet_data()
    {
        QTest::addColumn<bool>("usaIntranet");
        QTest::newRow("ligada") << true;
        QTest::newRow("desligada") << false;
    }
    void intranet()
    {
        QFETCH(bool, usaIntranet);
        AmbienteTroca a;
        a.numeros(a.emi, 1, 5);
        a.config.versaoTeste = false; // the internet host is a closed port
        // This is the only setting that differs between the two rows, so the change from success
        // to SemConexao is due to it alone.
        a.config.usaIntranet = usaIntranet;
        DialogosEspia espia;
        TfrmCancelaSequencia w;
        w.DefineDependencias(a.dependencias());
        confirma(w, kSenha);
        if (usaIntranet) {
            QCOMPARE(w.UltimoDesfecho(), Desfecho::Concluido);
            // The request made first shows up in pedidos() but not among the operations, where the
            // cancellation is the only entry.
            QCOMPARE(a.servico.pedidos().first().operacao, QStringLiteral("ganto"));
            QCOMPARE(operacoes(a.servico), QStringList{kOpCancela});
            QCOMPARE(a.conta(QStringLiteral("COD_STATUS = 3")), 5);
        } else {
            QCOMPARE(w.UltimoDesfecho(), Desfecho::SemConexao);
            QCOMPARE(espia.textos().last(), vek::troca::mensagemFalhaConexao());
            // The fake on the intranet side is running and could have answered, so an empty list
            // proves that with the switch off it is not even tried.
            QVERIFY(a.servico.pedidos().isEmpty());
            QCOMPARE(a.conta(QStringLiteral("COD_STATUS = 1")), 5);
        }
    }

    void desenhaJanelas()
    {
        AmbienteTroca a;
        // Into VEK_FOTOS, as the other window tests of this folder; else
        // next to the test programs.
        const QString pasta =
            qEnvironmentVariable("VEK_FOTOS", qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/../png"));
        // Saving an image does not create missing folders, so the path is made first.
        QDir().mkpath(pasta);
        // The windows get no dependencies here: the test writes the status text and the progress
        // directly and starts no operation.
        TfrmSolicitaSequencia recebe;
        recebe.show();
        recebe.edtSenha->setText(kSenha);
        recebe.texto(QStringLiteral("Baixando arquivo de sequência numérica. Por favor aguarde."));
        recebe.progresso(10);
        QVERIFY(recebe.lbl1->text().size() > 10);
        QCOMPARE(recebe.edtSenha->echoMode(), QLineEdit::Password);
        // The limit of eight is what makes the test password fit without being cut.
        QCOMPARE(recebe.edtSenha->maxLength(), 8);
        QCOMPARE(recebe.windowTitle(), QStringLiteral("..: Solicita Sequência Numérica"));
        // grab() draws the window into an image, and save() takes the format from the .png ending.
        // It returns false when the file cannot be written, which fails the test instead of
        // leaving the picture missing unnoticed.
        QVERIFY(recebe.grab().save(pasta + QStringLiteral("/frmSolicitaSequencia.png")));
        TfrmCancelaSequencia cancela;
        cancela.show();
        cancela.texto(QStringLiteral("VERIFICANDO SEQUÊNCIAS DISPONÍVEIS PARA CANCELAMENTO. POR FAVOR AGUARDE....."));
        cancela.progresso(40);
        QCOMPARE(cancela.windowTitle(), QStringLiteral("..: Cancela Sequência Numérica"));
        // The label is looked up by object name, so renaming it would break this line even if the
        // window looked the same.
        QVERIFY(cancela.findChild<QLabel *>(QStringLiteral("lblSenha")));
        QVERIFY(cancela.grab().save(pasta + QStringLiteral("/frmCancelaSequencia.png")));
        // The exit handlers are called directly, because these windows turn down an ordinary close
        // request.
        recebe.btnSairClick();
        cancela.btnSairClick();
    }
};

// As the class with Q_OBJECT is defined in this .cpp file, the moc source has to be included after
// it.
QTEST_MAIN(TestJanelasSequencia)
#include "test_janelas_sequencia.moc"
