#pragma once
// The transmission run: writes the current emitter's pending invoices as
// exchange files into Temp, starts the department's transmitter program
// with the list of files, waits for it, reads back from each file the
// protocol the transmitter wrote into it and records it (2 becomes 5, 3
// becomes 6).
//
// Safe forms of this run:
// - the transmitter is started with an argument list, never through a
//   shell, so a path or a file name with blanks or quotes reaches it as it
//   is; a transmitter that cannot be started is reported as such and
//   nothing is read back;
// - each protocol is recorded for the invoice its file was written for (a
//   file that names another invoice records nothing), and only while that
//   invoice still has the status its file carried (2 -> 5, 3 -> 6): one
//   cancelled at another terminal while the transmitter ran stays pending;
// - a file that cannot be read back, or a protocol the database refuses,
//   costs only that invoice (logged, shown as unavailable): the run goes on;
// - one run per emitter at a time over every terminal (TravaTransmissao),
//   without holding up other writes of the emitter's row; the database
//   drops the lock with the holder's connection, so a crashed terminal
//   never leaves a stale lock behind.
#include "TravaTransmissao.h"
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TdmPrincipal;
class TdmGeraXMLNotaFiscal;
class TdmNotaFiscal;
class TdmSequenciaNumerica;
class TGeraXMLNotaFiscal;

// The department's web address named in the message about a missing
// transmitter path.
inline const QString kEnderecoSiteURX = QStringLiteral("www.urx.qk.gov.br");

class TTransmissaoNotas {
public:
    enum class Resultado { SemCaminho, OutraTransmissao, SemPendentes, TransmissorNaoIniciado, Concluida, Falha };

    // What the window shows while the run goes on.
    struct Observador {
        std::function<void()> limpa;                       // clear the messages
        std::function<void(const QString &)> linha;        // one more message line
        std::function<void(int maximo, int posicao)> progresso; // maximo 0: busy
    };

    // Null modules: the process's instances.
    explicit TTransmissaoNotas(TdmPrincipal *dm = nullptr, TdmGeraXMLNotaFiscal *gera = nullptr,
                               TdmNotaFiscal *notas = nullptr, TdmSequenciaNumerica *sequencia = nullptr);
    ~TTransmissaoNotas();

    void DefineObservador(Observador observador) { m_obs = std::move(observador); }
    // The pause before the files are written (milliseconds; tests skip it).
    void DefineEspera(std::function<void(int)> espera) { m_espera = std::move(espera); }

    // One run (the window's Transmitir). Messages go through the dialogs
    // layer; an unexpected error is logged. Temp is removed at the end.
    Resultado Transmite();

    // The invoice number and series an exchange file was written for.
    static void LeNotaArquivo(const QString &arquivo, QString &numero, QString &serie);
    // The protocol the transmitter wrote into the file ("." and "-" taken
    // out of the number) and its date and time ("data hora").
    static void LeProtocoloArquivo(const QString &arquivo, QString &protocolo, QString &dataHora);
    // The transmitter's path: INI [Parametros] CaminhoCORVIX.
    static QString CaminhoTransmissor();
    static QString MensagemSemCaminho();
    static QString MensagemOutraTransmissao();
    static QString MensagemNaoIniciado(const QString &caminho, const QString &erro);
    static QString LinhaProtocolo(const QString &numero, const QString &protocolo, const QString &dataHora);
    static QString LinhaIndisponivel(const QString &numero);
    // The invoice changed at another terminal while its file was out: its
    // protocol is not recorded and it goes again in the next run.
    static QString LinhaAlteradaDuranteTransmissao(const QString &numero);
    // A pending invoice whose exchange file could not be written.
    static QString LinhaNaoGerada(const QString &numero, const QString &motivo);
    // No file at all, while these pending invoices could not be written.
    static QString MensagemNaoGeradas(const QList<QPair<QString, QString>> &notas);
    // Removes the Temp folder with the files in it.
    static void RemovePastaTemp();

private:
    void linha(const QString &texto);
    void progresso(int maximo, int posicao);
    // Starts the transmitter and waits for its end, keeping the window
    // alive; false (with the reason) when it could not be started.
    bool ExecutaTransmissor(const QString &caminho, const QStringList &arquivos, QString &erro);
    // Writes the pending files, runs the transmitter, records the protocols.
    Resultado EnviaPendentes(const QString &caminho, int &maximo);
    void RegistraProtocolos(const QStringList &arquivos, const TGeraXMLNotaFiscal &gerador);
    // One file: true when its protocol was recorded (the "last recorded"
    // mark that decides whether the free numbers are dated). A file that
    // cannot be read back or a protocol the database refuses costs only
    // this invoice (logged, shown as unavailable).
    bool RegistraArquivo(const QString &arquivo, const QString &numero, const QString &serie, int statusArquivo,
                         TdmNotaFiscal &notas);

    TdmPrincipal *m_dm;
    TdmGeraXMLNotaFiscal *m_gera;
    TdmNotaFiscal *m_notas;
    TdmSequenciaNumerica *m_sequencia;
    Observador m_obs;
    std::function<void(int)> m_espera;
    bool m_ultimoGravado = false;
};
