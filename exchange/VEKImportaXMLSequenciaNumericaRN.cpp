/*
 * Reads the numeric-sequence service's XML answers and applies them to the sequence and invoice
 * stores. Each import first passes the text through raiz and then looks at "resultado"; an answer
 * of the wrong shape leaves as ERespostaServico before a store is written. The list answer stores
 * the emitter first, since each number takes its emitter code, and then inserts the numbers one by
 * one. The install answer sends both cancellation lists through aplicaEntradas, which collects
 * failures in m_naoAplicadas instead of throwing. No transaction is opened or undone here, so
 * after a failure the caller decides what happens to the writes already made.
 */
#include "VEKImportaXMLSequenciaNumericaRN.h"
#include "core/ExigeModulo.h"
#include "core/MensagensErro.h"
#include "Encerramento.h"
#include "core/Relogio.h"
#include "core/VEKExceptions.h"
#include "core/VEKUtils.h"
#include "core/VEKobjEmitente.h"
#include "core/VEKobjSequenciaNumerica.h"
#include "core/VEKDatamodulePrincipal.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "invoices/VEKdmSequenciaNumerica.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/text/FormatoBr.h"
#include "platform/xmlfile/LimitesXml.h"
#include <QDomDocument>

using namespace vek;

namespace {

// Builds the log text with the message on both sides of the dash: "x" becomes "x - x". what() is
// read as UTF-8 because the messages here are built with toStdString.
QString duasVezes(const std::exception &e)
{
    const QString m = QString::fromUtf8(e.what());
    return m + QStringLiteral(" - ") + m;
}

// The document belongs to the caller because the returned element only refers into its tree and
// must not outlive it. The limits are checked on the raw text, before the parser builds anything
// from it.
QDomElement raiz(const QString &resposta, QDomDocument &doc)
{
    const QString fora = xml::foraDosLimites(resposta);
    if (!fora.isEmpty())
        throw ERespostaServico(QStringLiteral("A resposta do serviço foi recusada: %1.").arg(fora));
    QString erro;
    int linha = 0, coluna = 0;
    if (!doc.setContent(resposta, &erro, &linha, &coluna))
        throw ERespostaServico(QStringLiteral("A resposta do serviço não é um XML válido (linha %1, coluna %2: %3).")
                                   .arg(linha)
                                   .arg(coluna)
                                   .arg(erro));
    const QDomElement r = doc.documentElement();
    // The comparison is case-sensitive: "Dronval" is refused like any other root.
    if (r.tagName() != u"dronval")
        throw ERespostaServico(QStringLiteral("A resposta do serviço não traz o elemento \"dronval\"."));
    return r;
}

// A child that must exist (a missing one is an error, never an empty value).
QDomElement filho(const QDomElement &pai, const QString &nome)
{
    // Only a missing element throws; one that is present but empty passes and yields an empty
    // text. The type is invalid_argument, not ERespostaServico, so a gap inside a list answer ends
    // as false with a message instead of leaving the import as an exception. Of several children
    // with the same name the first one counts.
    const QDomElement e = pai.firstChildElement(nome);
    if (e.isNull())
        throw std::invalid_argument(
            QStringLiteral("O elemento \"%1\" não existe em \"%2\".").arg(nome, pai.tagName()).toStdString());
    return e;
}

QString texto(const QDomElement &pai, const QString &nome) { return filho(pai, nome).text(); }

// "resultado" of a well-formed answer; ERespostaServico when it is missing.
QString resultado(const QDomElement &dronval)
{
    const QDomElement e = dronval.firstChildElement(QStringLiteral("resultado"));
    if (e.isNull())
        throw ERespostaServico(QStringLiteral("A resposta do serviço não traz o elemento \"resultado\"."));
    return e.text();
}

// Case is ignored but blanks are not: "Sucesso" passes, while " SUCESSO" counts as a refusal.
bool sucesso(const QString &resultado) { return resultado.toUpper() == u"SUCESSO"; }

QString mensagemRecusa(const QDomElement &dronval)
{
    const QDomElement e = dronval.firstChildElement(QStringLiteral("mensagem"));
    if (e.isNull())
        throw ERespostaServico(QStringLiteral("A resposta do serviço recusou o pedido sem trazer o elemento "
                                              "\"mensagem\"."));
    return e.text();
}

// Outer blanks and leading zeros are accepted, so " 000000041 " gives 41. An empty text, a
// fraction or a value too large for 64 bits throws with the field's name. A negative number passes
// here and is stopped by verificaFaixa.
qint64 inteiro64(const QString &valor, const char *campo)
{
    bool ok = false;
    const qint64 v = valor.trimmed().toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("O valor \"%1\" de \"%2\" não é um número inteiro.").arg(valor, QLatin1String(campo))
                .toStdString());
    return v;
}

// An empty result is the sign on which ImportaEmitente keeps the stored value.
QString digitos(const QString &valor)
{
    QString r;
    ExtraiNumeros(valor, r);
    return r.trimmed();
}

} // namespace

// The stores are kept as plain pointers and not owned, so a store passed in must outlive this
// object.
TImportaXMLSequenciaNumericaRN::TImportaXMLSequenciaNumericaRN(qint64 limiteNumerosLote, TdmSequenciaNumerica *seq,
                                                               TdmNotaFiscal *notas)
    : m_limite(limiteNumerosLote), m_seq(seq), m_notas(notas)
{
}

// A store given to the constructor wins. Otherwise the process's instance is looked up again on
// each call and not kept in m_seq, so one that is replaced later is picked up.
TdmSequenciaNumerica &TImportaXMLSequenciaNumericaRN::seq() const
{
    return exigeModulo(m_seq ? m_seq : dmSequenciaNumerica(), "dmSequenciaNumerica");
}

TdmNotaFiscal &TImportaXMLSequenciaNumericaRN::notas() const
{
    return exigeModulo(m_notas ? m_notas : dmNotaFiscal(), "dmNotaFiscal");
}

// Both ends are checked against 1..kMaiorNumero first, which also keeps the size calculation below
// from overflowing. An end below the start is not an error here; ObtemListaSequencia turns it into
// an empty list. With a limit of 100000, the range 1 to 100000 passes and 1 to 100001 throws.
void TImportaXMLSequenciaNumericaRN::verificaFaixa(qint64 inicio, qint64 fim, bool limitaTamanho) const
{
    const auto fora = [](qint64 n) { return n < 1 || n > kMaiorNumero; };
    if (fora(inicio) || fora(fim))
        throw std::out_of_range(QStringLiteral("A faixa de números %1 a %2 está fora do intervalo permitido "
                                               "(1 a 999999999).")
                                    .arg(inicio)
                                    .arg(fim)
                                    .toStdString());
    if (limitaTamanho && fim >= inicio && fim - inicio + 1 > m_limite)
        throw std::out_of_range(QStringLiteral("A faixa de números %1 a %2 tem %3 números; o limite é %4.")
                                    .arg(inicio)
                                    .arg(fim)
                                    .arg(fim - inicio + 1)
                                    .arg(m_limite)
                                    .toStdString());
}

// ---- List answer ------------------------------------------------------------------

bool TImportaXMLSequenciaNumericaRN::ImportaSequenciasDisponiveis(const QString &resposta, qint64 &IdLote,
                                                                  QString &Mensagem, QString &GuidLote)
{
    QDomDocument doc;
    const QDomElement dronval = raiz(resposta, doc);
    // The pause comes after parsing, so a malformed answer throws without any wait.
    if (m_espera)
        m_espera(400);
    else
        troca::esperaComEventos(400);
    // On a refusal only Mensagem is set; IdLote and GuidLote keep what the caller had in them.
    if (!sucesso(resultado(dronval))) {
        Mensagem = mensagemRecusa(dronval);
        VEK_LOG_ERRO("{6CE83F19-CDBE-46E6-9E86-ECBEBFEB1D84}", Mensagem);
        return false;
    }
    // From here on a failure becomes false plus Mensagem. ImportaEmitente has already stored the
    // emitter by the time the numbers are built, and neither handler takes that back.
    try {
        const std::unique_ptr<TEmitente> emitente = ImportaEmitente(filho(dronval, QStringLiteral("emitente")));
        const QDomElement sequencia = filho(dronval, QStringLiteral("sequencia_numerica"));
        const QList<TSequenciaNumerica> lista = ObtemListaSequencia(sequencia, *emitente, GuidLote);
        // GuidLote is already the normalised decimal text, so this gives the same number back.
        // IdLote itself is assigned only after the last insert, so it changes only when the whole
        // batch went in.
        const qint64 id = inteiro64(GuidLote, "id_GUID");
        for (const TSequenciaNumerica &s : lista)
            seq().InsereSequencia(s);
        IdLote = id;
        return true;
    } catch (const EObjetoInvalido &e) {
        // A rejected value gets more than the general handler below: a line in the application
        // log, a dialog, and the check whether an emitter exists at all.
        if (TConfigApp *config = log::atual())
            config->WriteArqLog(text::formataDataHora(QDateTime::currentDateTime()) + e.TextoCompleto());
        dialogs::MessageDlg(e.TextoCompleto(), dialogs::Tipo::Erro, dialogs::Ok);
        // Starts as true so that a count that fails is treated like a count of zero: without proof
        // of an emitter the program is ended.
        bool semEmitente = true;
        try {
            semEmitente = seq().ContaEmitentes(-999).toInt() <= 0;
        } catch (const std::exception &) {
        }
        if (semEmitente) {
            // If the callback returns, control goes on to the log entry and the false result
            // below, so the caller still gets Mensagem.
            if (m_encerra)
                m_encerra();
            else
                troca::encerraPrograma();
        }
        VEK_LOG_ERRO("{BC06AAD6-D295-4E40-87A7-D1AB553D9055}", e);
        Mensagem = e.Mensagem();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{BC06AAD6-D295-4E40-87A7-D1AB553D9055}", e);
        Mensagem = mensagemUsuario(e);
    }
    return false;
}

// Reads and checks every field before GuidLote is set, so a bad range leaves the caller's GuidLote
// as it was. Once set, it stays available even if storing the numbers fails later. Start 41 and
// end 43 give three objects, "000000041" to "000000043", which share series, dates, version and
// batch key.
QList<TSequenciaNumerica> TImportaXMLSequenciaNumericaRN::ObtemListaSequencia(const QDomElement &sequencia,
                                                                              const TEmitente &emitente,
                                                                              QString &GuidLote)
{
    const qint64 inicio = inteiro64(texto(sequencia, QStringLiteral("nr_vek_inicio")), "nr_vek_inicio");
    const qint64 fim = inteiro64(texto(sequencia, QStringLiteral("nr_vek_fim")), "nr_vek_fim");
    const QString serie = texto(sequencia, QStringLiteral("nr_vek_serie"));
    const QString dataSolicitacao = texto(sequencia, QStringLiteral("dt_solicitacao"));
    // The key is stored as the decimal text of its value: the cancel and
    // the undo of a reception find the batch by that text.
    const QString guid = QString::number(inteiro64(texto(sequencia, QStringLiteral("id_GUID")), "id_GUID"));
    // Must run before the list is reserved and filled: it caps how many objects are held in memory
    // at once.
    verificaFaixa(inicio, fim, true);
    GuidLote = guid;
    QList<TSequenciaNumerica> lista;
    // An empty range still counts as success: the batch key is set, nothing is inserted, and the
    // import returns true.
    if (fim < inicio)
        return lista;
    // Version and date are taken once, before the loop, so the whole batch carries the same values
    // even if midnight passes meanwhile.
    const QString versao = log::atual() ? log::atual()->Versao() : QString();
    const QString alteracao = text::formataData(hoje());
    lista.reserve(fim - inicio + 1);
    for (qint64 n = inicio; n <= fim; ++n) {
        TSequenciaNumerica s;
        // Nine digits match kMaiorNumero, so text order equals number order: "000000009" sorts
        // before "000000010", while "9" would sort after "10".
        s.setNumeroNota(QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0')));
        s.setSerieNota(serie);
        s.setVersao(versao);
        s.setCodEmitente(emitente.CodEmitente());
        s.setCodStatus(QStringLiteral("1"));
        s.setDataSolicitacao(dataSolicitacao);
        s.setDataAlteracao(alteracao);
        s.setIdGuid(guid);
        lista.append(s);
    }
    return lista;
}

// Starts from the stored emitter and overwrites it field by field. Every element read must exist,
// but an empty one is treated in two ways: name and administrative unit are taken as they come,
// while documents, responsible person and e-mail keep the stored value. All reading is done before
// the single store call, so an exception on the way writes nothing.
std::unique_ptr<TEmitente> TImportaXMLSequenciaNumericaRN::ImportaEmitente(const QDomElement &no)
{
    const QDomElement estrutura = filho(no, QStringLiteral("estrutura_organizacional"));
    std::unique_ptr<TEmitente> e = seq().ObtemEmitente();
    if (!e)
        throw std::runtime_error("O emitente atual não está cadastrado.");
    const qint64 tipo = inteiro64(texto(no, QStringLiteral("cod_tipo")), "cod_tipo");
    // Checked while still 64 bits wide, so the cast to int cannot cut a large value down to a
    // valid type. The range matches the cases of IdentificacaoEmitente.
    if (tipo < 0 || tipo > 5)
        throw std::out_of_range(QStringLiteral("Tipo de emitente %1 desconhecido.").arg(tipo).toStdString());
    e->setTipoEmitente(int(tipo));
    // The code is not taken from the answer: it comes from the main data module when there is one,
    // otherwise the stored code stays.
    e->setCodEmitente(dmPrincipal() ? dmPrincipal()->CodEmitenteAtual() : e->CodEmitente());
    e->SetDescEmitente(texto(no, QStringLiteral("nome")));
    if (const QString v = digitos(texto(no, QStringLiteral("cnpj"))); !v.isEmpty())
        e->setCPfCNPJ(v);
    if (const QString v = digitos(texto(no, QStringLiteral("insc_estadual"))); !v.isEmpty())
        e->setInscEstadual(v);
    if (const QString v = digitos(texto(no, QStringLiteral("insc_matriz"))); !v.isEmpty())
        e->setInscEstadualMatriz(v);
    // Blanks only decide whether the value is used; they are not removed from it, so " ana " is
    // passed on as " ANA ".
    if (const QString v = texto(no, QStringLiteral("nome_responsavel")).toUpper(); !v.trimmed().isEmpty())
        e->setDescResponsavel(v);
    if (const QString v = digitos(texto(no, QStringLiteral("cpf_responsavel"))); !v.isEmpty())
        e->setCpfResponsavel(v);
    if (const QString v = texto(no, QStringLiteral("email")); !v.trimmed().isEmpty())
        e->setEmail(v);
    e->setCodUnidAdm(texto(estrutura, QStringLiteral("cod_unid_adm")));
    e->setDescUnidAdm(texto(estrutura, QStringLiteral("desc_unid_adm")));
    e->setSiglaUnidAdm(texto(estrutura, QStringLiteral("sigla_unid_adm")));
    e->setMunicipioUnidAdm(texto(estrutura, QStringLiteral("municipio_unid_adm")));
    seq().AtualizaEmitente(*e);
    return e;
}

// ---- Install answer ---------------------------------------------------------------

bool TImportaXMLSequenciaNumericaRN::ImportaInstalacao(const QString &resposta)
{
    // Cleared before parsing, so entries of an earlier answer cannot show up as belonging to this
    // one, even when raiz throws.
    m_naoAplicadas.clear();
    QDomDocument doc;
    const QDomElement dronval = raiz(resposta, doc);
    try {
        if (!sucesso(resultado(dronval)))
            return false;
        ImportaNotasCanceladas(dronval);
        ImportaSequenciasCanceladas(dronval);
        return true;
    } catch (const ERespostaServico &) {
        // Must stand before the std::exception handler, which would otherwise catch this derived
        // type and turn a malformed answer into a plain false.
        throw;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{948F3E30-D780-4A95-9FA1-A57B852EE149}", duasVezes(e));
        return false;
    }
}

namespace {

// An entry of the install answer as the user can find it at the department:
// its own texts, whatever they hold.
QString textoOuAusente(const QDomElement &pai, const QString &nome)
{
    // Reports a missing element instead of throwing like filho, because it runs inside the catch
    // block of aplicaEntradas, where an exception would end the report of the remaining entries.
    const QDomElement e = pai.firstChildElement(nome);
    return e.isNull() ? QStringLiteral("(ausente)") : QStringLiteral("\"%1\"").arg(e.text());
}

// The three texts go into one arg call, so a "%1" inside a text from the service is not replaced
// by the next value.
QString descreveNota(const QDomElement &n)
{
    return QStringLiteral("Nota %1, série %2, cancelada em %3")
        .arg(textoOuAusente(n, QStringLiteral("nr_vek")), textoOuAusente(n, QStringLiteral("nr_vek_serie")),
             textoOuAusente(n, QStringLiteral("dt_cancelamento")));
}

QString descreveFaixa(const QDomElement &s)
{
    return QStringLiteral("Sequência %1 a %2, cancelada em %3")
        .arg(textoOuAusente(s, QStringLiteral("nr_vek_inicio")), textoOuAusente(s, QStringLiteral("nr_vek_fim")),
             textoOuAusente(s, QStringLiteral("dt_cancelamento")));
}

// Applies each `nome` entry of `lista` in order. The first that cannot be
// applied ends the walk: it and the entries after it are logged (with the
// caller's location) and added to `naoAplicadas`.
template <class Aplica>
void aplicaEntradas(const QDomElement &lista, const QString &nome, QString (*descreve)(const QDomElement &),
                    const char *guid, QStringList &naoAplicadas, Aplica aplica,
                    const std::source_location &onde = std::source_location::current())
{
    // Declared outside the try so that the handler still knows the failing entry; the loop moves
    // on only after aplica has returned. With entries A, B and C and a failure in B, A stays
    // applied, B is listed with its reason, C is listed as not processed, and the function returns
    // normally.
    QDomElement e = lista.firstChildElement(nome);
    try {
        for (; !e.isNull(); e = e.nextSiblingElement(nome))
            aplica(e);
    } catch (const std::exception &erro) {
        naoAplicadas << descreve(e) + QStringLiteral(": ") + mensagemUsuario(erro);
        log::erro(QString(guid), duasVezes(erro) + QStringLiteral(" - ") + descreve(e), onde);
        for (e = e.nextSiblingElement(nome); !e.isNull(); e = e.nextSiblingElement(nome)) {
            naoAplicadas << descreve(e) + QStringLiteral(": não processada após o erro anterior.");
            log::erro(QString(guid), QStringLiteral("Não aplicada após o erro anterior - ") + descreve(e), onde);
        }
    }
}

} // namespace

// The department has installed the batch by the time this answer arrives:
// an entry that cannot be applied must not cost this machine the numbers.
// The walk ends at that entry; it and the entries after it are logged and
// kept for the caller to name to the user, the entries before stay applied.
void TImportaXMLSequenciaNumericaRN::ImportaNotasCanceladas(const QDomElement &dronval)
{
    // A missing list means nothing was cancelled and is no error. A failure in this list does not
    // stop the walk of the cancelled ranges, which the caller starts afterwards.
    const QDomElement lista = dronval.firstChildElement(QStringLiteral("notasCanceladas"));
    if (lista.isNull())
        return;
    aplicaEntradas(lista, QStringLiteral("nota"), descreveNota, "{F9A737A6-C9F2-48DC-99B2-5C7350EB872F}",
                   m_naoAplicadas, [&](const QDomElement &n) {
                       const QString data = texto(n, QStringLiteral("dt_cancelamento"));
                       const QString serie = texto(n, QStringLiteral("nr_vek_serie"));
                       const QString numero = texto(n, QStringLiteral("nr_vek"));
                       const qint64 valor = inteiro64(numero, "nr_vek");
                       // A single number is checked as a range of one, before the store is
                       // touched.
                       verificaFaixa(valor, valor, false);
                       notas().AtualizaStatusNota(numero, serie, QStringLiteral("9"), data);
                   });
}

// Works like ImportaNotasCanceladas, but on ranges. The size limit is switched off because no
// object is created per number here.
void TImportaXMLSequenciaNumericaRN::ImportaSequenciasCanceladas(const QDomElement &dronval)
{
    const QDomElement lista = dronval.firstChildElement(QStringLiteral("sequenciasNumericasCanceladas"));
    if (lista.isNull())
        return;
    aplicaEntradas(lista, QStringLiteral("sequencia"), descreveFaixa, "{3CD1AE15-59C5-4381-8EAB-3E3804F35A8D}",
                   m_naoAplicadas, [&](const QDomElement &s) {
                       const QString data = texto(s, QStringLiteral("dt_cancelamento"));
                       const QString fim = texto(s, QStringLiteral("nr_vek_fim"));
                       const QString inicio = texto(s, QStringLiteral("nr_vek_inicio"));
                       verificaFaixa(inteiro64(inicio, "nr_vek_inicio"), inteiro64(fim, "nr_vek_fim"), false);
                       seq().CancelaFaixa(inicio, fim, data, QStringLiteral("9"));
                   });
}

// ---- Cancel answer ----------------------------------------------------------------

bool TImportaXMLSequenciaNumericaRN::ImportaCancelamento(const QString &resposta, const QString &Inicio,
                                                         const QString &Fim, QString &Mensagem)
{
    // Only the verdict is read from the answer; the range comes from the caller and must be the
    // one the request was made for. A refusal fills Mensagem and leaves the store untouched.
    QDomDocument doc;
    const QDomElement dronval = raiz(resposta, doc);
    if (sucesso(resultado(dronval))) {
        seq().CancelaFaixa(Inicio, Fim, QString(), QString());
        return true;
    }
    Mensagem = mensagemRecusa(dronval);
    VEK_LOG_ERRO("{1A894396-62EA-4FFF-BB88-16CC20C03DC7}", Mensagem);
    return false;
}

// ---- Forwarders -------------------------------------------------------------------

bool TImportaXMLSequenciaNumericaRN::ExcluiSequenciaPorGUID(const QString &guid)
{
    // Expects the decimal text that ObtemListaSequencia put into GuidLote, since the numbers were
    // stored under that form of the key.
    return seq().ExcluiSequenciaPorGUID(guid);
}

int TImportaXMLSequenciaNumericaRN::ObtemLotesDisponiveis(qint64 &Inicio, qint64 &Fim, qint64 &IdLote)
{
    return seq().ObtemLotesDisponiveis(Inicio, Fim, IdLote);
}

bool TImportaXMLSequenciaNumericaRN::ExistemNotasPendentes()
{
    return seq().VerificaExistencia(2, QString(), QString(), QString());
}
