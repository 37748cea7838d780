#pragma once
// The updater's rules: fetch one answer of the department's services through
// its library, check that it reports success and store its records.
//
//   kind 0 news   Varnisto  RetornaMensagensAtualizacao  mensagensAplicativo/mensagem
//   kind 1 help   Sembrio   RetornaSembrio               sembrio/campo
//   kind 2 index  trelvik   RetornaTrelvik               trelvik/campo
//
// Errors of the call, the answer and the records are logged as
// "<date> - <location> - <message>" (no GUID). The news replace the stored
// ones in one transaction: an answer that breaks part-way keeps the old news.
#include "DmQuorvel.h"

#include <QDomElement>
#include <QString>

namespace vek::quorvel {

class TQuorvelRN {
public:
    // pasta: where the libraries are (the updater's folder).
    TQuorvelRN(TdmQuorvel &dm, const QString &pasta) : m_dm(dm), m_pasta(pasta) {}

    // True when the answer was fetched, reported success and every record
    // read (a record the database refuses is logged and skipped).
    bool CarregaXmlMensagens(const QString &nomeAplicativo, const QString &versao);
    bool CarregaXmlAjuda(const QString &tipoAplicativo, const QString &data);
    bool CarregaXmlTrelvik(const QString &data);

    // Checks the answer and stores its list; false when it does not report
    // success (not logged) or cannot be read (logged), or a record broke.
    bool ImportaXML(const QString &xml, int tipo);
    bool InsereNovidades(const QDomElement &lista);
    bool InsereSembrio(const QDomElement &lista);
    bool InsereTrelvik(const QDomElement &lista);

private:
    bool carrega(const QString &biblioteca, const char *exportacao, const QStringList &argumentos, int tipo);

    TdmQuorvel &m_dm;
    QString m_pasta;
};

// "<date c> - <location> - <message>" through the log component.
void logErroSemGuid(const QString &local, const QString &mensagem);
// "<date c>" followed by the text, which begins with " - ".
void logInfo(const QString &texto);

} // namespace vek::quorvel
