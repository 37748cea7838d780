#pragma once
// TConfigApp: the program's identity (sigla, name, version, release, test
// flag), its log file and the text of the main window's caption. Each program
// has one instance on its main data module; every log line goes through
// WriteArqLog.
//
// Two variants share the class:
//  - Principal (VEKOFFLINE): CriaArqLog, called once when the main data
//    module is created, binds the log file (trimming it first when there is
//    a limit) and opens it; each line re-opens that bound file for appending,
//    writes and closes. A line that cannot be written is lost and logging
//    stays on, so the next line is tried again. Lines written before
//    CriaArqLog (or after it found no file name) are lost: nothing is bound.
//    No viewer mirror; trims only in CriaArqLog.
//  - Atualizador (Quorvel): each line is mirrored to the log viewer, then the
//    file is opened, appended to and closed. A failed open switches logging
//    off; once the lines counted in this run pass MaxNumLinhas, every write
//    trims the file to its last MaxNumLinhas lines.
//
// Logging never throws, in either variant: callers log from inside catch
// blocks, and an error escaping from there would hide the one being logged.
//
// The log file is NomeArqLog inside the program folder, WIN1252, each line
// ending in CR LF. A symbolic link in its place is never followed: the line
// is not written (as any failed open) and stderr says so once.
#include <QFile>
#include <QObject>
#include <QString>

#include <memory>

class TConfigApp : public QObject {
    Q_OBJECT
    // Declaration order is the order in which a stored form sets them: the
    // name comes before the limit, so a loaded component does not count the
    // existing file's lines.
    Q_PROPERTY(QString Versao READ Versao WRITE SetVersao)
    Q_PROPERTY(QString Release READ Release WRITE SetRelease)
    Q_PROPERTY(bool VersaoTeste READ VersaoTeste WRITE SetVersaoTeste)
    Q_PROPERTY(bool GeraLog READ GeraLog WRITE SetGeraLog)
    Q_PROPERTY(QString NomeArqLog READ GetNomeArqLog WRITE SetNomeArqLog)
    Q_PROPERTY(int MaxNumLinhas READ MaxNumLinhas WRITE SetMaxNumLinhas)
    Q_PROPERTY(QString SiglaSistema READ SiglaSistema WRITE SetSiglaSistema)
    Q_PROPERTY(QString NomeSistema READ NomeSistema WRITE SetNomeSistema)

public:
    enum class Variante { Principal, Atualizador };

    // Everything starts empty: logging off, no limit, no name.
    explicit TConfigApp(Variante variante, QObject *parent = nullptr);
    ~TConfigApp() override;

    // The shipped values of each program (objectName "ConfigApp").
    static std::unique_ptr<TConfigApp> criaPrincipal();   // VEKOFFLINE
    static std::unique_ptr<TConfigApp> criaAtualizador(); // Quorvel

    Variante variante() const { return m_variante; }

    QString Versao() const { return m_versao; }
    void SetVersao(const QString &valor) { m_versao = valor; }
    QString Release() const { return m_release; }
    void SetRelease(const QString &valor) { m_release = valor; }
    bool VersaoTeste() const { return m_versaoTeste; }
    void SetVersaoTeste(bool valor) { m_versaoTeste = valor; }
    bool GeraLog() const { return m_geraLog; }
    void SetGeraLog(bool valor) { m_geraLog = valor; }
    QString GetNomeArqLog() const { return m_nomeArqLog; }
    // Stores the name and restarts the line count; with logging on and a
    // limit set, counts the lines of the existing file (a blank name shows
    // the missing-name message and switches logging off; a file that cannot
    // be read switches logging off silently).
    void SetNomeArqLog(const QString &nome);
    QString NomeArqLog() const { return m_nomeArqLog; }
    int MaxNumLinhas() const { return m_maxNumLinhas; } // 0: no limit
    void SetMaxNumLinhas(int valor) { m_maxNumLinhas = valor; }
    QString SiglaSistema() const { return m_sigla; }
    void SetSiglaSistema(const QString &valor) { m_sigla = valor; }
    QString NomeSistema() const { return m_nomeSistema; }
    void SetNomeSistema(const QString &valor) { m_nomeSistema = valor; }

    // Writes one log line (as given: the callers build it).
    void WriteArqLog(const QString &linha);
    // Same as WriteArqLog.
    void EnviaArqLog(const QString &linha);
    // Trims the existing log file, then opens it for appending (creating it)
    // and leaves it open. Blank name: message, logging off. Failed open:
    // logging off, no message.
    void CriaArqLog();
    // Closes the log file (when logging is on) and trims it.
    void FechaArqLog();
    // Trims the file (full path) to its last MaxNumLinhas lines, when
    // MaxNumLinhas is not 0.
    void VerificaTamanho(const QString &arquivo);
    // Mirrors the line to the log viewer, when it is running (updater only;
    // the main program's variant sends nothing).
    void EnviaMensagemLogAvancado(const QString &linha);
    // "<sigla> - <nome> - Versão <versão><release>[  (VERSÃO TESTE)]"
    QString RetornaCaptionFormPrincipal() const;

    // Full path of the log file.
    QString caminhoArqLog() const;

    static QString mensagemSemNome(); // the missing-name message
    // Written to stderr (once) when a symbolic link stands in the log's place.
    static QString mensagemLink(const QString &caminho);

private:
    void escreveAtualizador(const QString &linha);
    void abreNoInicio();
    void escrevePrincipal(const QString &linha);
    bool nomeEmBranco() const;
    void avisaSemNome();
    bool abreParaAcrescentar(const QString &caminho);
    void RetiraLinhasExcedentes(const QString &arquivo);

    const Variante m_variante;
    QString m_versao;
    QString m_release;
    bool m_versaoTeste = false;
    bool m_geraLog = false;
    QString m_nomeArqLog;
    int m_maxNumLinhas = 0;
    QString m_sigla;
    QString m_nomeSistema;

    QFile m_arqLog;            // the log file while open
    QString m_caminhoVinculado; // the bound log file (empty: not bound)
    int m_numAtualLinhas = 0;  // lines counted; never lowered by trimming
    bool m_avisouLink = false; // the refused link was reported
};
