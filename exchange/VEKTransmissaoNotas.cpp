/*
 * Transmits the pending invoices of the current emitter: writes their XML files, runs the external
 * CORVIX transmitter on them, then reads the protocol back from each file and records it in the
 * database. Transmite is the entry point; it checks the configured path and obtains the emitter's
 * lock before EnviaPendentes performs those steps in that order. The protocols exist only in the
 * files, so they have to be read before Transmite removes the temporary folder. Text lines and
 * progress go to optional observers along the way. RegistraArquivo and RegistraProtocolos share
 * the mark m_ultimoGravado.
 */
#include "VEKTransmissaoNotas.h"
#include "Encerramento.h"
#include "VEKGeraXMLNotaFiscal.h"
#include "VEKManipula_XML.h"
#include "VEKdmGeraXMLNotaFiscal.h"
#include "core/ExigeModulo.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKLibDB.h"
#include "core/VEKUtils.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "invoices/VEKdmSequenciaNumerica.h"
#include "log/Log.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/xmlfile/DocumentoXml.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>

using namespace vek;

// ---- the run

TTransmissaoNotas::TTransmissaoNotas(TdmPrincipal *dm, TdmGeraXMLNotaFiscal *gera, TdmNotaFiscal *notas,
                                     TdmSequenciaNumerica *sequencia)
    : m_dm(dm), m_gera(gera), m_notas(notas), m_sequencia(sequencia), m_espera(troca::esperaComEventos)
{
}

TTransmissaoNotas::~TTransmissaoNotas() = default;

QString TTransmissaoNotas::CaminhoTransmissor()
{
    ExisteArquivoIni(TdmPrincipal::CaminhoIni());
    return GetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::CaminhoCORVIX);
}

QString TTransmissaoNotas::MensagemSemCaminho()
{
    return QStringLiteral("O caminho de instalação do transmissor de documentos CORVIX não foi informado!\r\n")
        + QStringLiteral("\r\nCaso o CORVIX não esteja instalado em seu computador, acesse o site da URX (")
        + kEnderecoSiteURX
        + QStringLiteral("), faça o download e instale o programa.\r\n\r\nNo VEKOFFLINE, acesse o menu "
                         "\"Utilitários\", opção \"Configurações Gerais\", aba \"Transmissão de Arquivos\"; informe "
                         "o caminho do arquivo Corvix.exe no campo \"Diretório do CORVIX\" e clique em \"Salvar "
                         "Configurações\".");
}

QString TTransmissaoNotas::MensagemOutraTransmissao()
{
    return QStringLiteral("As notas deste emitente já estão sendo transmitidas em outro terminal.\r\n"
                          "Aguarde o fim daquela transmissão e tente novamente.");
}

QString TTransmissaoNotas::MensagemNaoIniciado(const QString &caminho, const QString &erro)
{
    return QStringLiteral("Não foi possível iniciar o transmissor de documentos CORVIX:\r\n") + caminho
        + QStringLiteral("\r\n") + erro
        + QStringLiteral("\r\n\r\nNenhuma nota foi transmitida. Verifique o campo \"Diretório do CORVIX\" em "
                         "\"Configurações Gerais\".");
}

QString TTransmissaoNotas::LinhaProtocolo(const QString &numero, const QString &protocolo, const QString &dataHora)
{
    return QStringLiteral("NOTA: ") + numero + QStringLiteral(" - PROTOCOLO DE TRANSMISSÃO:. ") + protocolo
        + QStringLiteral(" - DATA HORA:. ") + dataHora + u'.';
}

QString TTransmissaoNotas::LinhaIndisponivel(const QString &numero)
{
    return QStringLiteral("NOTA: ") + numero
        + QStringLiteral(" - PROTOCOLO DE TRANSMISSÃO:. INDISPONÍVEL.(POSSÍVEL FALHA NA TRANSMISSÂO).");
}

QString TTransmissaoNotas::LinhaNaoGerada(const QString &numero, const QString &motivo)
{
    return QStringLiteral("NOTA: ") + numero + QStringLiteral(" - ARQUIVO NÃO GERADO:. ") + motivo +
           QStringLiteral(". A NOTA CONTINUA PENDENTE DE TRANSMISSÃO.");
}

// Lists one invoice and its reason per line. The closing text says that nothing was transmitted,
// so it fits only a run in which no file at all was written.
QString TTransmissaoNotas::MensagemNaoGeradas(const QList<QPair<QString, QString>> &notas)
{
    QStringList linhas;
    for (const auto &[numero, motivo] : notas)
        linhas << QStringLiteral("Nota ") + numero + QStringLiteral(": ") + motivo;
    return QStringLiteral("Existem notas pendentes de transmissão cujos arquivos não puderam ser gerados:\n\r\n\r") +
           linhas.join(QStringLiteral("\n\r")) +
           QStringLiteral("\n\r\n\rNenhuma nota foi transmitida. Solicite suporte repassando esta mensagem.");
}

void TTransmissaoNotas::RemovePastaTemp() { ExcluiDiretorio(PastaTemp()); }

void TTransmissaoNotas::LeNotaArquivo(const QString &arquivo, QString &numero, QString &serie)
{
    const xml::Elemento raiz = xml::leArquivo(arquivo);
    numero = raiz.textoEm(QStringLiteral("dados/vek/vekOrigem"));
    serie = raiz.textoEm(QStringLiteral("dados/vek/numeroSerieVEK"));
}

// Reads what the transmitter put into the header of the file. RegistraArquivo calls it only after
// the file has proved to belong to the expected invoice.
void TTransmissaoNotas::LeProtocoloArquivo(const QString &arquivo, QString &protocolo, QString &dataHora)
{
    const xml::Elemento raiz = xml::leArquivo(arquivo);
    protocolo = raiz.textoEm(QStringLiteral("cabecalho/protocolo/numero"));
    // Dots and hyphens are removed, so 12.345-6 becomes 123456.
    protocolo.remove(u'.');
    protocolo.remove(u'-');
    // The space is added even when date and time are both empty, so only protocolo can tell
    // whether an answer came.
    dataHora = raiz.textoEm(QStringLiteral("cabecalho/protocolo/data")) + u' '
        + raiz.textoEm(QStringLiteral("cabecalho/protocolo/hora"));
}

void TTransmissaoNotas::linha(const QString &texto)
{
    // An observer that is not set is skipped, so a transmission can run without any window
    // attached.
    if (m_obs.linha)
        m_obs.linha(texto);
}

void TTransmissaoNotas::progresso(int maximo, int posicao)
{
    if (m_obs.progresso)
        m_obs.progresso(maximo, posicao);
}

// Returns false, with the reason in erro, only when the program could not be started. True means
// that it ran and ended, whatever its exit code; the outcome of each invoice is read from its file
// afterwards.
bool TTransmissaoNotas::ExecutaTransmissor(const QString &caminho, const QStringList &arquivos, QString &erro)
{
    QProcess p;
    p.setProgram(caminho);
    // Passed as a list, so paths with spaces need no quoting here.
    p.setArguments(arquivos);
    // The transmitter runs from the root folder, so a relative file path would be looked up there
    // and not in this program's folder.
    p.setWorkingDirectory(QDir::rootPath());
    // Its output goes straight to this program's own channels, so there is no pipe to be emptied
    // while it runs.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    // If it tries to read input it gets the end of the file at once instead of waiting for a user.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    // The -1 waits without a limit until the start has succeeded or failed.
    if (!p.waitForStarted(-1)) {
        erro = p.errorString();
        return false;
    }
    // No time limit: the transmitter talks to the department. The window
    // keeps painting meanwhile.
    if (p.state() != QProcess::NotRunning) {
        QEventLoop laco;
        QObject::connect(&p, &QProcess::finished, &laco, &QEventLoop::quit);
        // A process that has already ended will not emit finished again, and the loop would then
        // never quit.
        if (p.state() != QProcess::NotRunning)
            laco.exec();
    }
    return true;
}

QString TTransmissaoNotas::LinhaAlteradaDuranteTransmissao(const QString &numero)
{
    return QStringLiteral("NOTA: ") + numero
        + QStringLiteral(" - ALTERADA EM OUTRO TERMINAL DURANTE A TRANSMISSÃO. PROTOCOLO NÃO REGISTRADO: A NOTA "
                         "SERÁ TRANSMITIDA NOVAMENTE NA PRÓXIMA TRANSMISSÃO.");
}

// Handles one file and returns the new value of m_ultimoGravado: true when the protocol was
// recorded, false when it is missing or something failed, and the previous value when the invoice
// had changed meanwhile. Exceptions derived from std::exception end here, so one bad file does not
// stop the others.
bool TTransmissaoNotas::RegistraArquivo(const QString &arquivo, const QString &numero, const QString &serie,
                                        int statusArquivo, TdmNotaFiscal &notas)
{
    try {
        QString numeroArquivo, serieArquivo, protocolo, dataHora;
        LeNotaArquivo(arquivo, numeroArquivo, serieArquivo);
        // The protocol goes to the invoice the file was written for; a file
        // that names another one records nothing.
        if (numeroArquivo != numero || serieArquivo != serie)
            throw std::runtime_error(QStringLiteral("O arquivo %1 foi gerado para a nota %2 série %3, mas indica a "
                                                    "nota %4 série %5.")
                                         .arg(arquivo, numero, serie, numeroArquivo, serieArquivo)
                                         .toStdString());
        LeProtocoloArquivo(arquivo, protocolo, dataHora);
        // Tested after the punctuation is gone, so a number made only of dots and hyphens also
        // counts as missing.
        if (protocolo.isEmpty()) {
            // Nothing is written to the database on this path.
            linha(LinhaIndisponivel(numero));
            return false;
        }
        // The protocol answers the version the file carried: an invoice
        // cancelled (or otherwise changed) at another terminal while the
        // transmitter ran keeps its new status and stays pending.
        if (notas.GravaProtocoloTransmissao(protocolo, dataHora, numero, serie, statusArquivo)) {
            // Announced only after the database accepted the protocol, so the user never reads a
            // number that was not recorded.
            linha(LinhaProtocolo(numero, protocolo, dataHora));
            return true;
        }
        linha(LinhaAlteradaDuranteTransmissao(numero));
        return m_ultimoGravado; // no change: the mark stays as it was
    } catch (const std::exception &e) {
        // The mismatch thrown above arrives here too. The user sees the same line as for a missing
        // protocol; the actual reason is only in the log.
        log::erro(QStringLiteral("{6A1D4E87-0B3C-4F59-8E2A-C7B19D5F3E60}"),
                  QStringLiteral("Número Nota:. ") + numero + QStringLiteral("\n\r") + QString::fromUtf8(e.what()));
        linha(LinhaIndisponivel(numero));
        return false;
    }
}

void TTransmissaoNotas::RegistraProtocolos(const QStringList &arquivos, const TGeraXMLNotaFiscal &gerador)
{
    // A module given to the constructor takes precedence over the program's global one.
    TdmNotaFiscal &notas = exigeModulo(m_notas ? m_notas : dmNotaFiscal(), "dmNotaFiscal");
    const int maximo = int(arquivos.size());
    // Cleared first, so that a mark left by an earlier run of the same object cannot count in this
    // one.
    m_ultimoGravado = false;
    progresso(maximo, 0);
    for (int i = 0; i < maximo; ++i) {
        // The path is the key that links a file to its invoice and status, so the entries of
        // arquivos must stay exactly as the generator returned them.
        const auto nota = gerador.NotasDosArquivos().value(arquivos.at(i));
        linha(QString());
        // The mark is overwritten for each file, so the test after the loop sees the state left by
        // the last one. Recorded then missing ends false; recorded then changed elsewhere ends
        // true, because the second file keeps the mark.
        m_ultimoGravado = RegistraArquivo(arquivos.at(i), nota.first, nota.second,
                                          gerador.StatusDosArquivos().value(arquivos.at(i)), notas);
        linha(QString());
        linha(QStringLiteral("Processo finalizado com sucesso."));
        progresso(maximo, i + 1);
        // Lets the window show the new lines before the next file is handled. Other event handlers
        // can run at this point too.
        QCoreApplication::processEvents();
    }
    if (m_ultimoGravado)
        exigeModulo(m_sequencia ? m_sequencia : dmSequenciaNumerica(), "dmSequenciaNumerica").AtualizaDataNumerosLivres();
}

// maximo is an output that stays at the caller's value until the files are counted, so Transmite
// can close the progress even if this method throws.
TTransmissaoNotas::Resultado TTransmissaoNotas::EnviaPendentes(const QString &caminho, int &maximo)
{
    progresso(0, 0);
    if (m_obs.limpa)
        m_obs.limpa();
    linha(QStringLiteral("VERIFICANDO ARQUIVOS PENDENTES PARA TRANSMISSÃO. POR FAVOR AGUARDE!"));
    if (m_espera)
        m_espera(500);
    TGeraXMLNotaFiscal gerador(&exigeModulo(m_gera ? m_gera : dmGeraXMLNotaFiscal(), "dmGeraXMLNotaFiscal"));
    // The generator reports done before total, while progresso takes the maximum first: 3 of 10
    // becomes progresso(10, 3).
    gerador.DefineProgresso([this](int feitos, int total) { progresso(total, feitos); });
    QStringList arquivos;
    QString listaAspas;
    gerador.GeraXMLPendentes(arquivos, listaAspas);
    // Pending invoices whose file could not be written stay pending: each is
    // named here (and was logged by the writer), never passed over.
    const auto &naoGeradas = gerador.NotasNaoGeradas();
    for (const auto &[numero, motivo] : naoGeradas) {
        linha(QString());
        linha(LinhaNaoGerada(numero, motivo));
    }
    // Counts the files written, not the pending invoices: with five pending and two that failed,
    // maximo is 3.
    maximo = int(arquivos.size());
    progresso(maximo, 0);
    // Must come before the plain empty test, or a run in which every file failed would be reported
    // as having nothing pending. When at least one file was written, the run goes on with those.
    if (arquivos.isEmpty() && !naoGeradas.isEmpty()) {
        dialogs::MessageDlg(MensagemNaoGeradas(naoGeradas), dialogs::Tipo::Erro, dialogs::Ok);
        return Resultado::Falha;
    }
    if (arquivos.isEmpty()) {
        dialogs::MessageDlg(QStringLiteral("Não existem arquivos pendentes de transmissão."), dialogs::Tipo::Informacao,
                            dialogs::Ok);
        return Resultado::SemPendentes;
    }
    linha(QStringLiteral("Gerando lista de arquivos para transmitir. Por favor aguarde!"));
    progresso(0, 0);
    QString erro;
    // Returns only when the transmitter has ended, so the files are complete when the protocols
    // are read. If it did not start, nothing is recorded and the invoices stay pending.
    if (!ExecutaTransmissor(caminho, arquivos, erro)) {
        linha(QString());
        linha(QStringLiteral("O TRANSMISSOR CORVIX NÃO PÔDE SER INICIADO. NENHUMA NOTA FOI TRANSMITIDA."));
        VEK_LOG_ERRO("{3F0C9A52-6E1B-4B8D-A7D4-91C25E6F08B3}", QStringLiteral("Transmissor %1: %2").arg(caminho, erro));
        dialogs::MessageDlg(MensagemNaoIniciado(caminho, erro), dialogs::Tipo::Erro, dialogs::Ok);
        return Resultado::TransmissorNaoIniciado;
    }
    // The generator must still exist here, as its maps say which invoice and status each file
    // carries.
    RegistraProtocolos(arquivos, gerador);
    // Says that the steps were carried out, not that every invoice received a protocol; the lines
    // shown tell that for each one.
    return Resultado::Concluida;
}

TTransmissaoNotas::Resultado TTransmissaoNotas::Transmite()
{
    // Starts as a failure, so an exception at any step leaves the right result.
    Resultado resultado = Resultado::Falha;
    int maximo = 0;
    try {
        TdmPrincipal &dm = exigeModulo(m_dm ? m_dm : dmPrincipal(), "dmPrincipal");
        // A path made only of blanks counts as not configured.
        const QString caminho = CaminhoTransmissor().trimmed();
        if (caminho.isEmpty()) {
            dialogs::MessageDlg(MensagemSemCaminho(), dialogs::Tipo::Erro, dialogs::Ok);
            resultado = Resultado::SemCaminho;
        } else {
            // The lock object stays in scope for the whole of EnviaPendentes, so writing, sending
            // and recording all happen under it. It is taken for the current emitter's code.
            TravaTransmissao trava(dm.MainConnection(), dm.CodEmitenteAtual());
            if (!trava.Obtida()) {
                dialogs::MessageDlg(MensagemOutraTransmissao(), dialogs::Tipo::Aviso, dialogs::Ok);
                resultado = Resultado::OutraTransmissao;
            } else {
                resultado = EnviaPendentes(caminho, maximo);
            }
        }
    } catch (const std::exception &e) {
        // The exception goes to the log and no further: the caller sees only Falha and must inform
        // the user itself.
        VEK_LOG_ERRO("{0E5BF34B-34E3-4753-8F75-217FC9C77AF9}", e);
        resultado = Resultado::Falha;
    }
    // Puts the progress at its end on every outcome above; when no files were counted, both values
    // are 0.
    progresso(maximo, maximo);
    RemovePastaTemp();
    return resultado;
}
