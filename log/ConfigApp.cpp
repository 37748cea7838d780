/*
 * Appends log lines to a file and builds the main window's caption. WriteArqLog picks the route by
 * m_variante, and both routes open the file through abreParaAcrescentar, write one line and close
 * it. The principal route writes to m_caminhoVinculado, so CriaArqLog must run before it; the
 * updater works out the path for each line. m_geraLog is the shared switch that failures turn off,
 * and trimming rereads the whole file and rewrites its tail.
 */
#include "log/ConfigApp.h"

#include "log/VisualizadorLog.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/ArquivoPrivado.h"
#include "platform/system/PastaPrograma.h"
#include "platform/text/Win1252.h"

#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// Lines of a text file as bytes, without their breaks. CR LF, LF and a lone
// CR each end a line; a last line without a break still counts.
QList<QByteArray> divideLinhas(const QByteArray &dados)
{
    // Empty lines count too: "a\n\nb" gives "a", "" and "b".
    QList<QByteArray> linhas;
    qsizetype inicio = 0;
    const qsizetype n = dados.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = dados.at(i);
        if (c != '\r' && c != '\n')
            continue;
        linhas.append(dados.mid(inicio, i - inicio));
        // Steps over the LF of a CR LF pair, which would otherwise add an empty line after each
        // real one.
        if (c == '\r' && i + 1 < n && dados.at(i + 1) == '\n')
            ++i;
        inicio = i + 1;
    }
    // Picks up an unfinished last line. For "a\r\n" inicio ends at 3, equal to n, so no empty line
    // is added after the final break.
    if (inicio < n)
        linhas.append(dados.mid(inicio));
    return linhas;
}

} // namespace

TConfigApp::TConfigApp(Variante variante, QObject *parent)
    : QObject(parent), m_variante(variante)
{
}

TConfigApp::~TConfigApp() = default;

std::unique_ptr<TConfigApp> TConfigApp::criaPrincipal()
{
    auto config = std::make_unique<TConfigApp>(Variante::Principal);
    config->setObjectName(QStringLiteral("ConfigApp"));
    config->SetVersao(QStringLiteral("1.04.01"));
    config->SetRelease(QStringLiteral(" - 04/09/2023"));
    config->SetVersaoTeste(false);
    config->SetGeraLog(true);
    // The limit is still 0 at this point, so SetNomeArqLog returns before it looks at the file.
    config->SetNomeArqLog(QStringLiteral("VEKOffline.log"));
    config->SetMaxNumLinhas(0);
    config->SetSiglaSistema(QStringLiteral("'"));
    config->SetNomeSistema(QStringLiteral("VEK ZEZEDIV"));
    return config;
}

std::unique_ptr<TConfigApp> TConfigApp::criaAtualizador()
{
    auto config = std::make_unique<TConfigApp>(Variante::Atualizador);
    config->setObjectName(QStringLiteral("ConfigApp"));
    config->SetVersao(QStringLiteral("2.0.0"));
    config->SetRelease(QString());
    config->SetVersaoTeste(false);
    config->SetGeraLog(true);
    config->SetNomeArqLog(QStringLiteral("QuorvelLog.txt"));
    config->SetMaxNumLinhas(0);
    config->SetSiglaSistema(QStringLiteral("QV"));
    config->SetNomeSistema(QStringLiteral("Quorvel URX"));
    return config;
}

QString TConfigApp::mensagemSemNome()
{
    return QStringLiteral("Não foi informado o nome do arquivo de Log de controle da aplicação!");
}

QString TConfigApp::caminhoArqLog() const
{
    // Follows the current name, while the principal's writes stay on the bound path: a name
    // changed after CriaArqLog has no effect on them until it runs again.
    return vek::sys::caminhoNaPasta(m_nomeArqLog);
}

bool TConfigApp::nomeEmBranco() const
{
    return m_nomeArqLog.trimmed().isEmpty();
}

void TConfigApp::avisaSemNome()
{
    // Off before the box: a line logged while the box is up must not open a
    // second one.
    m_geraLog = false;
    vek::dialogs::ShowMessage(mensagemSemNome());
}

bool TConfigApp::abreParaAcrescentar(const QString &caminho)
{
    // CriaArqLog leaves the file open, and a QFile that is already open cannot be opened again.
    m_arqLog.close();
    m_caminhoVinculado = caminho; // bound even when the open fails
    // A link in the log's place is not followed: someone else's file must
    // not receive our lines. It is refused, and said once on stderr (the log
    // itself cannot carry it).
    if (vek::sys::abreParaGravar(m_arqLog, caminho, QIODevice::WriteOnly | QIODevice::Append, false))
        return true;
    // errno must be read straight after the failed open, before another call can change it. ELOOP
    // is the code for a refused link.
    if (errno == ELOOP && !m_avisouLink) {
        m_avisouLink = true;
        std::fprintf(stderr, "%s\n", qPrintable(mensagemLink(caminho)));
    }
    return false;
}

QString TConfigApp::mensagemLink(const QString &caminho)
{
    return QStringLiteral("O arquivo de log %1 é um link simbólico e não foi usado: nenhuma linha é gravada nele. "
                          "Remova o link.")
        .arg(caminho);
}

void TConfigApp::SetNomeArqLog(const QString &nome)
{
    m_nomeArqLog = nome;
    m_numAtualLinhas = 0;
    // The count only serves the limit, so without one the file is not read.
    if (!m_geraLog || m_maxNumLinhas == 0)
        return;
    if (nomeEmBranco()) {
        avisaSemNome();
        return;
    }
    const QString caminho = caminhoArqLog();
    if (!QFileInfo::exists(caminho))
        return;
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        m_geraLog = false;
        return;
    }
    // Uses the same splitting as the trim, so both agree on what a line is.
    m_numAtualLinhas = int(divideLinhas(arquivo.readAll()).size());
}

void TConfigApp::WriteArqLog(const QString &linha)
{
    try {
        if (m_variante == Variante::Atualizador)
            escreveAtualizador(linha);
        else
            escrevePrincipal(linha);
    } catch (...) {
        // Callers log from catch blocks: nothing may escape from here.
    }
}

void TConfigApp::EnviaArqLog(const QString &linha)
{
    WriteArqLog(linha);
}

void TConfigApp::escreveAtualizador(const QString &linha)
{
    if (!m_geraLog)
        return;
    // Mirrored before the file is touched, so the viewer gets the line even when the name is blank
    // or the open fails.
    EnviaMensagemLogAvancado(linha);
    if (nomeEmBranco()) {
        avisaSemNome();
        return;
    }
    const QString caminho = caminhoArqLog();
    // Switching off here also ends the mirroring, because the next call returns at the m_geraLog
    // test.
    if (!abreParaAcrescentar(caminho)) {
        m_geraLog = false;
        return;
    }
    const QByteArray bytes = vek::text::paraWin1252(linha) + "\r\n";
    // write() may only fill QFile's buffer; flush() brings out errors such as a full disk while
    // they can still be noticed.
    const bool escrita = m_arqLog.write(bytes) == bytes.size() && m_arqLog.flush();
    m_arqLog.close();
    if (!escrita)
        return; // the line is lost; the caller's own error must not be hidden
    ++m_numAtualLinhas;
    // With a limit of 100 and a count starting at 0, lines already in the file are not noticed
    // until the 101st write, which trims it to 100. The count then stays above the limit, so later
    // writes trim again.
    if (m_maxNumLinhas != 0 && m_numAtualLinhas > m_maxNumLinhas)
        RetiraLinhasExcedentes(caminho);
}

void TConfigApp::escrevePrincipal(const QString &linha)
{
    if (!m_geraLog || m_caminhoVinculado.isEmpty())
        return; // nothing bound: CriaArqLog has not run or found no name
    if (!abreParaAcrescentar(m_caminhoVinculado))
        return; // lost; the next line tries again
    const QByteArray bytes = vek::text::paraWin1252(linha) + "\r\n";
    const bool escrita = m_arqLog.write(bytes) == bytes.size() && m_arqLog.flush();
    m_arqLog.close();
    if (escrita)
        ++m_numAtualLinhas;
}

void TConfigApp::CriaArqLog()
{
    try {
        abreNoInicio();
    } catch (...) {
    }
}

void TConfigApp::abreNoInicio()
{
    if (!m_geraLog)
        return;
    if (nomeEmBranco()) {
        avisaSemNome();
        return;
    }
    const QString caminho = caminhoArqLog();
    // Trimmed before opening, since the trim can put a new file in place of the old one and an
    // earlier handle would keep pointing at the old one.
    if (QFileInfo::exists(caminho))
        VerificaTamanho(caminho);
    // The path is bound even on failure, so turning GeraLog back on is enough for the principal's
    // lines to be tried again.
    if (!abreParaAcrescentar(caminho))
        m_geraLog = false;
}

void TConfigApp::FechaArqLog()
{
    try {
        // The path stays bound after closing, so a later principal line reopens the file. The trim
        // below runs even with logging off.
        if (m_geraLog)
            m_arqLog.close();
        VerificaTamanho(caminhoArqLog());
    } catch (...) {
    }
}

void TConfigApp::VerificaTamanho(const QString &arquivo)
{
    if (m_maxNumLinhas != 0)
        RetiraLinhasExcedentes(arquivo);
}

void TConfigApp::RetiraLinhasExcedentes(const QString &arquivo)
{
    if (vek::sys::ehLinkSimbolico(arquivo))
        return; // its target is not ours to rewrite
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly))
        return;
    QList<QByteArray> linhas = divideLinhas(entrada.readAll());
    entrada.close();
    // 120 lines with a limit of 100 give 20 to drop; 80 lines give -20 and nothing happens. A
    // negative limit would ask for more than there are, so min() caps it at all the lines and the
    // file ends up empty.
    const qsizetype excedentes = std::min(linhas.size() - qsizetype(m_maxNumLinhas), linhas.size());
    if (excedentes <= 0)
        return;
    linhas.remove(0, excedentes);
    QByteArray dados;
    // Works on raw bytes, so the text encoding is untouched, but lone CR or LF breaks become CR
    // LF.
    for (const QByteArray &l : std::as_const(linhas))
        dados += l + "\r\n";
    QSaveFile saida(arquivo);
    // Where the folder does not allow a temporary file, the log is written in place instead of
    // being replaced on commit.
    saida.setDirectWriteFallback(true);
    if (saida.open(QIODevice::WriteOnly) && saida.write(dados) == dados.size())
        saida.commit();
    // On failure QSaveFile leaves the file as it was.
}

void TConfigApp::EnviaMensagemLogAvancado(const QString &linha)
{
    // GeraLog is not tested here; escreveAtualizador does that, so a direct call mirrors even with
    // logging off.
    if (m_variante != Variante::Atualizador)
        return;
    vek::log::enviaAoVisualizador(m_sigla + QStringLiteral(" - ") + linha);
}

QString TConfigApp::RetornaCaptionFormPrincipal() const
{
    // No separator is put between version and release, so a non-empty release must bring its own,
    // as in criaPrincipal. The updater's is empty and its caption ends in "Versão 2.0.0".
    QString caption = m_sigla + QStringLiteral(" - ") + m_nomeSistema + QStringLiteral(" - Versão ")
                      + m_versao + m_release;
    if (m_versaoTeste)
        caption += QStringLiteral("  (VERSÃO TESTE)");
    return caption;
}
